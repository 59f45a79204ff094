#include "platform/gui/PlatformWindowOrder.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// The shown stay-on-top windows, the one raised last at the end. An X server
// without a window manager keeps no rule for them: a window raised later
// would cover them.
std::vector<QPointer<QWidget>>& StayOnTopOrder()
{
    static std::vector<QPointer<QWidget>> order;
    return order;
}

// The boxes shown above everything, the one shown last at the end.
std::vector<QPointer<QWidget>>& Boxes()
{
    static std::vector<QPointer<QWidget>> boxes;
    return boxes;
}

bool OnScreen() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

void RaiseBoxes()
{
    for (const QPointer<QWidget>& box : Boxes())
        if (box && box->isVisible()) box->raise();
}

}  // namespace

void RaiseWindow(QWidget* w)
{
    if (!OnScreen()) return;
    w->raise();
    std::vector<QPointer<QWidget>>& order = StayOnTopOrder();
    order.erase(std::remove_if(order.begin(), order.end(), [w](const QPointer<QWidget>& p) { return !p || p == w; }),
                order.end());
    if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        order.push_back(w);
    } else {
        for (const QPointer<QWidget>& p : order)
            if (p->isVisible() && p->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) p->raise();
    }
    RaiseBoxes();
}

bool AnyBoxAbove()
{
    return std::any_of(Boxes().begin(), Boxes().end(), [](const QPointer<QWidget>& box) { return box; });
}

BoxAbove::BoxAbove(QWidget* box) : FBox(box)
{
    Boxes().emplace_back(box);
    if (!OnScreen()) return;
    box->raise();
    box->activateWindow();
}

BoxAbove::~BoxAbove()
{
    std::vector<QPointer<QWidget>>& boxes = Boxes();
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [this](const QPointer<QWidget>& p) { return !p || p == FBox; }),
                boxes.end());
}

}  // namespace platform
