/*
 * Keeps cursor shapes by number in one table shared by the process; a number not installed gives
 * Arrow.
 */
#include "platform/gui/PlatformCursors.h"

#include <map>

namespace platform {

namespace {
std::map<std::int32_t, PlatformCursorShape>& Table()
{
    static std::map<std::int32_t, PlatformCursorShape> table;
    return table;
}
}  // namespace

// Installing a number again replaces its shape.
void PlatformCursors::Install(std::int32_t number, PlatformCursorShape shape) { Table()[number] = shape; }

PlatformCursorShape PlatformCursors::Get(std::int32_t number)
{
    auto it = Table().find(number);
    return it == Table().end() ? PlatformCursorShape::Arrow : it->second;
}

}  // namespace platform
