/*
 * Wraps a Qt line edit as a text entry and derives a masked and an upper-casing variant from it.
 * All the constructors meet in the Tag constructor, which makes, wires and adopts the widget; the
 * derived ones then adjust it. A user's edit travels from textEdited to OnChange, while setText
 * emits no such signal, so SetText stays silent.
 */
#include "platform/gui/PlatformPasswordEdit.h"

#include <QFont>
#include <QLineEdit>

#include "platform/gui/PlatformKeyCharFilter.h"

namespace platform {

namespace {
QLineEdit* EditOf(const PlatformControl& c) { return static_cast<QLineEdit*>(c.Native()); }
}  // namespace

PlatformTextEntry::PlatformTextEntry(PlatformControl* parent) : PlatformTextEntry(parent, Tag{}) {}

PlatformTextEntry::PlatformTextEntry(PlatformControl* parent, Tag)
{
    auto* w = new QLineEdit(parent ? parent->Native() : nullptr);
    QObject::connect(w, &QLineEdit::textEdited, [this] {
        if (OnChange) OnChange();
    });
    w->installEventFilter(new PlatformKeyCharFilter(w, &OnKeyPress));
    Adopt(w, parent);
}

PlatformTextEntry::~PlatformTextEntry()
{
    // The lambdas capture this, so they are cut off before the entry goes, in case the widget
    // lives on.
    if (QWidget* w = Native()) QObject::disconnect(w, nullptr, nullptr, nullptr);
}

void PlatformTextEntry::SetText(const std::string& utf8)
{
    if (QLineEdit* w = EditOf(*this)) w->setText(QString::fromStdString(utf8));
}
std::string PlatformTextEntry::GetText() const
{
    return Native() ? EditOf(*this)->text().toStdString() : std::string();
}
void PlatformTextEntry::SetMaxLength(std::int32_t characters)
{
    // Zero and negative values restore 32767, the line edit's default limit.
    if (QLineEdit* w = EditOf(*this)) w->setMaxLength(characters > 0 ? characters : 32767);
}
void PlatformTextEntry::SetFont(const std::string& family, std::int32_t pointSize, bool bold)
{
    if (QWidget* w = Native()) {
        QFont f(QString::fromStdString(family), pointSize);
        f.setBold(bold);
        w->setFont(f);
    }
}
void PlatformTextEntry::SetFocus()
{
    if (QWidget* w = Native()) w->setFocus(Qt::OtherFocusReason);
}
// Asks the window which child holds its focus, so the answer can be true while that window is
// inactive.
bool PlatformTextEntry::HasFocus() const { return Native() && Native()->window()->focusWidget() == Native(); }

PlatformPasswordEdit::PlatformPasswordEdit(PlatformControl* parent) : PlatformTextEntry(parent, Tag{})
{
    if (QLineEdit* w = EditOf(*this)) {
        w->setEchoMode(QLineEdit::Password);
        // The same mask character on every style.
        w->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
}
std::string PlatformPasswordEdit::GetShownText() const
{
    return Native() ? EditOf(*this)->displayText().toStdString() : std::string();
}

PlatformUpperCaseEdit::PlatformUpperCaseEdit(PlatformControl* parent) : PlatformTextEntry(parent, Tag{})
{
    if (QLineEdit* w = EditOf(*this)) {
        // The text is upper-cased before the change is reported.
        QObject::disconnect(w, &QLineEdit::textEdited, nullptr, nullptr);
        // setText moves the cursor to the end, so the position is saved: typing x inside AB gives
        // AxB with the cursor at 2, and it returns to 2 once AXB is set. As setText emits no
        // textEdited, the lambda isn't re-entered.
        QObject::connect(w, &QLineEdit::textEdited, [this, w](const QString& text) {
            const QString upper = text.toUpper();
            if (upper != text) {
                const int pos = w->cursorPosition();
                w->setText(upper);
                w->setCursorPosition(pos);
            }
            if (OnChange) OnChange();
        });
    }
}

}  // namespace platform
