#include "platform/ProcessExit.h"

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
    std::fflush(nullptr);
    std::exit(code);
}

void SetExitHandler(std::function<void(int code)> handler) { Handler() = std::move(handler); }

}  // namespace platform
