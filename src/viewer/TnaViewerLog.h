// Messages of the viewer core about requests and replies it drops or cannot
// serve (unknown reply ids, short replies, refused loads). They go to
// standard error unless a handler is installed (a test collects them).
#pragma once

#include <functional>
#include <string_view>

using TnaViewerLogHandler = std::function<void(std::string_view message)>;

void SetViewerLogHandler(TnaViewerLogHandler handler);
void ViewerLog(std::string_view message);
