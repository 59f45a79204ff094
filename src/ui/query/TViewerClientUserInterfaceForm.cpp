/*
 * Shows a small stay-on-top window with the user name and a masked password while a connection is
 * being made, with a button to cancel. The constructor lays out the controls with empty value
 * labels, and Initialization fills them in.
 */
#include "ui/query/TViewerClientUserInterfaceForm.h"

TViewerClientUserInterfaceForm::TViewerClientUserInterfaceForm()
{
    platform::SetControlName(*this, "ViewerClientUserInterfaceForm");
    SetStayOnTop(true);
    SetWidth(293);
    SetHeight(202);
    // Blue is in the high byte and red in the low one.
    SetColor(0x73482B);
    auto label = [this](std::unique_ptr<platform::PlatformLabel>& l, const char* text, std::int32_t left,
                        std::int32_t top) {
        l = std::make_unique<platform::PlatformLabel>(this);
        l->SetText(text);
        l->SetFontColor(0xFFFFFF);
        l->SetLeft(left);
        l->SetTop(top);
    };
    label(lblConnecting, "Connecting", 20, 16);
    lblConnecting->SetFont("Arial", 14, true);
    label(lblUserCaption, "User:", 20, 64);
    label(lblPasswordCaption, "Password:", 20, 96);
    label(lblUser, "", 110, 64);
    label(lblPassword, "", 110, 96);
    btCancel = std::make_unique<platform::PlatformToolButton>(this);
    btCancel->SetCaption("Cancel");
    btCancel->SetBounds(100, 150, 90, 28);
    // The handler captures this form, which is why the destructor takes it off the button first.
    btCancel->OnClick = [this] { FOnCancelClick(); };
}

TViewerClientUserInterfaceForm::~TViewerClientUserInterfaceForm() { btCancel->OnClick = nullptr; }

std::string TViewerClientUserInterfaceForm::Initialization(const std::string& user, const std::string& password)
{
    lblUser->SetText(user);
    // One mark per character, not per byte.
    std::size_t characters = 0;
    // Skips UTF-8 continuation bytes, whose top bits are 10: "é1" is three bytes but gives two
    // asterisks. Only the asterisks are put in the label, though their number shows the password's
    // length.
    for (unsigned char c : password)
        if ((c & 0xC0) != 0x80) ++characters;
    lblPassword->SetText(std::string(characters, '*'));
    return std::string();
}
