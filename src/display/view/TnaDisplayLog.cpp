/*
 * Hands each message to the installed handler alone, or prints it as a line on standard error
 * while none is set.
 */
#include "display/view/TnaDisplayLog.h"

#include <cstdio>

namespace {
TnaDisplayLogHandler gHandler = nullptr;
}

void SetDisplayLogHandler(TnaDisplayLogHandler handler) { gHandler = handler; }

void DisplayLog(std::string_view message)
{
    if (gHandler) {
        gHandler(message);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}
