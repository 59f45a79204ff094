/*
 * Wraps Qt widgets as controls with plain callbacks. A control's constructor builds its widget
 * under the parent's native widget and hands it to Adopt; later calls reach it through Native(),
 * which turns null once Qt has destroyed the widget, so calls that need it then do nothing or
 * return a default. Events go the other way: the widget classes below hold a pointer back to their
 * control and call its callbacks. Panels and images are painted from state kept in the control, so
 * their setters store the value and ask for a repaint.
 */
#include "platform/gui/PlatformControls.h"

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

#include "platform/gui/QtNamedFont.h"
#include "platform/gui/PlatformImageImpl.h"
#include "platform/gui/PlatformResources.h"
#include "platform/gui/PlatformScreens.h"

namespace platform {

namespace {

// Takes red from the lowest byte and ignores the top one: 0x00FF8000 gives red 0, green 128, blue
// 255.
QColor ToQColor(std::uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

PlatformButton ButtonOf(Qt::MouseButton b)
{
    return b == Qt::RightButton ? PlatformButton::Right : b == Qt::MiddleButton ? PlatformButton::Middle : PlatformButton::Left;
}

// Forwards the mouse of a Qt widget to its control's callbacks. Qt keeps
// sending moves to the widget that took the press until the release.
template <class Base>
class Forwarding : public Base {
public:
    Forwarding(PlatformControl* control, QWidget* parent) : Base(parent), FControl(control) {}
    // Not owned. The control's destructor deletes the widget, so the widget does not outlive it.
    PlatformControl* FControl;

protected:
    // The base handler is not called, so the event stays accepted and does not go on to the parent
    // widget.
    void mousePressEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        if (e->button() == Qt::LeftButton) FPressedInside = true;
        if (FControl && FControl->OnMouseDown) FControl->OnMouseDown(ButtonOf(e->button()), p.x(), p.y());
    }
    // With no button down, Qt sends moves only to a widget that has mouse tracking on.
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        if (FControl && FControl->OnMouseMove) FControl->OnMouseMove(p.x(), p.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        const QPoint p = e->position().toPoint();
        PlatformControl* control = FControl;
        // Decided before any callback runs. A click is a left press on this widget followed by a
        // left release inside it: on a 100 x 20 widget a release at (99, 19) counts, one at (100,
        // 19) does not.
        const bool click = e->button() == Qt::LeftButton && FPressedInside && this->rect().contains(p);
        if (e->button() == Qt::LeftButton) FPressedInside = false;
        if (control && control->OnMouseUp) control->OnMouseUp(ButtonOf(e->button()), p.x(), p.y());
        // OnClick comes after OnMouseUp for the same release.
        if (click && control && control->OnClick) control->OnClick();
    }

private:
    bool FPressedInside = false;
};

// Draws one ring per pixel of width, each a pixel further in: width 2 on a 100 x 50 rectangle
// draws its edge and then that of the 98 x 48 one inside it. Raised has light top and left edges,
// other drawn bevels have them dark. Space draws nothing.
void DrawBevel(QPainter& p, QRect r, PlatformBevel bevel, int width)
{
    if (bevel == PlatformBevel::None || width <= 0) return;
    if (bevel == PlatformBevel::Space) return;
    const QColor light(255, 255, 255), dark(128, 128, 128);
    const QColor topLeft = bevel == PlatformBevel::Raised ? light : dark;
    const QColor bottomRight = bevel == PlatformBevel::Raised ? dark : light;
    for (int i = 0; i < width; ++i) {
        QRect q = r.adjusted(i, i, -i, -i);
        p.setPen(topLeft);
        p.drawLine(q.topLeft(), q.topRight());
        p.drawLine(q.topLeft(), q.bottomLeft());
        // Drawn second, so the bottom left and top right corners, which both pairs of lines share,
        // take this colour.
        p.setPen(bottomRight);
        p.drawLine(q.bottomLeft(), q.bottomRight());
        p.drawLine(q.topRight(), q.bottomRight());
    }
}

class PanelWidget : public Forwarding<QWidget> {
public:
    PanelWidget(PlatformPanel* panel, QWidget* parent) : Forwarding<QWidget>(panel, parent), FPanel(panel) {}
    // The same object as FControl, kept under its own type so that painting can read the panel's
    // getters.
    PlatformPanel* FPanel;

protected:
    // Paints from the back forward: the fill, the outer bevel, the inner bevel, then the caption,
    // so that the text lies over the bevels.
    void paintEvent(QPaintEvent*) override
    {
        if (!FPanel) return;
        QPainter p(this);
        p.fillRect(rect(), ToQColor(FPanel->GetColor()));
        const int w = FPanel->GetBevelWidth();
        QRect r = rect();
        DrawBevel(p, r, FPanel->GetOuterBevel(), w);
        // A Space outer bevel draws nothing but still takes its room: with width 3 the inner bevel
        // starts 3 pixels in. With None it starts at the edge.
        if (FPanel->GetOuterBevel() != PlatformBevel::None) r.adjust(w, w, -w, -w);
        DrawBevel(p, r, FPanel->GetInnerBevel(), w);
        const std::string caption = FPanel->GetCaption();
        if (!caption.empty()) {
            p.setPen(ToQColor(FPanel->GetFontColor()));
            p.drawText(rect(), Qt::AlignCenter, QString::fromStdString(caption));
        }
    }
};

class LabelWidget : public Forwarding<QLabel> {
public:
    LabelWidget(PlatformControl* c, QWidget* parent) : Forwarding<QLabel>(c, parent) {}
};

class ImageWidget : public Forwarding<QWidget> {
public:
    ImageWidget(PlatformControl* c, QWidget* parent, const QImage* bitmap) : Forwarding<QWidget>(c, parent), FBitmap(bitmap)
    {
        // Tells Qt not to erase the background before painting. This holds only while paintEvent
        // covers the whole widget, which its black fill does.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    // Borrowed from PlatformImageView, whose destructor sets it to null before the pixels go.
    const QImage* FBitmap;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (FBitmap && !FBitmap->isNull()) p.drawImage(0, 0, *FBitmap);
    }
};

class ButtonWidget : public QToolButton {
public:
    ButtonWidget(PlatformControl* c, QWidget* parent) : QToolButton(parent), FControl(c)
    {
        setAutoRaise(true);
        // Clicks come from the button's own signal. This class does not use Forwarding, so a speed
        // button fires OnClick but not OnMouseDown, OnMouseMove or OnMouseUp.
        connect(this, &QToolButton::clicked, [this] {
            if (FControl && FControl->OnClick) FControl->OnClick();
        });
    }
    PlatformControl* FControl;
};

class ScrollWidget : public QScrollBar {
public:
    ScrollWidget(PlatformScrollBar* c, QWidget* parent) : QScrollBar(Qt::Horizontal, parent), FControl(c) {}
    PlatformScrollBar* FControl;

protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton) FPressed = true;
        QScrollBar::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // Qt's handler goes first, so that value() is the final position when OnScrollEnd gets it.
        QScrollBar::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && FPressed) {
            // Cleared before the callback, so each left press ends in at most one OnScrollEnd.
            FPressed = false;
            if (FControl && FControl->OnScrollEnd) FControl->OnScrollEnd(value());
        }
    }

private:
    bool FPressed = false;
};

}  // namespace

struct PlatformControl::Impl {
    // Turns null by itself when Qt deletes the widget, as happens to a child when its parent
    // widget is destroyed.
    QPointer<QWidget> widget;
};

PlatformControl::PlatformControl() = default;

PlatformControl::~PlatformControl()
{
    // Deletes the widget only if it still exists; one already destroyed with its parent widget
    // would otherwise be deleted twice.
    if (FImpl && FImpl->widget) delete FImpl->widget.data();
}

// Every constructor here calls this once, since Native() is null until then. A control without a
// parent starts hidden, as showing it would open a window. A child is shown explicitly, because Qt
// leaves children added to a visible parent hidden.
void PlatformControl::Adopt(QWidget* widget, PlatformControl* parent)
{
    FImpl = std::make_unique<Impl>();
    FImpl->widget = widget;
    if (parent == nullptr) widget->hide();
    else widget->show();
}

QWidget* PlatformControl::Native() const { return FImpl ? FImpl->widget.data() : nullptr; }

void PlatformControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height)
{
    // Negative sizes become 0: a width of -5 gives an empty widget.
    if (QWidget* w = Native()) w->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}
void PlatformControl::SetLeft(std::int32_t left)
{
    if (QWidget* w = Native()) w->move(left, w->y());
}
void PlatformControl::SetTop(std::int32_t top)
{
    if (QWidget* w = Native()) w->move(w->x(), top);
}
void PlatformControl::SetWidth(std::int32_t width)
{
    if (QWidget* w = Native()) w->resize(std::max(width, 0), w->height());
}
void PlatformControl::SetHeight(std::int32_t height)
{
    if (QWidget* w = Native()) w->resize(w->width(), std::max(height, 0));
}
std::int32_t PlatformControl::Left() const { return Native() ? Native()->x() : 0; }
std::int32_t PlatformControl::Top() const { return Native() ? Native()->y() : 0; }
std::int32_t PlatformControl::Width() const { return Native() ? Native()->width() : 0; }
std::int32_t PlatformControl::Height() const { return Native() ? Native()->height() : 0; }
void PlatformControl::SetVisible(bool visible)
{
    if (QWidget* w = Native()) w->setVisible(visible);
}
// isHidden() reads the widget's own flag; isVisible() would be false for a shown child of a hidden
// parent.
bool PlatformControl::IsVisible() const { return Native() && !Native()->isHidden(); }
void PlatformControl::BringToFront()
{
    if (QWidget* w = Native()) w->raise();
}
void PlatformControl::SetColor(std::uint32_t colour)
{
    FColor = colour;
    if (QWidget* w = Native()) w->update();
}
void PlatformControl::SetCursor(std::int32_t cursor)
{
    // The number is kept as given, so GetCursor returns it even when there is no widget.
    FCursor = cursor;
    if (QWidget* w = Native()) w->setCursor(PlatformCursorFor(cursor));
}
void PlatformControl::SetHint(const std::string& utf8)
{
    if (QWidget* w = Native()) w->setToolTip(QString::fromStdString(utf8));
}
std::string PlatformControl::GetHint() const { return Native() ? Native()->toolTip().toStdString() : std::string(); }
void PlatformControl::SetPopupMenu(PlatformPopupMenu* menu)
{
    FMenu = menu;
    QWidget* w = Native();
    if (!w) return;
    // Drops the earlier menu's connection first; without this a second call would leave both menus
    // popping up on one right click.
    QObject::disconnect(w, &QWidget::customContextMenuRequested, nullptr, nullptr);
    if (!menu) {
        w->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is held by bare pointer: it must outlive the widget, or be taken off with
    // SetPopupMenu(nullptr) before it is destroyed. The connection itself ends with the widget.
    QObject::connect(w, &QWidget::customContextMenuRequested, w, [w, menu](const QPoint& at) {
        // popup() wants screen coordinates, while the request arrives in the widget's own. It
        // returns at once, without waiting for a choice.
        static_cast<QMenu*>(menu->Native())->popup(w->mapToGlobal(at));
    });
}
void PlatformControl::ShowAsWindow(const std::string& title)
{
    if (QWidget* w = Native()) {
        w->setWindowTitle(QString::fromStdString(title));
        w->show();
    }
}

namespace {
// The screen cursor in force, as the program set it.
std::int32_t gScreenCursor = PlatformCursor::Default;
}
void PlatformControl::HideScreenCursor()
{
    // Override cursors need a GUI application. Without one nothing is hidden, and the recorded
    // cursor stays as it was.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    gScreenCursor = PlatformCursor::None;
}
void PlatformControl::SetScreenCursor(std::int32_t cursor)
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Empties Qt's stack of override cursors, so repeated calls do not pile up. It also resets
        // gScreenCursor to Default, which is why the new number is stored after it.
        RestoreScreenCursor();
        QGuiApplication::setOverrideCursor(PlatformCursorFor(cursor));
    }
    gScreenCursor = cursor;
}
std::int32_t PlatformControl::GetScreenCursor() { return gScreenCursor; }
// Qt stacks override cursors, so the loop pops until none is left: after two calls of
// HideScreenCursor one call here brings the pointer back.
void PlatformControl::RestoreScreenCursor()
{
    gScreenCursor = PlatformCursor::Default;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}
std::int32_t PlatformControl::ScreenHeight()
{
    const std::vector<PlatformMonitor> monitors = PlatformScreens::Monitors();
    const std::int32_t primary = PlatformScreens::PrimaryIndex();
    // The index is checked against both ends of the list. If it fits no monitor, or that monitor
    // reports no height, the answer is 1080.
    if (primary >= 0 && std::size_t(primary) < monitors.size() && monitors[std::size_t(primary)].Height > 0)
        return monitors[std::size_t(primary)].Height;
    return 1080;
}

// Panel.
PlatformPanel::PlatformPanel(PlatformControl* parent)
{
    auto* w = new PanelWidget(this, parent ? parent->Native() : nullptr);
    Adopt(w, parent);
}
void PlatformPanel::SetBevels(PlatformBevel inner, PlatformBevel outer, std::int32_t width)
{
    // The same bevels again (an active canvas marked once more on every
    // step) leave the picture as it is: no repaint of the panel and of what
    // shows through it.
    if (inner == FInner && outer == FOuter && width == FBevelWidth) return;
    FInner = inner;
    FOuter = outer;
    FBevelWidth = width;
    if (QWidget* w = Native()) w->update();
}
void PlatformPanel::SetCaption(const std::string& utf8)
{
    FCaption = utf8;
    if (QWidget* w = Native()) w->update();
}
void PlatformPanel::SetFontColor(std::uint32_t colour)
{
    FFontColor = colour;
    if (QWidget* w = Native()) w->update();
}

// Label.
PlatformLabel::PlatformLabel(PlatformControl* parent)
{
    auto* w = new LabelWidget(this, parent ? parent->Native() : nullptr);
    w->setAutoFillBackground(false);
    Adopt(w, parent);
    // Must follow Adopt: Restyle finds the label through Native() and would return without setting
    // the colours.
    Restyle();
}
void PlatformLabel::SetText(const std::string& utf8)
{
    auto* l = static_cast<QLabel*>(Native());
    if (!l) return;
    l->setText(QString::fromStdString(utf8));
    if (FAutoSize) l->adjustSize();
}
std::string PlatformLabel::GetText() const
{
    auto* l = static_cast<QLabel*>(Native());
    return l ? l->text().toStdString() : std::string();
}
void PlatformLabel::SetFont(const std::string& family, std::int32_t pointSize, bool bold)
{
    QWidget* l = Native();
    if (!l) return;
    l->setFont(QtNamedFont(family, pointSize, bold));
    if (FAutoSize) l->adjustSize();
}
void PlatformLabel::SetFontColor(std::uint32_t colour)
{
    FFontColor = colour;
    Restyle();
}
void PlatformLabel::SetBackground(std::uint32_t colour)
{
    FBackground = colour;
    Restyle();
}
void PlatformLabel::SetTransparent()
{
    // FBackground is 64 bits wide, so -1 can mark transparency without clashing with any 32-bit
    // colour; even 0xFFFFFFFF stays positive in it.
    FBackground = -1;
    Restyle();
}
// Applies both colours from the fields, so it can be called after a change to either. When the
// label turns transparent, the old background stays in the palette but is not painted, as auto
// fill is off.
void PlatformLabel::Restyle()
{
    QWidget* l = Native();
    if (!l) return;
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, ToQColor(FFontColor));
    if (FBackground >= 0) pal.setColor(QPalette::Window, ToQColor(std::uint32_t(FBackground)));
    l->setPalette(pal);
    l->setAutoFillBackground(FBackground >= 0);
    l->update();
}
void PlatformLabel::SetAlignment(PlatformAlign align)
{
    auto* l = static_cast<QLabel*>(Native());
    if (!l) return;
    // The text is centred vertically in each case. The horizontal choice shows only when the label
    // is wider than its text, so hardly with auto size on.
    l->setAlignment((align == PlatformAlign::Left ? Qt::AlignLeft : align == PlatformAlign::Center ? Qt::AlignHCenter : Qt::AlignRight) |
                    Qt::AlignVCenter);
}
void PlatformLabel::SetAutoSize(bool on)
{
    // Turning it off leaves the label at its present size.
    FAutoSize = on;
    if (on) AdjustSize();
}
void PlatformLabel::AdjustSize()
{
    if (QWidget* l = Native()) l->adjustSize();
}

// Image.
PlatformImageView::PlatformImageView(PlatformControl* parent)
    : FPicture(std::make_unique<PlatformImage>(1, 1, 32)), FBitmap(&FPicture->Native().image)
{
    // FPicture is declared before FBitmap, so the picture exists when the address of its pixels is
    // taken. It starts as 1 x 1 at 32 bits.
    auto* w = new ImageWidget(this, parent ? parent->Native() : nullptr, FBitmap);
    Adopt(w, parent);
    // Overlays drawn straight into the picture show without a repaint of
    // the image.
    FPicture->Native().changed = [shown = QPointer<QWidget>(w)] {
        // The guarded pointer matters because the widget can go first, with its parent, while the
        // picture lives on.
        if (shown) shown->update();
    };
}
PlatformImageView::~PlatformImageView()
{
    // The picture is a member and is destroyed before the base destructor deletes the widget, so
    // the widget must let go of the pixels here.
    if (auto* w = static_cast<ImageWidget*>(Native())) w->FBitmap = nullptr;
}
void PlatformImageView::SetDepth(std::int32_t bits)
{
    // Any depth but 8 is held as 32 bits, so 24 and 32 are the same request. A real change makes a
    // new picture and does not carry the old pixels over.
    bits = bits == 8 ? 8 : 32;
    if (FPicture->BitsPerPixel() == bits) return;
    // Assigned in place: FBitmap keeps pointing at the picture's pixels.
    PlatformImage next(std::max(FBitmap->width(), 1), std::max(FBitmap->height(), 1), bits);
    if (bits == 8) {
        PlatformColorTable greys(256);
        // Makes each index its own brightness: entry 128 is 0xFF808080. Fill and DrawGlyph write
        // indices that count on this.
        for (std::uint32_t i = 0; i < 256; ++i) greys[i] = 0xFF000000u | (i << 16) | (i << 8) | i;
        next.SetColorTable(greys);
    }
    *FPicture = next;
}
std::int32_t PlatformImageView::GetDepth() const { return FPicture->BitsPerPixel() == 8 ? 8 : 24; }
void PlatformImageView::SetImageSize(std::int32_t width, std::int32_t height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    // An unchanged size keeps the pixels. Otherwise a new picture replaces them, and only the
    // depth and an 8-bit colour table carry over.
    if (FBitmap->width() == width && FBitmap->height() == height) return;
    PlatformImage next(width, height, FPicture->BitsPerPixel());
    if (next.BitsPerPixel() == 8) next.SetColorTable(FPicture->ColorTable());
    *FPicture = next;
}
std::int32_t PlatformImageView::ImageWidth() const { return FBitmap->width(); }
std::int32_t PlatformImageView::ImageHeight() const { return FBitmap->height(); }
// The row must lie in 0 .. ImageHeight() - 1. Fetch the pointer again after a change of size or
// depth, and call Refresh() after writing, since writing through it schedules no repaint.
std::uint8_t* PlatformImageView::ScanLine(std::int32_t row) { return FBitmap->scanLine(row); }
// Step from row to row by this and not by the width, as QImage rows may be padded.
std::ptrdiff_t PlatformImageView::BytesPerLine() const { return FBitmap->bytesPerLine(); }
void PlatformImageView::Fill(std::uint32_t colour)
{
    // At 8 bits the low byte is taken as the index: 0x00808080 fills with 128, mid grey in
    // SetDepth's table.
    if (FBitmap->format() == QImage::Format_Indexed8) FBitmap->fill(uint(colour & 0xFF));
    else FBitmap->fill(ToQColor(colour));
}
void PlatformImageView::DrawGlyph(const std::string& resource, std::int32_t left, std::int32_t top)
{
    const QImage* glyph = PlatformGlyph(resource);
    if (!glyph) return;
    // A glyph smaller than 12 x 12 is filled out with zero pixels, so the loop below can read the
    // whole cell.
    const QImage cell = glyph->copy(0, 0, 12, 12);
    if (FBitmap->format() == QImage::Format_Indexed8) {
        // QPainter cannot draw on an indexed image, so the pixels are set one by one.
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const int px = left + x, py = top + y;
                // Clips by hand, as setPixel accepts only points inside the image: with left at
                // -3, columns 0 to 2 of the cell are skipped.
                if (px < 0 || py < 0 || px >= FBitmap->width() || py >= FBitmap->height()) continue;
                // The brightness serves as the index: pure red gives 255 * 11 / 32, cut to 87.
                FBitmap->setPixel(px, py, uint(qGray(cell.pixel(x, y))));
            }
        return;
    }
    QPainter p(FBitmap);
    // Replaces the pixels under the cell, alpha included, where the default mode would blend.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(left, top, cell);
}
void PlatformImageView::DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour)
{
    // An 8-bit picture is left unchanged, since QPainter cannot draw on it.
    if (FBitmap->format() == QImage::Format_Indexed8) return;
    QPainter p(FBitmap);
    p.setPen(ToQColor(colour));
    p.drawLine(x0, y0, x1, y1);
}
void PlatformImageView::Refresh()
{
    if (QWidget* w = Native()) w->update();
}
void PlatformImageView::RepaintNow()
{
    if (QWidget* w = Native()) w->repaint();
}
const QImage& PlatformImageView::Bitmap() const { return *FBitmap; }

// Speed button.
PlatformSpeedButton::PlatformSpeedButton(PlatformControl* parent)
{
    auto* w = new ButtonWidget(this, parent ? parent->Native() : nullptr);
    Adopt(w, parent);
}
void PlatformSpeedButton::SetGlyph(const std::string& resource)
{
    auto* b = static_cast<QToolButton*>(Native());
    const QImage* glyph = PlatformGlyph(resource);
    // If the resource yields no glyph, the button keeps the icon it had.
    if (b && glyph) {
        b->setIcon(QIcon(QPixmap::fromImage(*glyph)));
        // Shown at its own size, never scaled down to the style's small icons.
        b->setIconSize(glyph->size());
    }
}

// Scroll bar.
PlatformScrollBar::PlatformScrollBar(PlatformControl* parent)
{
    auto* w = new ScrollWidget(this, parent ? parent->Native() : nullptr);
    Adopt(w, parent);
}
// The cast is unchecked, so pass scroll bars only. Null once the widget is gone.
static QScrollBar* Bar(const PlatformControl* c) { return static_cast<QScrollBar*>(c->Native()); }
void PlatformScrollBar::SetRange(std::int32_t minimum, std::int32_t maximum)
{
    if (QScrollBar* b = Bar(this)) {
        // A new range can push the value inside its limits; the blocker keeps that from being
        // signalled.
        QSignalBlocker block(b);
        b->setRange(minimum, maximum);
    }
}
void PlatformScrollBar::SetSteps(std::int32_t smallChange, std::int32_t largeChange)
{
    if (QScrollBar* b = Bar(this)) {
        b->setSingleStep(smallChange);
        // Kept only for GetLargeChange. The distance Qt moves for a click beside the slider is the
        // page step, which SetPageSize sets.
        FLarge = largeChange;
    }
}
void PlatformScrollBar::SetPageSize(std::int32_t page)
{
    if (QScrollBar* b = Bar(this)) b->setPageStep(page);
}
std::int32_t PlatformScrollBar::GetMinimum() const { return Bar(this) ? Bar(this)->minimum() : 0; }
std::int32_t PlatformScrollBar::GetMaximum() const { return Bar(this) ? Bar(this)->maximum() : 0; }
std::int32_t PlatformScrollBar::GetPageSize() const { return Bar(this) ? Bar(this)->pageStep() : 0; }
std::int32_t PlatformScrollBar::GetSmallChange() const { return Bar(this) ? Bar(this)->singleStep() : 0; }
std::int32_t PlatformScrollBar::GetLargeChange() const { return FLarge; }
void PlatformScrollBar::SetPosition(std::int32_t position)
{
    if (QScrollBar* b = Bar(this)) {
        QSignalBlocker block(b);
        // Qt clamps to the current range, so call SetRange first: with 0 .. 100, position 150
        // becomes 100.
        b->setValue(position);
    }
}
std::int32_t PlatformScrollBar::GetPosition() const { return Bar(this) ? Bar(this)->value() : 0; }

// Popup menu.
struct PlatformPopupMenu::Impl {
    QMenu menu;
};
// Creates a QMenu, which is a widget, so the QApplication must exist already.
PlatformPopupMenu::PlatformPopupMenu() : FImpl(std::make_unique<Impl>()) {}
PlatformPopupMenu::~PlatformPopupMenu() = default;
void PlatformPopupMenu::AddItem(const std::string& utf8, std::function<void()> action)
{
    FImpl->menu.addAction(QString::fromStdString(utf8), std::move(action));
}
// Points at the QMenu itself; SetPopupMenu's handler casts it back to that type, so the two must
// change together.
void* PlatformPopupMenu::Native() const { return &FImpl->menu; }

}  // namespace platform
