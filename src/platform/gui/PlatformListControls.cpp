/*
 * Builds the tick box, the picture view and the focus button on small Qt widget subclasses, and
 * adds operations and simulated input for controls in general. Each subclass keeps a pointer to
 * its control and turns Qt events or signals into that control's callbacks; the control reaches
 * its widget through Native(), which is checked for null. Focus has two sources, Qt itself and
 * gDetachedFocus, and TakeFocus and HasFocus combine them. The simulated input goes through
 * QApplication::sendEvent, so the handlers have already run when a call returns.
 */
#include "platform/gui/PlatformListControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include "platform/gui/PlatformResources.h"

namespace platform {

namespace {

// A null result makes the new widget a top-level one.
QWidget* ParentOf(PlatformControl* parent) { return parent ? parent->Native() : nullptr; }

class CheckWidget : public QCheckBox {
public:
    CheckWidget(PlatformControl* c, QWidget* parent) : QCheckBox(parent), FControl(c)
    {
        // Qt emits clicked for a user's click and for click(), but not for setChecked().
        // PlatformCheckBox::SetChecked therefore raises OnClick itself, and no change is reported
        // twice.
        connect(this, &QCheckBox::clicked, [this] {
            if (FControl && FControl->OnClick) FControl->OnClick();
        });
    }
    PlatformControl* FControl;
};

// A picture that passes the mouse to its control's callbacks.
class GlyphWidget : public QLabel {
public:
    GlyphWidget(PlatformControl* c, QWidget* parent) : QLabel(parent), FControl(c)
    {
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    PlatformControl* FControl;

protected:
    // The event is not handed to QLabel and stays accepted, so a press on the picture does not
    // travel on to the parent widget. The release works the same way.
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        if (FControl && FControl->OnMouseDown) FControl->OnMouseDown(ButtonOf(e->button()), p.x(), p.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        if (FControl && FControl->OnMouseUp) FControl->OnMouseUp(ButtonOf(e->button()), p.x(), p.y());
    }

private:
    static PlatformButton ButtonOf(Qt::MouseButton b)
    {
        // Any button other than right and middle is reported as Left.
        return b == Qt::RightButton ? PlatformButton::Right : b == Qt::MiddleButton ? PlatformButton::Middle : PlatformButton::Left;
    }
};

// Translates a Qt key to the code given to OnKeyDown and OnKeyUp. The result 0 marks a key that
// FocusWidget does not report and leaves to QPushButton.
std::int32_t KeyCodeOf(int qtKey)
{
    if (qtKey == Qt::Key_Space) return 32;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) return 13;
    return 0;
}

// A push button that reports focus and keys. Enter and Space both give OnKeyDown on the press,
// then OnKeyUp and OnClick on the release; Space gets its click from QPushButton, Enter from
// keyReleaseEvent below.
class FocusWidget : public QPushButton {
public:
    FocusWidget(PlatformFocusButton* c, QWidget* parent) : QPushButton(parent), FControl(c)
    {
        // StrongFocus lets both the Tab key and a mouse click give the button the focus.
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QPushButton::clicked, [this] {
            if (FControl && FControl->OnClick) FControl->OnClick();
        });
    }
    PlatformFocusButton* FControl;

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        QPushButton::focusInEvent(e);
        if (FControl && FControl->OnEnter) FControl->OnEnter();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QPushButton::focusOutEvent(e);
        if (FControl && FControl->OnExit) FControl->OnExit();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        const std::int32_t key = KeyCodeOf(e->key());
        // A key held down repeats its press events; only the first one is reported.
        if (key != 0 && !e->isAutoRepeat() && FControl && FControl->OnKeyDown) FControl->OnKeyDown(key);
        if (key == 13) return;  // Enter clicks on release, like Space
        QPushButton::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        const std::int32_t key = KeyCodeOf(e->key());
        if (key != 0 && !e->isAutoRepeat() && FControl && FControl->OnKeyUp) FControl->OnKeyUp(key);
        if (key == 13 && !e->isAutoRepeat()) {
            // click() emits clicked, which the constructor connected to OnClick, so OnKeyUp comes
            // before OnClick.
            click();
            return;
        }
        QPushButton::keyReleaseEvent(e);
    }
};

// Hands wheel turns over a widget or its children to a handler.
class WheelFilter : public QObject {
public:
    // The target is also the QObject parent, so the filter is deleted together with the widget it
    // serves and FTarget does not outlive it.
    WheelFilter(QWidget* target, std::function<void(std::int32_t, std::int32_t)> handler)
        : QObject(target), FHandler(std::move(handler)), FTarget(target)
    {
    }
    std::function<void(std::int32_t, std::int32_t)> FHandler;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter is installed on the application and sees the events of all its objects, so
        // everything but wheel turns is let through at once.
        if (event->type() != QEvent::Wheel) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Objects that are not widgets, such as the native window that receives the turn first,
        // fail the cast and pass through.
        if (!w || (w != FTarget && !FTarget->isAncestorOf(w))) return false;
        const QPoint d = static_cast<QWheelEvent*>(event)->angleDelta();
        if (FHandler) FHandler(d.x(), d.y());
        // Returning true ends the delivery, so the widget under the mouse does not scroll by
        // itself as well.
        return true;
    }

private:
    QWidget* FTarget;
};

}  // namespace

PlatformCheckBox::PlatformCheckBox(PlatformControl* parent)
{
    Adopt(new CheckWidget(this, ParentOf(parent)), parent);
}
void PlatformCheckBox::SetChecked(bool checked)
{
    auto* b = static_cast<QCheckBox*>(Native());
    // An unchanged tick raises nothing, so an OnClick handler that sets the same state again does
    // not call itself without end.
    if (!b || b->isChecked() == checked) return;
    b->setChecked(checked);
    if (OnClick) OnClick();
}
bool PlatformCheckBox::IsChecked() const
{
    auto* b = static_cast<QCheckBox*>(Native());
    return b && b->isChecked();
}
void PlatformCheckBox::SetCaption(const std::string& utf8)
{
    if (auto* b = static_cast<QCheckBox*>(Native())) b->setText(QString::fromStdString(utf8));
}
std::string PlatformCheckBox::GetCaption() const
{
    auto* b = static_cast<QCheckBox*>(Native());
    return b ? b->text().toStdString() : std::string();
}
void PlatformCheckBox::Click()
{
    // click() flips the tick and emits clicked, which brings OnClick through CheckWidget.
    if (auto* b = static_cast<QCheckBox*>(Native()); b && b->isEnabled()) b->click();
}

PlatformGlyphView::PlatformGlyphView(PlatformControl* parent)
{
    Adopt(new GlyphWidget(this, ParentOf(parent)), parent);
}
void PlatformGlyphView::SetGlyph(const std::string& resource)
{
    // The name is kept even when no picture is found for it, so GetGlyph returns what was asked
    // for.
    FGlyph = resource;
    auto* l = static_cast<QLabel*>(Native());
    if (!l) return;
    const QImage* glyph = PlatformGlyph(resource);
    if (glyph) l->setPixmap(QPixmap::fromImage(*glyph));
    else l->clear();
}

PlatformFocusButton::PlatformFocusButton(PlatformControl* parent)
{
    Adopt(new FocusWidget(this, ParentOf(parent)), parent);
}
namespace {
// The focus holder that has the focus while no window of the program is
// active (as under a test platform without a window manager).
PlatformFocusButton* gDetachedFocus = nullptr;
}  // namespace

PlatformFocusButton::~PlatformFocusButton()
{
    // Without this, the next TakeFocus of another button would call OnExit on a destroyed object.
    if (gDetachedFocus == this) gDetachedFocus = nullptr;
}
// Asks Qt for the focus first. If the widget has it straight away, focusInEvent has already raised
// OnEnter. Otherwise the change is played by hand: the previous detached holder gets OnExit, then
// this button becomes the holder and gets OnEnter.
void PlatformFocusButton::TakeFocus()
{
    QWidget* w = Native();
    if (!w || HasFocus()) return;
    w->setFocus(Qt::MouseFocusReason);
    if (w->hasFocus()) return;  // the focus events report it
    if (gDetachedFocus && gDetachedFocus->OnExit) gDetachedFocus->OnExit();
    // Set before OnEnter, so a handler that asks HasFocus is told true.
    gDetachedFocus = this;
    if (OnEnter) OnEnter();
}
bool PlatformFocusButton::HasFocus() const
{
    QWidget* w = Native();
    return w && (w->hasFocus() || gDetachedFocus == this);
}
void PlatformFocusButton::Click()
{
    // Calls the handler directly, without the widget, so unlike PlatformCheckBox::Click it does
    // not depend on the enabled state.
    if (OnClick) OnClick();
}

void PlatformSetEnabled(PlatformControl& control, bool enabled)
{
    QWidget* w = control.Native();
    if (!w) return;
    w->setEnabled(enabled);
    // The mouse over a disabled control reaches the control below it, as the
    // controls' owners expect (Qt would swallow plain moves in the disabled one).
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}
bool PlatformIsEnabled(const PlatformControl& control)
{
    QWidget* w = control.Native();
    // Qt also reports a widget as disabled while one of its parents is disabled.
    return w && w->isEnabled();
}
void PlatformSetParent(PlatformControl& control, PlatformControl* parent)
{
    QWidget* w = control.Native();
    if (!w) return;
    // setParent hides the widget and moves it to the new parent's origin, so visibility and
    // geometry are read beforehand. isHidden() is false for a control that is merely waiting for
    // an unshown parent, and such a control is shown again too.
    const bool visible = !w->isHidden();
    const QRect g = w->geometry();
    w->setParent(ParentOf(parent));
    w->setGeometry(g);
    if (parent && visible) w->show();
}
void PlatformSetMouseTracking(PlatformControl& control, bool on)
{
    if (QWidget* w = control.Native()) w->setMouseTracking(on);
}
PlatformScreenPoint PlatformScreenOrigin(const PlatformControl& control)
{
    QWidget* w = control.Native();
    if (!w) return {};
    // Sum of the positions up the parent chain, the top window's own position
    // included (the same for shown and unshown windows).
    std::int32_t x = 0, y = 0;
    for (QWidget* p = w; p; p = p->parentWidget()) {
        x += p->x();
        y += p->y();
        // A dialog can have a parent widget although its position is already a screen position, so
        // the sum stops at the first window. A control at (10, 5) in a panel at (20, 30) of a
        // window at (100, 200) gives (130, 235).
        if (p->isWindow()) break;
    }
    return {x, y};
}
PlatformScreenPoint PlatformOriginIn(const PlatformControl& control, const PlatformControl& ancestor)
{
    const PlatformScreenPoint a = PlatformScreenOrigin(control);
    const PlatformScreenPoint b = PlatformScreenOrigin(ancestor);
    // The window's position is in both sums and cancels out: (130, 235) minus the panel's (120,
    // 230) gives (10, 5).
    return {a.X - b.X, a.Y - b.Y};
}

void PlatformSetVertical(PlatformScrollBar& bar)
{
    if (auto* b = qobject_cast<QScrollBar*>(bar.Native())) b->setOrientation(Qt::Vertical);
}

void PlatformSetScrollHandler(PlatformScrollBar& bar, std::function<void(std::int32_t position)> handler)
{
    auto* b = qobject_cast<QScrollBar*>(bar.Native());
    if (!b) return;
    // Handlers would otherwise pile up with each call. This drops every connection to
    // valueChanged, including ones made elsewhere.
    QObject::disconnect(b, &QScrollBar::valueChanged, nullptr, nullptr);
    if (!handler) return;
    // SetPosition and SetRange move the bar with its signals blocked, so only
    // the user's changes arrive here.
    QObject::connect(b, &QScrollBar::valueChanged, b, [handler](int value) { handler(value); });
}

std::int32_t PlatformDescendantCount(const PlatformControl& control)
{
    QWidget* w = control.Native();
    // findChildren searches all levels below the widget and does not count the widget itself.
    return w ? std::int32_t(w->findChildren<QWidget*>().size()) : 0;
}

PlatformGrabbed PlatformGrab(const PlatformControl& control)
{
    PlatformGrabbed out;
    QWidget* w = control.Native();
    if (!w) return out;
    // The conversion makes each pixel one 32-bit QRgb, which the cast of the line below relies on.
    // Width and Height come from the grabbed image, which can be larger than the widget on a
    // scaled display.
    const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    out.Width = image.width();
    out.Height = image.height();
    out.Pixels.resize(std::size_t(out.Width) * std::size_t(out.Height));
    for (int y = 0; y < out.Height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // The mask clears the top byte: 0xFF102030 becomes 0x00102030.
        for (int x = 0; x < out.Width; ++x) out.Pixels[std::size_t(y) * std::size_t(out.Width) + std::size_t(x)] = line[x] & 0xFFFFFF;
    }
    return out;
}

void PlatformSendMouse(PlatformControl& control, PlatformMouseAction action, PlatformButton button, std::int32_t x,
                       std::int32_t y)
{
    QWidget* w = control.Native();
    if (!w) return;
    const Qt::MouseButton b = button == PlatformButton::Right    ? Qt::RightButton
                              : button == PlatformButton::Middle ? Qt::MiddleButton
                                                                 : Qt::LeftButton;
    const QPointF local(x, y);
    const QPointF global = w->mapToGlobal(local);
    const QEvent::Type type = action == PlatformMouseAction::Press     ? QEvent::MouseButtonPress
                              : action == PlatformMouseAction::Release ? QEvent::MouseButtonRelease
                                                                       : QEvent::MouseMove;
    // Qt's held buttons describe the state after the event, so a press includes its button and a
    // release does not. A move has none, so Qt withholds it from a widget whose mouse tracking is
    // off.
    const Qt::MouseButtons held = action == PlatformMouseAction::Press ? Qt::MouseButtons(b) : Qt::NoButton;
    QMouseEvent event(type, local, global, action == PlatformMouseAction::Move ? Qt::NoButton : b, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

void PlatformSendKey(PlatformControl& control, std::int32_t key, bool down)
{
    QWidget* w = control.Native();
    if (!w) return;
    // Other codes serve as both Qt key and text: 65 gives Qt::Key_A and "A". A full keystroke
    // takes two calls, first with down true, then with false.
    const int qtKey = key == 32 ? Qt::Key_Space : key == 13 ? Qt::Key_Return : key;
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier,
                    key == 32 ? QStringLiteral(" ") : key == 13 ? QStringLiteral("\r") : QString(QChar(key)));
    QApplication::sendEvent(w, &event);
}

void PlatformSetWheelHandler(PlatformControl& control, std::function<void(std::int32_t dx, std::int32_t dy)> handler)
{
    QWidget* w = control.Native();
    if (!w) return;
    for (QObject* child : w->children())
        if (auto* f = dynamic_cast<WheelFilter*>(child)) {
            qApp->removeEventFilter(f);
            delete f;
        }
    if (!handler) return;
    auto* filter = new WheelFilter(w, std::move(handler));
    // Child widgets receive their own wheel events, which a filter on w alone would not see; hence
    // the application-wide filter.
    qApp->installEventFilter(filter);
}

void PlatformSendWheel(PlatformControl& control, std::int32_t deltaX, std::int32_t deltaY)
{
    QWidget* w = control.Native();
    if (!w) return;
    const QPointF local(1, 1);
    // The pixel delta stays empty and only the angle is filled in, which is the value WheelFilter
    // reads. One notch down is deltaY = -120.
    QWheelEvent event(local, w->mapToGlobal(local), QPoint(), QPoint(deltaX, deltaY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

}  // namespace platform
