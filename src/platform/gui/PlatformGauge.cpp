/*
 * Shows progress on a QProgressBar whose colours come from a style sheet. The colour fields are
 * the source of that sheet, and any change to them goes through Restyle, which writes the whole
 * sheet anew. Range and position live in the bar alone.
 */
#include "platform/gui/PlatformGauge.h"
#include "platform/gui/QtNamedFont.h"

#include <QProgressBar>

#include <algorithm>

namespace platform {

namespace {
QProgressBar* Bar(const PlatformControl& control) { return static_cast<QProgressBar*>(control.Native()); }
// Turns 0x00BBGGRR into the "#rrggbb" of style sheets, each part padded to two digits: 0x800000
// becomes "#000080", a dark blue.
QString Css(std::uint32_t colour)
{
    return QStringLiteral("#%1%2%3")
        .arg(colour & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((colour >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}
}  // namespace

PlatformGauge::PlatformGauge(PlatformControl* parent)
{
    auto* w = new QProgressBar(parent ? parent->Native() : nullptr);
    w->setRange(0, 100);
    w->setValue(0);
    w->setAlignment(Qt::AlignCenter);
    w->setTextVisible(true);
    Adopt(w, parent);
    // Comes after Adopt, because Restyle finds the bar through Native().
    Restyle();
}

void PlatformGauge::SetColors(std::uint32_t fore, std::uint32_t back)
{
    FFore = fore;
    FBack = back;
    Restyle();
}

void PlatformGauge::SetFont(const std::string& family, std::int32_t pointSize, bool bold, std::uint32_t colour)
{
    QProgressBar* w = Bar(*this);
    if (!w) return;
    w->setFont(QtNamedFont(family, pointSize, bold));
    FFontColour = colour;
    Restyle();
}

void PlatformGauge::Restyle()
{
    if (QProgressBar* w = Bar(*this))
        w->setStyleSheet(QStringLiteral("QProgressBar { background: %1; color: %2; border: 1px solid gray; }"
                                        " QProgressBar::chunk { background: %3; }")
                             .arg(Css(FBack), Css(FFontColour), Css(FFore)));
}

void PlatformGauge::SetRange(std::int32_t minimum, std::int32_t maximum)
{
    // A maximum below the minimum is raised to it: (10, 5) becomes 10 to 10.
    if (QProgressBar* w = Bar(*this)) w->setRange(minimum, std::max(minimum, maximum));
}

void PlatformGauge::SetPosition(std::int32_t position)
{
    // QProgressBar ignores a value outside its range, so without the clamp 150 on 0 to 100 would
    // leave the old position instead of 100.
    if (QProgressBar* w = Bar(*this)) w->setValue(std::clamp(position, w->minimum(), w->maximum()));
}

std::int32_t PlatformGauge::GetPosition() const { return Bar(*this) ? Bar(*this)->value() : 0; }
std::int32_t PlatformGauge::GetMinimum() const { return Bar(*this) ? Bar(*this)->minimum() : 0; }
std::int32_t PlatformGauge::GetMaximum() const { return Bar(*this) ? Bar(*this)->maximum() : 0; }

}  // namespace platform
