/*
 * Asks for a password in a small modal window and turns the entry into an access level. OK and
 * Enter share one path, Cancel and Escape another; both empty the field, set FAccessLevel and
 * close with a modal result. The caller reads the level through FGetTypePassword afterwards.
 */
#include "ui/query/logon/TPasswordDlg.h"


TPasswordDlg::TPasswordDlg(TabSettingsPasswords passwords) : FPasswords(std::move(passwords))
{
    platform::SetControlName(*this, "PasswordDlg");
    // Lets the form see Enter and Escape while the password field has the focus.
    SetKeyPreview(true);
    SetStayOnTop(true);
    SetWidth(124);
    SetHeight(82);
    Image1 = std::make_unique<platform::PlatformPanel>(this);
    Image1->SetBounds(0, 0, 124, 82);
    Image1->SetColor(0x73482B);
    Label1 = std::make_unique<platform::PlatformLabel>(Image1.get());
    Label1->SetText("Enter password:");
    Label1->SetFont("Arial", 8, true);
    Label1->SetFontColor(0xFFFFFF);
    Label1->SetLeft(8);
    Label1->SetTop(6);
    Password = std::make_unique<platform::PlatformPasswordEdit>(Image1.get());
    platform::SetControlName(*Password, "Password");
    Password->SetBounds(8, 24, 108, 21);
    OKBtn = std::make_unique<platform::PlatformToolButton>(Image1.get());
    platform::SetControlName(*OKBtn, "OKBtn");
    OKBtn->SetCaption("Ok");
    OKBtn->SetBounds(8, 52, 52, 22);
    CancelBtn = std::make_unique<platform::PlatformToolButton>(Image1.get());
    platform::SetControlName(*CancelBtn, "CancelBtn");
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetBounds(64, 52, 52, 22);
    OKBtn->OnClick = [this] { OKBtnClick(); };
    CancelBtn->OnClick = [this] { CancelBtnClick(); };
    OnShow = [this] { FormShow(); };
    OnKeyPress = [this](std::int32_t c) { FormKeyPress(c); };
}

TPasswordDlg::~TPasswordDlg()
{
    OnShow = nullptr;
    OnKeyPress = nullptr;
}

void TPasswordDlg::FormShow()
{
    Password->SetText("");
    Password->SetFocus();
}

void TPasswordDlg::OKBtnClick()
{
    // Set before the lookup, so that an exception from it leaves -1 and not the level of an
    // earlier entry.
    FAccessLevel = -1;
    const std::string entry = Password->GetText();
    Password->SetText("");
    FAccessLevel = FPasswords.AccessLevel(entry);
    // Ok means that an entry was made, not that it matched; an unknown word also ends here, with
    // level -1.
    SetModalResult(platform::PlatformModalResult::Ok);
}

void TPasswordDlg::CancelBtnClick()
{
    Password->SetText("");
    FAccessLevel = -1;
    SetModalResult(platform::PlatformModalResult::Cancel);
}

void TPasswordDlg::FormKeyPress(std::int32_t character)
{
    // 13 is Enter and 27 is Escape; other keys are left alone.
    if (character == 13) OKBtnClick();
    else if (character == 27) CancelBtnClick();
}
