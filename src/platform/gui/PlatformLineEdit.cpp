/*
 * Wraps a QLineEdit as a control: the user's edits reach OnChange through textEdited, which
 * setText does not emit, so SetText leaves OnChange silent.
 */
#include "platform/gui/PlatformLineEdit.h"

#include <QLineEdit>

namespace platform {

PlatformLineEdit::PlatformLineEdit(PlatformControl* parent)
{
    auto* w = new QLineEdit(parent ? parent->Native() : nullptr);
    QObject::connect(w, &QLineEdit::textEdited, [this] {
        if (OnChange) OnChange();
    });
    Adopt(w, parent);
}

PlatformLineEdit::~PlatformLineEdit()
{
    // The connected lambda holds this, so it is cut off before OnChange is destroyed.
    if (QWidget* w = Native()) QObject::disconnect(w, nullptr, nullptr, nullptr);
}

void PlatformLineEdit::SetText(const std::string& utf8)
{
    if (auto* w = static_cast<QLineEdit*>(Native())) w->setText(QString::fromStdString(utf8));
}
std::string PlatformLineEdit::GetText() const
{
    return Native() ? static_cast<QLineEdit*>(Native())->text().toStdString() : std::string();
}
void PlatformLineEdit::SetFocus()
{
    if (QWidget* w = Native()) w->setFocus(Qt::OtherFocusReason);
}
bool PlatformLineEdit::HasFocus() const { return Native() && Native()->window()->focusWidget() == Native(); }

}  // namespace platform
