/*
 * Builds a top-level Qt window, a label stretched over it and a progress bar inside the label,
 * then passes calls on to whichever widget they concern. The widgets exist from construction on,
 * so captions, geometry and bar values can be set before Show. Most getters read the widget back;
 * the bar's wanted visibility and the cursor shape are held in Impl instead, because Qt would not
 * give back exactly what was set.
 */
#include "platform/gui/PlatformLoadingWindow.h"

#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QWidget>

namespace platform {

// The window is a member and the other two widgets are its Qt descendants, so destroying the
// window deletes them; panel and bar are plain pointers that must not be deleted by hand.
struct PlatformLoadingWindow::Impl {
    QWidget window;
    QLabel* panel = nullptr;
    QProgressBar* bar = nullptr;
    // Kept apart from Qt's isVisible(), which is false for a child while its window is hidden.
    bool barVisible = true;
    PlatformCursorShape cursor = PlatformCursorShape::Arrow;
};

PlatformLoadingWindow::PlatformLoadingWindow(std::int32_t clientWidth, std::int32_t clientHeight,
                                             std::int32_t fontPixels)
    : FImpl(std::make_unique<Impl>())
{
    QWidget& w = FImpl->window;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    QPalette silver = w.palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    w.setPalette(silver);
    w.setAutoFillBackground(true);
    w.resize(clientWidth, clientHeight);

    FImpl->panel = new QLabel(&w);
    QLabel* panel = FImpl->panel;
    panel->setAlignment(Qt::AlignCenter);
    panel->setAutoFillBackground(true);
    QPalette colours = panel->palette();
    // A label paints with the Window and WindowText roles. Copying Base and Text into them gives
    // the panel the colours of an input field instead of the silver it would inherit from the
    // window.
    colours.setColor(QPalette::Window, colours.color(QPalette::Base));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Text));
    panel->setPalette(colours);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    // Qt accepts only a pixel size above zero, so 0 or -5 becomes 1.
    font.setPixelSize(fontPixels > 0 ? fontPixels : 1);
    panel->setFont(font);
    panel->setGeometry(0, 0, clientWidth, clientHeight);

    FImpl->bar = new QProgressBar(panel);
    FImpl->bar->setTextVisible(false);
}

PlatformLoadingWindow::~PlatformLoadingWindow() = default;

void PlatformLoadingWindow::SetGeometry(const PlatformRect& rect)
{
    FImpl->window.setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
    // Child coordinates start at the window's own corner: a window at 300, 200 of size 400 x 120
    // gets a panel at 0, 0 of 400 x 120. The bar keeps its place, so a caller that resizes the
    // window sets the bar's geometry again.
    FImpl->panel->setGeometry(0, 0, rect.Width, rect.Height);
}

PlatformRect PlatformLoadingWindow::Geometry() const
{
    QRect r = FImpl->window.geometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

std::int32_t PlatformLoadingWindow::PanelHeight() const { return FImpl->panel->height(); }

void PlatformLoadingWindow::SetCaption(const std::string& utf8) { FImpl->panel->setText(QString::fromStdString(utf8)); }

std::string PlatformLoadingWindow::Caption() const { return FImpl->panel->text().toStdString(); }

void PlatformLoadingWindow::SetTitle(const std::string& utf8)
{
    FImpl->window.setWindowTitle(QString::fromStdString(utf8));
}

std::string PlatformLoadingWindow::Title() const { return FImpl->window.windowTitle().toStdString(); }

std::string PlatformLoadingWindow::FontFamily() const { return FImpl->panel->font().family().toStdString(); }

std::int32_t PlatformLoadingWindow::FontPixels() const { return FImpl->panel->font().pixelSize(); }

void PlatformLoadingWindow::SetPanelCursor(PlatformCursorShape shape)
{
    FImpl->cursor = shape;
    // Any shape but Busy shows the arrow, yet PanelCursor still returns the shape that was asked
    // for.
    FImpl->panel->setCursor(shape == PlatformCursorShape::Busy ? Qt::WaitCursor : Qt::ArrowCursor);
}

PlatformCursorShape PlatformLoadingWindow::PanelCursor() const { return FImpl->cursor; }

void PlatformLoadingWindow::SetBarGeometry(const PlatformRect& rect)
{
    FImpl->bar->setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
}

PlatformRect PlatformLoadingWindow::BarGeometry() const
{
    QRect r = FImpl->bar->geometry();
    return {r.left(), r.top(), r.width(), r.height()};
}

void PlatformLoadingWindow::SetBarRange(std::int32_t minimum, std::int32_t maximum)
{
    // Qt resets the bar when its value lies outside the new range, so set the range before the
    // position.
    FImpl->bar->setRange(minimum, maximum);
}

std::int32_t PlatformLoadingWindow::BarMinimum() const { return FImpl->bar->minimum(); }
std::int32_t PlatformLoadingWindow::BarMaximum() const { return FImpl->bar->maximum(); }

void PlatformLoadingWindow::SetBarPosition(std::int32_t position)
{
    QProgressBar* bar = FImpl->bar;
    // Clamped here because QProgressBar ignores a value outside its range and would keep the old
    // one: with a range of 0 to 200, a position of 250 fills the bar at 200.
    bar->setValue(position < bar->minimum() ? bar->minimum() : position > bar->maximum() ? bar->maximum() : position);
}

std::int32_t PlatformLoadingWindow::BarPosition() const { return FImpl->bar->value(); }

void PlatformLoadingWindow::SetBarVisible(bool visible)
{
    FImpl->barVisible = visible;
    FImpl->bar->setVisible(visible);
}

bool PlatformLoadingWindow::IsBarVisible() const { return FImpl->barVisible; }

void PlatformLoadingWindow::Show()
{
    FImpl->window.show();
    // Applies the stored choice again, so a SetBarVisible call made while the window was hidden
    // holds now.
    FImpl->bar->setVisible(FImpl->barVisible);
}

void PlatformLoadingWindow::Hide() { FImpl->window.hide(); }

bool PlatformLoadingWindow::IsVisible() const { return FImpl->window.isVisible(); }

bool PlatformLoadingWindow::IsFrameless() const
{
    return FImpl->window.windowFlags().testFlag(Qt::FramelessWindowHint);
}

bool PlatformLoadingWindow::IsStayOnTop() const
{
    return FImpl->window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

}  // namespace platform
