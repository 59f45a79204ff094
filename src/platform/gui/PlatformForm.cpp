/*
 * Implements the top-level form on a frameless Qt widget that turns Qt events into the form's
 * handlers. Keys reach the form either from an application-wide filter, when key preview is on, or
 * from the widget's own key event, and both ways meet in FormWidget::Key. A modal run is a local
 * event loop in ShowModal that Close ends, with the result kept in FModalResult. Form and widget
 * point at each other, and either link is cleared when its target goes. The free functions at the
 * end act on any control and do nothing, or return a neutral value, when it has no widget.
 */
#include "platform/gui/PlatformForm.h"

#include "platform/gui/PlatformWindowOrder.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QImage>
#include <QImageReader>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWheelEvent>
#include <QWidget>

namespace platform {

namespace {

// Counts the modal runs of all forms; ShowModal refuses to start while it is above zero.
int gModalRuns = 0;

std::int32_t VirtualKeyOf(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return std::int32_t(qtKey);  // 65..90 as on Windows
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return std::int32_t(qtKey);
    // The function keys are consecutive in both numberings, so F10 gives 112 + 9 = 121, which is
    // PlatformKey::F10.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return PlatformKey::Enter;
    case Qt::Key_Escape: return PlatformKey::Escape;
    case Qt::Key_Space: return PlatformKey::Space;
    case Qt::Key_PageUp: return PlatformKey::PageUp;
    case Qt::Key_PageDown: return PlatformKey::PageDown;
    case Qt::Key_End: return PlatformKey::End;
    case Qt::Key_Home: return PlatformKey::Home;
    case Qt::Key_Left: return PlatformKey::Left;
    case Qt::Key_Up: return PlatformKey::Up;
    case Qt::Key_Right: return PlatformKey::Right;
    case Qt::Key_Down: return PlatformKey::Down;
    case Qt::Key_Delete: return PlatformKey::Delete;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Insert: return 45;
    // Zero means a key without a code here; Key then skips OnKeyDown but may still deliver a
    // character.
    default: return 0;
    }
}

bool IsTextEntry(const QObject* o)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(o)) return !edit->isReadOnly();
    // An editable combo box edits its text in its own line edit.
    if (const auto* box = qobject_cast<const QComboBox*>(o)) return box->isEditable();
    // A null object fails each cast and so counts as no text entry.
    return qobject_cast<const QAbstractSpinBox*>(o) || qobject_cast<const QTextEdit*>(o) ||
           qobject_cast<const QPlainTextEdit*>(o);
}

std::int32_t CharacterOf(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    // Keys that produce no text, such as the arrows, give 0 and reach no OnKeyPress. Otherwise
    // only the first UTF-16 unit is used.
    const QString text = e->text();
    return text.isEmpty() ? 0 : std::int32_t(text.at(0).unicode());
}

}  // namespace

class FormWidget : public QWidget {
public:
    explicit FormWidget(PlatformForm* form) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), FForm(form) {}
    // Set to null by the form's destructor; the event handlers test it because the widget can
    // still receive events afterwards.
    PlatformForm* FForm;

    // Delivers one key press as OnKeyDown with the virtual key, then as OnKeyPress with the
    // character. `receiver` is the control that had the focus and only decides InTextEntry.
    void Key(QKeyEvent* e, QObject* receiver)
    {
        if (!FForm) return;
        PlatformKeyState state;
        state.Shift = e->modifiers() & Qt::ShiftModifier;
        state.Ctrl = e->modifiers() & Qt::ControlModifier;
        state.Alt = e->modifiers() & Qt::AltModifier;
        state.InTextEntry = IsTextEntry(receiver);
        // The key handler may destroy the widget, so this guarded pointer is tested before any
        // member is touched again.
        QPointer<FormWidget> self(this);
        const std::int32_t key = VirtualKeyOf(e->key());
        if (key != 0) FForm->DeliverKey(key, state);
        if (!self || !FForm) return;
        const std::int32_t ch = CharacterOf(e);
        if (ch != 0 && FForm->OnKeyPress) FForm->OnKeyPress(ch);
    }

protected:
    bool event(QEvent* e) override
    {
        if (FForm) {
            if (e->type() == QEvent::WindowActivate && FForm->OnActivate) FForm->OnActivate();
            else if (e->type() == QEvent::WindowDeactivate && FForm->OnDeactivate) FForm->OnDeactivate();
        }
        return QWidget::event(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        // With key preview on, the application filter delivered the key already.
        if (FForm && !FForm->GetKeyPreview()) Key(e, focusWidget());
    }
    void wheelEvent(QWheelEvent* e) override
    {
        e->accept();
        if (!FForm) return;
        // Fine-grained wheels send parts of a notch, which add up here across events: 50 and then
        // 80 make 130, one notch with 10 kept. A delta of -240 gives two calls with -1.
        FWheelRest += e->angleDelta().y();
        QPointer<FormWidget> self(this);
        while (self && FForm && (FWheelRest >= 120 || FWheelRest <= -120)) {
            const std::int32_t notch = FWheelRest > 0 ? 1 : -1;
            // Taken off before the handler runs, since the widget may be gone when it returns.
            FWheelRest -= notch * 120;
            if (FForm->OnMouseWheel) FForm->OnMouseWheel(notch);
        }
    }
    void closeEvent(QCloseEvent* e) override
    {
        // Qt must not close the window itself; Close hides it and runs OnClose, OnHide and the end
        // of a modal run.
        e->ignore();
        if (FForm) FForm->Close();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (FForm) {
            const std::uint32_t c = FForm->GetColor();
            // The colour is 0x00BBGGRR with red in the lowest byte, so 0x0000FF fills with pure
            // red.
            p.fillRect(rect(), QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
            if (FForm->OnPaint) FForm->OnPaint();
        }
    }

private:
    std::int32_t FWheelRest = 0;
};

namespace {

// Hands each key typed into a control of a form with key preview to the form
// first: only at the key's first receiver (the focused control, or the form
// itself when nothing inside has the focus), not again as it propagates.
class KeyPreviewFilter : public QObject {
public:
    // Returns false on every path, so the control still gets the key after the form has heard it.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress || !o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        // FormWidget has no Q_OBJECT macro, so qobject_cast cannot find it.
        auto* form = dynamic_cast<FormWidget*>(w->window());
        if (!form || !form->FForm || !form->FForm->GetKeyPreview()) return false;
        QWidget* focus = form->focusWidget();
        // Qt sends an unhandled key on to the parents, and each step passes this filter. With an
        // edit inside a panel focused, the edit's event matches and the panel's does not, so the
        // form hears the key once.
        if (focus ? w != focus : w != form) return false;
        form->Key(static_cast<QKeyEvent*>(e), o);
        return false;
    }
};

void InstallKeyPreview()
{
    static KeyPreviewFilter* filter = nullptr;
    // One filter serves all forms. Without an application nothing is recorded, so a later form
    // tries again.
    if (filter || !QApplication::instance()) return;
    filter = new KeyPreviewFilter;
    filter->setParent(QApplication::instance());
    QApplication::instance()->installEventFilter(filter);
}

}  // namespace

// `widget` turns null by itself when Qt deletes the widget. `loop` points at a local of ShowModal
// and is set only while that loop may run.
struct PlatformForm::FormImpl {
    QPointer<FormWidget> widget;
    QEventLoop* loop = nullptr;
};

PlatformForm::PlatformForm() : FForm(std::make_unique<FormImpl>())
{
    auto* w = new FormWidget(this);
    // Hints show over every window of the program, not only the active one:
    // the tool bar and the tool windows are rarely the active window.
    w->setAttribute(Qt::WA_AlwaysShowToolTips);
    FForm->widget = w;
    Adopt(w, nullptr);
    SetColor(0xC0C0C0);
    InstallKeyPreview();
}

PlatformForm::~PlatformForm()
{
    if (FForm->widget) FForm->widget->FForm = nullptr;
    if (FForm->loop) FForm->loop->quit();
}

void PlatformForm::SetCaption(const std::string& utf8)
{
    if (QWidget* w = Native()) w->setWindowTitle(QString::fromStdString(utf8));
}
std::string PlatformForm::GetCaption() const { return Native() ? Native()->windowTitle().toStdString() : std::string(); }

void PlatformForm::SetStayOnTop(bool on)
{
    QWidget* w = Native();
    if (!w) return;
    // Changing a window flag hides the window in Qt, so a visible one has to be shown again.
    const bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) w->show();
}

void PlatformForm::SetLeftToRight()
{
    if (QWidget* w = Native()) w->setLayoutDirection(Qt::LeftToRight);
}

void PlatformForm::Show()
{
    QWidget* w = Native();
    if (!w) return;
    if (w->isHidden() && OnShow) OnShow();
    // Clears what an earlier ShowNoActivate left on the widget.
    w->setAttribute(Qt::WA_ShowWithoutActivating, false);
    w->show();
    RaiseWindow(w);
    // A shown box keeps the keyboard.
    if (!AnyBoxAbove()) w->activateWindow();
}

void PlatformForm::ShowNoActivate()
{
    QWidget* w = Native();
    if (!w) return;
    if (w->isHidden() && OnShow) OnShow();
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->show();
    RaiseWindow(w);
}

void PlatformForm::Close()
{
    QWidget* w = Native();
    // A form already hidden fires neither OnClose nor OnHide, but a waiting modal loop is still
    // ended.
    if (!w || w->isHidden()) {
        if (FForm->loop) FForm->loop->quit();
        return;
    }
    if (OnClose) OnClose();
    if (!Native()) return;
    w->hide();
    if (OnHide) OnHide();
    // A result set beforehand is kept; only a modal run closed without one becomes Cancel.
    if (FModal && FModalResult == PlatformModalResult::None) FModalResult = PlatformModalResult::Cancel;
    if (FForm->loop) FForm->loop->quit();
}

// Shows the form, waits in a local event loop and returns the result. None is kept for a refused
// call, so a run that ends without a result returns Cancel.
std::int32_t PlatformForm::ShowModal()
{
    QWidget* w = Native();
    if (!w || !w->isHidden() || gModalRuns > 0) return PlatformModalResult::None;
    FModalResult = PlatformModalResult::None;
    FModal = true;
    ++gModalRuns;
    w->setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    FForm->loop = &loop;
    // A handler run by Show may already have set a result or closed the form. No loop was
    // registered then for Close to quit, so entering it now would wait with nothing left to end
    // it.
    if (FModalResult == PlatformModalResult::None && !w->isHidden()) loop.exec();
    FForm->loop = nullptr;
    --gModalRuns;
    FModal = false;
    if (QWidget* still = Native()) {
        still->hide();
        still->setWindowModality(Qt::NonModal);
    }
    return FModalResult == PlatformModalResult::None ? PlatformModalResult::Cancel : FModalResult;
}

void PlatformForm::SetModalResult(std::int32_t result)
{
    // Stored before Close, which would otherwise put Cancel in its place: SetModalResult(6) makes
    // ShowModal return 6.
    FModalResult = result;
    if (result != PlatformModalResult::None) Close();
}

bool PlatformForm::AnyModalRunning() { return gModalRuns > 0; }

void PlatformForm::Activate()
{
    if (QWidget* w = Native()) {
        RaiseWindow(w);
        if (!AnyBoxAbove()) w->activateWindow();
    }
}

bool PlatformForm::IsActive() const { return Native() && Native()->isActiveWindow(); }

void PlatformForm::DeliverKey(std::int32_t key, PlatformKeyState state)
{
    // Only OnKeyDown runs; characters come from FormWidget::Key, so a key sent by the program
    // gives no OnKeyPress.
    if (OnKeyDown) OnKeyDown(key, state);
}

void SetControlName(PlatformControl& control, const std::string& name)
{
    if (QWidget* w = control.Native()) w->setObjectName(QString::fromStdString(name));
}
std::string GetControlName(const PlatformControl& control)
{
    return control.Native() ? control.Native()->objectName().toStdString() : std::string();
}
void SetControlEnabled(PlatformControl& control, bool enabled)
{
    if (QWidget* w = control.Native()) w->setEnabled(enabled);
}
bool IsControlEnabled(const PlatformControl& control) { return control.Native() && control.Native()->isEnabled(); }
bool IsControlShowing(const PlatformControl& control) { return control.Native() && control.Native()->isVisible(); }

void SetMouseTracking(PlatformControl& control, bool on)
{
    if (QWidget* w = control.Native()) w->setMouseTracking(on);
}

PlatformScreenPoint MapToScreen(const PlatformControl& control, std::int32_t x, std::int32_t y)
{
    QWidget* w = control.Native();
    if (!w) return {x, y};
    const QPoint p = w->mapToGlobal(QPoint(x, y));
    return {p.x(), p.y()};
}

void MoveScreenCursor(PlatformScreenPoint point)
{
    // With a fake position set, only that one moves and the real pointer stays. QCursor needs a
    // GUI application, hence the cast.
    if (PlatformCursorPosition::IsFake()) PlatformCursorPosition::SetFake(point);
    else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) QCursor::setPos(point.X, point.Y);
}

bool LoadPictureFile(PlatformImageView& image, const std::string& path)
{
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    // The size is asked for before decoding, so an oversized picture is refused without reading
    // its pixels: 8192 passes, 8193 does not. On failure the image control is left unchanged.
    if (!size.isValid() || size.width() > 8192 || size.height() > 8192) return false;
    QImage picture = reader.read();
    if (picture.isNull()) return false;
    picture = picture.convertToFormat(QImage::Format_RGB32);
    image.SetDepth(24);
    image.SetImageSize(picture.width(), picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const auto* from = picture.constScanLine(y);
        // Format_RGB32 takes four bytes a pixel, so a row 100 wide copies 400 bytes. Rows are
        // copied singly because each side finds its own row start.
        std::copy(from, from + std::size_t(picture.width()) * 4, image.ScanLine(y));
    }
    image.SetBounds(image.Left(), image.Top(), picture.width(), picture.height());
    image.Refresh();
    return true;
}

}  // namespace platform
