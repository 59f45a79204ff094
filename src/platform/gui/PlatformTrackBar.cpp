/*
 * Wraps a horizontal QSlider, which itself holds the range and position, so the getters read it
 * and give 0 without a widget. The slider's valueChanged signal leads to OnChange; SetRange and
 * SetPosition block it, while dragging and UserMove let it through.
 */
#include "platform/gui/PlatformTrackBar.h"

#include <QSignalBlocker>
#include <QSlider>

namespace platform {

PlatformTrackBar::PlatformTrackBar(PlatformControl* parent)
{
    auto* w = new QSlider(Qt::Horizontal, parent ? parent->Native() : nullptr);
    w->setTickPosition(QSlider::TicksBelow);
    w->setFocusPolicy(Qt::NoFocus);
    QObject::connect(w, &QSlider::valueChanged, [this](int value) {
        if (OnChange) {
            // Runs a copy, so the handler may replace or clear OnChange while it is running.
            auto handler = OnChange;
            handler(value);
        }
    });
    Adopt(w, parent);
}

PlatformTrackBar::~PlatformTrackBar()
{
    // The connected lambda holds a plain pointer to this object and must not run once it is gone.
    if (QWidget* w = Native()) QObject::disconnect(w, nullptr, nullptr, nullptr);
}

void PlatformTrackBar::SetRange(std::int32_t minimum, std::int32_t maximum)
{
    if (auto* w = static_cast<QSlider*>(Native())) {
        // Qt moves the position into the new range if needed, and this change stays silent too.
        const QSignalBlocker block(w);
        w->setRange(minimum, maximum);
    }
}
void PlatformTrackBar::SetPageSize(std::int32_t page)
{
    if (auto* w = static_cast<QSlider*>(Native())) w->setPageStep(page);
}
void PlatformTrackBar::SetTickFrequency(std::int32_t frequency)
{
    if (auto* w = static_cast<QSlider*>(Native())) w->setTickInterval(frequency);
}
void PlatformTrackBar::SetPosition(std::int32_t position)
{
    if (auto* w = static_cast<QSlider*>(Native())) {
        const QSignalBlocker block(w);
        w->setValue(position);
    }
}
std::int32_t PlatformTrackBar::GetPosition() const
{
    return Native() ? static_cast<QSlider*>(Native())->value() : 0;
}
std::int32_t PlatformTrackBar::GetMinimum() const
{
    return Native() ? static_cast<QSlider*>(Native())->minimum() : 0;
}
std::int32_t PlatformTrackBar::GetMaximum() const
{
    return Native() ? static_cast<QSlider*>(Native())->maximum() : 0;
}
void PlatformTrackBar::UserMove(std::int32_t position)
{
    // Moving to the current position emits no signal, so OnChange stays quiet.
    if (auto* w = static_cast<QSlider*>(Native())) w->setValue(position);
}

}  // namespace platform
