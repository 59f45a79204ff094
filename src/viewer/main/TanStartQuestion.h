#pragma once
// The start question that announces the viewer: asked modally, answered Yes
// (6) or otherwise (No, Escape or its close button: 7).

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {
class PlatformControl;
}

class TanStartQuestion {
public:
    static constexpr std::int32_t kYes = 6;
    static constexpr std::int32_t kNo = 7;

    virtual ~TanStartQuestion() = default;
    virtual std::int32_t ShowModal() = 0;

    using Factory = std::function<std::unique_ptr<TanStartQuestion>(platform::PlatformControl* owner)>;
};
