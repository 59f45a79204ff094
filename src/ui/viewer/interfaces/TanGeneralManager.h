#pragma once
// The general interface on the tool bar, the layout chooser, the pop-up menu
// and the About window.

#include "viewer/ui/TanIGeneral.h"

class TanGeneralManager : public TanIGeneral {
public:
    void SetLinkDown(bool down) override;
    void SetLinkEnabled(bool enabled) override;
    void SetMPRMode(bool on) override;
    void SetSynchronizeDown(bool down) override;
    void SetSynchronizeEnabled(bool enabled) override;
    void SetLocalizerEnabled(bool enabled) override;
    void SetAboutVisible(bool visible) override;
    void Bind();
};
