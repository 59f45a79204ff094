/*
 * Keeps a list of caller-owned panels in step with the tabs of a QTabWidget: a page has the same
 * index in FPages as its tab, because both are appended and removed together. FActive is the
 * program's view of the current page. Changes made by the program block the widget's signals and
 * set FActive directly; a user's click or UserSelect leaves them on, so currentChanged reaches
 * TabChanged, which runs the handlers and moves FActive between them.
 */
#include "platform/gui/PlatformPageControl.h"
#include "platform/gui/QtNamedFont.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

namespace platform {

namespace {
// The cast relies on the constructor having adopted a QTabWidget; a null native widget stays null,
// and callers test for it.
QTabWidget* Tabs(const PlatformControl& control) { return static_cast<QTabWidget*>(control.Native()); }
}  // namespace

PlatformPageControl::PlatformPageControl(PlatformControl* parent)
{
    auto* w = new QTabWidget(parent ? parent->Native() : nullptr);
    w->setTabPosition(QTabWidget::South);
    w->setFocusPolicy(Qt::NoFocus);
    QObject::connect(w, &QTabWidget::currentChanged, [this](int index) { TabChanged(index); });
    Adopt(w, parent);
}

PlatformPageControl::~PlatformPageControl()
{
    if (QTabWidget* w = Tabs(*this)) {
        QObject::disconnect(w, nullptr, nullptr, nullptr);
        // The pages are their owners'; they must not go with the tab widget.
        const QSignalBlocker block(w);
        for (PlatformPanel* page : FPages)
            if (QWidget* p = page->Native()) {
                // removeTab does not delete the page, but the page is still a descendant of the
                // tab widget until its parent is cleared.
                w->removeTab(w->indexOf(p));
                p->setParent(nullptr);
            }
    }
}

std::unique_ptr<PlatformPanel> PlatformPageControl::AddPage(const std::string& caption, const std::string& hint)
{
    auto page = std::make_unique<PlatformPanel>(this);
    page->SetBevels(PlatformBevel::None, PlatformBevel::None, 0);
    page->SetHint(hint);
    if (QTabWidget* w = Tabs(*this)) {
        // Qt makes the first tab current by itself and would report that as a change.
        const QSignalBlocker block(w);
        const int index = w->addTab(page->Native(), QString::fromStdString(caption));
        w->setTabToolTip(index, QString::fromStdString(hint));
        // The page's size before the tab widget lays it out: what the tabs leave.
        const int tabs = w->tabBar()->sizeHint().height();
        // Measured after addTab, so the new tab counts in the hint. A 300 x 200 control with a tab
        // height of 24 gives a page of 296 x 172; a control too small gives 0, never a negative
        // size.
        page->SetBounds(0, 0, std::max(w->width() - 4, 0), std::max(w->height() - tabs - 4, 0));
        w->setCurrentIndex(std::max(FActive, 0));
    }
    FPages.push_back(page.get());
    if (FActive < 0) FActive = 0;
    return page;
}

void PlatformPageControl::RemovePage(PlatformPanel* page)
{
    const std::int32_t index = IndexOf(page);
    if (index < 0) return;
    FPages.erase(FPages.begin() + index);
    if (QTabWidget* w = Tabs(*this)) {
        const QSignalBlocker block(w);
        w->removeTab(index);
        // Without a parent the page would be a window of its own, so it is also hidden.
        page->Native()->setParent(nullptr);
        page->Native()->hide();
        // Qt has already picked the next page and shifted the index: with the third of three pages
        // active, removing the first moves FActive from 2 to 1, still the same page.
        FActive = FPages.empty() ? -1 : std::int32_t(w->currentIndex());
    } else {
        FActive = FPages.empty() ? -1 : std::min<std::int32_t>(FActive, PageCount() - 1);
    }
}

PlatformPanel* PlatformPageControl::Page(std::int32_t index) const
{
    return index >= 0 && index < PageCount() ? FPages[std::size_t(index)] : nullptr;
}

std::int32_t PlatformPageControl::IndexOf(const PlatformPanel* page) const
{
    const auto it = std::find(FPages.begin(), FPages.end(), page);
    return it == FPages.end() ? -1 : std::int32_t(it - FPages.begin());
}

std::string PlatformPageControl::PageCaption(std::int32_t index) const
{
    const QTabWidget* w = Tabs(*this);
    return w && Page(index) ? w->tabText(index).toStdString() : std::string();
}

std::string PlatformPageControl::PageHint(std::int32_t index) const
{
    return Page(index) ? Page(index)->GetHint() : std::string();
}

std::int32_t PlatformPageControl::GetActivePageIndex() const { return FActive; }

void PlatformPageControl::SetActivePageIndex(std::int32_t index)
{
    if (!Page(index)) return;
    FActive = index;
    if (QTabWidget* w = Tabs(*this)) {
        // This silences only the tab widget's own signals; its tab bar still tells it to switch
        // the page shown.
        const QSignalBlocker block(w);
        w->setCurrentIndex(index);
    }
}

void PlatformPageControl::UserSelect(std::int32_t index)
{
    if (!Page(index) || !IsEnabled()) return;
    if (QTabWidget* w = Tabs(*this)) {
        if (w->currentIndex() != index) w->setCurrentIndex(index);  // through TabChanged
        return;
    }
    TabChanged(index);
}

void PlatformPageControl::TabChanged(std::int32_t index)
{
    // The index check also drops a repeated report for the page that is already active.
    if (index == FActive || !Page(index)) return;
    // The old page is still the active one while OnChanging runs.
    if (OnChanging) {
        // Qt has switched the visible tab by now; only FActive still names the old page, and the
        // handler has no way to refuse the change. The copy survives a handler that replaces
        // OnChanging.
        auto handler = OnChanging;
        handler();
    }
    FActive = index;
    if (OnChange) {
        auto handler = OnChange;
        handler();
    }
}

void PlatformPageControl::SetMultiLine(bool on)
{
    FMultiLine = on;
    if (QTabWidget* w = Tabs(*this)) {
        w->setUsesScrollButtons(!on);
        w->tabBar()->setExpanding(false);
    }
}

void PlatformPageControl::SetFont(const std::string& family, std::int32_t pointSize, bool bold)
{
    QTabWidget* w = Tabs(*this);
    if (!w) return;
    // Set on the tab bar alone, so the pages keep their own fonts.
    w->tabBar()->setFont(QtNamedFont(family, pointSize, bold));
}

std::string PlatformPageControl::GetFontFamily() const
{
    const QTabWidget* w = Tabs(*this);
    return w ? w->tabBar()->font().family().toStdString() : std::string();
}

void PlatformPageControl::SetEnabled(bool enabled)
{
    if (QWidget* w = Native()) w->setEnabled(enabled);
}

// Qt also answers false when a parent is disabled, so UserSelect is refused then too.
bool PlatformPageControl::IsEnabled() const { return Native() ? Native()->isEnabled() : false; }

}  // namespace platform
