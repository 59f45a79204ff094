#pragma once
// Messages of the display engine about frames it cannot show (refused sizes,
// decoding failures, allocation failures). They go to standard error unless a
// handler is installed (a window that shows them, or a test that collects them).

#include <string_view>

using TnaDisplayLogHandler = void (*)(std::string_view message);

void SetDisplayLogHandler(TnaDisplayLogHandler handler);
void DisplayLog(std::string_view message);
