// The access dialog: asks for a password and maps it to an access level
// (100, 0 or 1 for the three configured access words, -1 otherwise).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformPasswordEdit.h"
#include "platform/gui/PlatformToolButton.h"
#include "ui/query/logon/TabSettingsPasswords.h"

class TPasswordDlg : public platform::PlatformForm {
public:
    explicit TPasswordDlg(TabSettingsPasswords passwords);
    ~TPasswordDlg() override;

    void FormShow();
    void OKBtnClick();
    void CancelBtnClick();
    void FormKeyPress(std::int32_t character);
    std::int32_t FGetTypePassword() const { return FAccessLevel; }

    std::unique_ptr<platform::PlatformPanel> Image1;
    std::unique_ptr<platform::PlatformLabel> Label1;
    std::unique_ptr<platform::PlatformPasswordEdit> Password;
    std::unique_ptr<platform::PlatformToolButton> OKBtn;
    std::unique_ptr<platform::PlatformToolButton> CancelBtn;

private:
    TabSettingsPasswords FPasswords;
    std::int32_t FAccessLevel = -1;
};
