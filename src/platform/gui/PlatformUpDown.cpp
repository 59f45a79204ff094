/*
 * Builds a pair of arrow buttons and a bounded counter on top of them. A click on a Qt button goes
 * through ClickUp or ClickDown to the stored handler, and the up-down fills both handlers with its
 * own Step. Step reads the bound entry, moves the position by one and writes the result back.
 */
#include "platform/gui/PlatformUpDown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/gui/PlatformKeyEdit.h"

namespace platform {

PlatformSpinButton::PlatformSpinButton(PlatformControl* parent)
{
    auto* w = new QWidget(parent ? parent->Native() : nullptr);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(w);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName("up");
    auto* down = new QToolButton(w);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName("down");
    for (QToolButton* b : {up, down}) {
        // Without focus of their own, the arrows leave the keyboard in the entry while they are
        // clicked.
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
    QObject::connect(up, &QToolButton::clicked, [this] { ClickUp(); });
    QObject::connect(down, &QToolButton::clicked, [this] { ClickDown(); });
    Adopt(w, parent);
}

PlatformSpinButton::~PlatformSpinButton()
{
    // The connected lambdas hold `this`, so they are cut here in case the buttons live longer than
    // this object.
    if (QWidget* w = Native())
        for (QToolButton* b : w->findChildren<QToolButton*>()) QObject::disconnect(b, nullptr, nullptr, nullptr);
}

void PlatformSpinButton::ClickUp()
{
    if (Native() && !Native()->isEnabled()) return;
    if (OnUpClick) {
        // The copy keeps the running handler alive if it assigns OnUpClick anew.
        auto handler = OnUpClick;
        handler();
    }
}

void PlatformSpinButton::ClickDown()
{
    if (Native() && !Native()->isEnabled()) return;
    if (OnDownClick) {
        auto handler = OnDownClick;
        handler();
    }
}

PlatformUpDown::PlatformUpDown(PlatformControl* parent) : PlatformSpinButton(parent)
{
    OnUpClick = [this] { Step(1); };
    OnDownClick = [this] { Step(-1); };
}

void PlatformUpDown::SetRange(std::int32_t minimum, std::int32_t maximum)
{
    FMinimum = minimum;
    // std::clamp needs minimum <= maximum, so SetRange(5, 3) gives the range 5 to 5.
    FMaximum = std::max(minimum, maximum);
    FPosition = std::clamp(FPosition, FMinimum, FMaximum);
}

void PlatformUpDown::SetPosition(std::int32_t position) { FPosition = std::clamp(position, FMinimum, FMaximum); }

void PlatformUpDown::SetEnabled(bool enabled)
{
    if (QWidget* w = Native()) w->setEnabled(enabled);
}

void PlatformUpDown::Step(std::int32_t delta)
{
    // The entry may hold a typed value: the step starts from it, brought
    // into the range.
    if (FAssociate) {
        const std::string text = FAssociate->GetText();
        char* end = nullptr;
        const long typed = std::strtol(text.c_str(), &end, 10);
        // Only text that is a number to its end counts: "42" steps up to 43, while "12a" leaves
        // the stored position as the start.
        if (!text.empty() && end && *end == '\0')
            FPosition = std::int32_t(std::clamp<long>(typed, FMinimum, FMaximum));
    }
    const std::int32_t next = std::clamp(FPosition + delta, FMinimum, FMaximum);
    FPosition = next;
    if (FAssociate) FAssociate->SetText(std::to_string(next));
}

}  // namespace platform
