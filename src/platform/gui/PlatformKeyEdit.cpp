/*
 * Wraps a QLineEdit whose key presses can be refused or upper-cased before Qt handles them. In
 * keyPressEvent the filter comes first, then the upper-case step, and QLineEdit edits the text
 * last, which emits textEdited and so raises OnChange. The widget reaches its control through
 * FControl, which the control's destructor clears and the widget checks before use.
 */
#include "platform/gui/PlatformKeyEdit.h"

#include "platform/gui/PlatformKeyRelease.h"

#include <QFocusEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>

namespace platform {

namespace {

class KeyEditWidget : public QLineEdit {
public:
    KeyEditWidget(PlatformKeyEdit* c, QWidget* parent) : QLineEdit(parent), FControl(c)
    {
        connect(this, &QLineEdit::textEdited, [this] {
            if (FControl && FControl->OnChange) {
                // The handler runs from a copy, so it may replace or clear OnChange while it is
                // running.
                auto handler = FControl->OnChange;
                handler();
            }
        });
    }
    PlatformKeyEdit* FControl;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (!FControl) return QLineEdit::keyPressEvent(e);
        const bool backspace = e->key() == Qt::Key_Backspace;
        const QString text = e->text();
        // Keys without printable text, such as the arrows, skip the filter and go straight to
        // QLineEdit.
        const bool printable = !text.isEmpty() && text.at(0).isPrint();
        if ((printable || backspace) && FControl->OnKeyFilter) {
            const char32_t ch = backspace ? U'\b' : char32_t(text.toUcs4().value(0));
            if (!FControl->OnKeyFilter(ch)) {
                // Accepting the refused key keeps it from travelling on to the parent widget.
                e->accept();
                return;
            }
        }
        // The filter has already seen the letter as typed: it is asked about U'a', while the entry
        // receives "A".
        if (printable && FControl->FUpperCase && text != text.toUpper()) {
            QKeyEvent upper(e->type(), e->key(), e->modifiers(), text.toUpper(), e->isAutoRepeat(), ushort(e->count()));
            QLineEdit::keyPressEvent(&upper);
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        QLineEdit::keyReleaseEvent(e);
        if (FControl) ReportKeyRelease(*e, FControl->OnKeyUp);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        if (FControl && FControl->OnExit) {
            auto handler = FControl->OnExit;
            handler();
        }
    }
};

}  // namespace

PlatformKeyEdit::PlatformKeyEdit(PlatformControl* parent)
{
    auto* w = new KeyEditWidget(this, parent ? parent->Native() : nullptr);
    Adopt(w, parent);
}

PlatformKeyEdit::~PlatformKeyEdit()
{
    // The callbacks are members of the control and are destroyed right after this body. Clearing
    // FControl first keeps a late focus or key event of the widget from calling them.
    if (auto* w = static_cast<KeyEditWidget*>(Native())) {
        w->FControl = nullptr;
        QObject::disconnect(w, nullptr, nullptr, nullptr);
    }
}

void PlatformKeyEdit::SetText(const std::string& utf8)
{
    if (auto* w = static_cast<QLineEdit*>(Native())) w->setText(QString::fromStdString(utf8));
}
std::string PlatformKeyEdit::GetText() const
{
    return Native() ? static_cast<QLineEdit*>(Native())->text().toStdString() : std::string();
}
void PlatformKeyEdit::SetFocus()
{
    if (QWidget* w = Native()) w->setFocus(Qt::OtherFocusReason);
}
// This asks for the focus widget of the entry's own window, so it can be true while that window is
// inactive.
bool PlatformKeyEdit::HasFocus() const { return Native() && Native()->window()->focusWidget() == Native(); }
void PlatformKeyEdit::SetFont(const std::string& family, std::int32_t pointSize, bool bold)
{
    if (QWidget* w = Native()) {
        QFont f(QString::fromStdString(family), pointSize);
        f.setBold(bold);
        w->setFont(f);
    }
}
void PlatformKeyEdit::SetEnabled(bool enabled)
{
    if (QWidget* w = Native()) w->setEnabled(enabled);
}
bool PlatformKeyEdit::IsEnabled() const { return Native() && Native()->isEnabled(); }

// Backspace is allowed here because keyPressEvent sends it through the filter too.
bool DigitsOnly(char32_t character) { return (character >= U'0' && character <= U'9') || character == U'\b'; }

bool DigitsAndOnePoint(const std::string& current, char32_t character)
{
    // With "12.5" as the current text a point is refused; with "12" it is taken.
    if (character == U'.') return current.find('.') == std::string::npos;
    return DigitsOnly(character);
}

}  // namespace platform
