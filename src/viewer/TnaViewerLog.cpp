/*
 * Passes each message to the installed handler, or to standard error without one.
 */
#include "viewer/TnaViewerLog.h"

#include <cstdio>
#include <string>

namespace {
TnaViewerLogHandler& Handler()
{
    static TnaViewerLogHandler handler;
    return handler;
}
}  // namespace

void SetViewerLogHandler(TnaViewerLogHandler handler) { Handler() = std::move(handler); }

void ViewerLog(std::string_view message)
{
    if (Handler()) {
        Handler()(message);
        return;
    }
    // The copy supplies the terminating null that "%s" needs.
    std::string line(message);
    std::fprintf(stderr, "viewer: %s\n", line.c_str());
}
