#pragma once
// The cine row of the navigator window (not part of the bare tool window:
// the operations have nothing to show yet and nothing fires the events).

#include "viewer/ui/TanICinemator.h"

class TanCinematorManager : public TanICinemator {
public:
    void SetForward(bool) override {}
    void SetLoop(bool) override {}
    void SetInterval(std::int32_t) override {}
    void SetEnabled(bool) override {}
    void SetStopped(bool) override {}
    void Bind() {}
};
