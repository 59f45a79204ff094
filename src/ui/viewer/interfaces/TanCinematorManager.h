#pragma once
// The cine row of the navigator window.

#include "viewer/ui/TanICinemator.h"

class TanCinematorManager : public TanICinemator {
public:
    void SetForward(bool forward) override;
    void SetLoop(bool loop) override;
    void SetInterval(std::int32_t ms) override;
    void SetEnabled(bool enabled) override;
    void SetStopped(bool stopped) override;
    void Bind();
};
