// The "Connecting" box: the user name of a connection attempt and its
// password masked (one "*" per character), with Cancel.
#pragma once

#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformToolButton.h"

class TViewerClientUserInterfaceForm : public platform::PlatformForm {
public:
    TViewerClientUserInterfaceForm();
    ~TViewerClientUserInterfaceForm() override;
    // Texts in UTF-8; returns "".
    std::string Initialization(const std::string& user, const std::string& password);
    void FOnCancelClick() { Close(); }

    std::unique_ptr<platform::PlatformLabel> lblConnecting, lblUserCaption, lblPasswordCaption, lblUser, lblPassword;
    std::unique_ptr<platform::PlatformToolButton> btCancel;

private:
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
