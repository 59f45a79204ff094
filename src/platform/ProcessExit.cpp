#include "platform/ProcessExit.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform {
namespace {
std::function<void(int)>& Handler()
{
    static std::function<void(int)> handler;
    return handler;
}
}  // namespace

void ExitProcess(int code)
{
    if (Handler()) {
        Handler()(code);
        return;
    }
    // At once: no static destructors run while windows and threads live.
    std::fflush(nullptr);
    _exit(code);
}

void SetExitHandler(std::function<void(int code)> handler) { Handler() = std::move(handler); }

}  // namespace platform
