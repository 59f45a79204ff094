/*
 * Shows a small "Connecting" window with the user name, a masked password and a Cancel button that
 * calls FOnCancelClick. Initialization fills in both texts and returns an empty string.
 */
#include "ui/query/logon/TViewerClientUserInterfaceForm.h"

#include "ui/query/QueryControls.h"

TViewerClientUserInterfaceForm::TViewerClientUserInterfaceForm()
{
    platform::SetControlName(*this, "ViewerClientUserInterfaceForm");
    SetStayOnTop(true);
    SetWidth(293);
    SetHeight(202);
    SetColor(0x73482B);
    lblConnecting = query::MakeLabel(this, "Connecting", 0xFFFFFF, 20, 16);
    lblConnecting->SetFont("Arial", 14, true);
    lblUserCaption = query::MakeLabel(this, "User:", 0xFFFFFF, 20, 64);
    lblPasswordCaption = query::MakeLabel(this, "Password:", 0xFFFFFF, 20, 96);
    lblUser = query::MakeLabel(this, "", 0xFFFFFF, 110, 64);
    lblPassword = query::MakeLabel(this, "", 0xFFFFFF, 110, 96);
    btCancel = std::make_unique<platform::PlatformToolButton>(this);
    btCancel->SetCaption("Cancel");
    btCancel->SetBounds(100, 150, 90, 28);
    FLife.Bind(btCancel->OnClick, [this] { FOnCancelClick(); });
}

// Ending FLife first empties the click event it bound, before the button and labels are destroyed.
TViewerClientUserInterfaceForm::~TViewerClientUserInterfaceForm() { FLife.End(); }

std::string TViewerClientUserInterfaceForm::Initialization(const std::string& user, const std::string& password)
{
    lblUser->SetText(user);
    // One mark per character, not per byte.
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "é" is C3 A9, of which C3
    // alone counts, giving one asterisk.
    for (unsigned char c : password)
        if ((c & 0xC0) != 0x80) ++characters;
    lblPassword->SetText(std::string(characters, '*'));
    return std::string();
}
