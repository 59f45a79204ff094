#include "platform/gui/PlatformToolButton.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QMouseEvent>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "platform/gui/QtNamedFont.h"
#include "platform/gui/PlatformResources.h"

namespace platform {

namespace {

// Every living tool button, for the group rule (a tool bar holds a few dozen).
std::vector<PlatformToolButton*>& Buttons()
{
    static std::vector<PlatformToolButton*> buttons;
    return buttons;
}

class ToolButtonWidget : public QToolButton {
public:
    ToolButtonWidget(PlatformToolButton* b, QWidget* parent) : QToolButton(parent), FButton(b)
    {
        setAutoRaise(true);
        setFocusPolicy(Qt::NoFocus);
        setCheckable(false);
        connect(this, &QToolButton::clicked, [this] {
            if (FButton) FButton->Click();
        });
    }
    PlatformToolButton* FButton;

protected:
    // A press and its release reach the button's mouse callbacks too (for
    // press-and-hold repetition); the click follows the release as usual.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (FButton && FButton->OnMouseDown && isEnabled()) {
            const QPoint p = e->position().toPoint();
            FHeld = true;
            FHeldButton = e->button();
            FHeldAt = p;
            auto handler = FButton->OnMouseDown;
            handler(ButtonOf(e->button()), p.x(), p.y());
        }
        QToolButton::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        FHeld = false;
        if (FButton && FButton->OnMouseUp) {
            const QPoint p = e->position().toPoint();
            auto handler = FButton->OnMouseUp;
            handler(ButtonOf(e->button()), p.x(), p.y());
        }
        QToolButton::mouseReleaseEvent(e);
    }
    // A button disabled or hidden while it is held never gets the release
    // (a disabled widget is sent no mouse events): the release is reported
    // then, where the press was.
    void changeEvent(QEvent* e) override
    {
        QToolButton::changeEvent(e);
        if (e->type() == QEvent::EnabledChange && !isEnabled()) ReleaseHeld();
    }
    void hideEvent(QHideEvent* e) override
    {
        QToolButton::hideEvent(e);
        ReleaseHeld();
    }

private:
    void ReleaseHeld()
    {
        if (!FHeld) return;
        FHeld = false;
        if (FButton && FButton->OnMouseUp) {
            auto handler = FButton->OnMouseUp;
            handler(ButtonOf(FHeldButton), FHeldAt.x(), FHeldAt.y());
        }
    }
    bool FHeld = false;
    Qt::MouseButton FHeldButton = Qt::LeftButton;
    QPoint FHeldAt;

    static PlatformButton ButtonOf(Qt::MouseButton b)
    {
        return b == Qt::RightButton ? PlatformButton::Right : b == Qt::MiddleButton ? PlatformButton::Middle : PlatformButton::Left;
    }
};

}  // namespace

PlatformToolButton::PlatformToolButton(PlatformControl* parent) : FParent(parent)
{
    auto* w = new ToolButtonWidget(this, parent ? parent->Native() : nullptr);
    Adopt(w, parent);
    Buttons().push_back(this);
}

PlatformToolButton::~PlatformToolButton()
{
    if (auto* w = static_cast<ToolButtonWidget*>(Native())) w->FButton = nullptr;
    auto& all = Buttons();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void PlatformToolButton::SetGroup(std::int32_t group)
{
    FGroup = group;
    if (group == 0) FDown = false;
    Show();
}

void PlatformToolButton::SetDown(bool down)
{
    if (FGroup == 0) return;
    FDown = down;
    if (down)
        for (PlatformToolButton* other : Buttons())
            if (other != this && other->FParent == FParent && other->FGroup == FGroup && other->FDown) {
                other->FDown = false;
                other->Show();
            }
    Show();
}

void PlatformToolButton::SetEnabled(bool enabled)
{
    if (QWidget* w = Native()) w->setEnabled(enabled);
}
bool PlatformToolButton::IsEnabled() const { return Native() && Native()->isEnabled(); }

void PlatformToolButton::SetCaption(const std::string& utf8)
{
    if (auto* w = static_cast<QToolButton*>(Native())) w->setText(QString::fromStdString(utf8));
}
std::string PlatformToolButton::GetCaption() const
{
    return Native() ? static_cast<QToolButton*>(Native())->text().toStdString() : std::string();
}

void PlatformToolButton::SetGlyph(const std::string& resource)
{
    auto* w = static_cast<QToolButton*>(Native());
    if (!w) return;
    if (const QImage* glyph = PlatformGlyph(resource)) {
        w->setIcon(QPixmap::fromImage(*glyph));
        // Shown at its own size, never scaled down to the style's small icons.
        w->setIconSize(glyph->size());
    }
}

void PlatformToolButton::SetFont(const std::string& family, std::int32_t pointSize, bool bold)
{
    QWidget* w = Native();
    if (!w) return;
    w->setFont(QtNamedFont(family, pointSize, bold));
}

void PlatformToolButton::Click()
{
    if (!IsEnabled()) return;
    if (FGroup != 0) SetDown(!FDown);
    if (OnClick) {
        auto handler = OnClick;
        handler();
    }
}

void PlatformToolButton::Show()
{
    // Shown sunken while down; a Qt check state would toggle itself on click.
    if (auto* w = static_cast<QToolButton*>(Native())) {
        w->setDown(FDown);
        w->update();
    }
}

}  // namespace platform
