// A page control: one panel per page with a captioned tab, the tabs below the
// pages. Pages are panels the caller owns; it removes a page before it
// destroys it. Changing the page from the program fires nothing; the user's
// change fires OnChanging while the old page is still the active one, then
// OnChange once the new one is.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/PlatformControls.h"

namespace platform {

class PlatformPageControl : public PlatformControl {
public:
    explicit PlatformPageControl(PlatformControl* parent);
    ~PlatformPageControl() override;

    // A new page at the end with its tab caption and hint (the hint is also
    // the page's own hint), sized to the area the tabs leave. The active
    // page stays.
    std::unique_ptr<PlatformPanel> AddPage(const std::string& caption, const std::string& hint);
    // Takes the page and its tab away (nothing for a page not held). When it
    // was the active page, the page that takes its place becomes active
    // without firing anything.
    void RemovePage(PlatformPanel* page);

    std::int32_t PageCount() const { return std::int32_t(FPages.size()); }
    // The page at the index; null outside the range.
    PlatformPanel* Page(std::int32_t index) const;
    std::int32_t IndexOf(const PlatformPanel* page) const;
    std::string PageCaption(std::int32_t index) const;
    std::string PageHint(std::int32_t index) const;

    // -1 while there is no page.
    std::int32_t GetActivePageIndex() const;
    PlatformPanel* GetActivePage() const { return Page(GetActivePageIndex()); }
    void SetActivePageIndex(std::int32_t index);
    void SetActivePage(const PlatformPanel* page) { SetActivePageIndex(IndexOf(page)); }
    // The user's choice of a page, as a click on its tab.
    void UserSelect(std::int32_t index);

    // Several rows of tabs when they do not fit one (where the platform has
    // them; otherwise the tabs scroll).
    void SetMultiLine(bool on);
    bool IsMultiLine() const { return FMultiLine; }
    void SetFont(const std::string& family, std::int32_t pointSize, bool bold);
    std::string GetFontFamily() const;
    void SetEnabled(bool enabled);
    bool IsEnabled() const;

    std::function<void()> OnChanging;
    std::function<void()> OnChange;

private:
    void TabChanged(std::int32_t index);
    std::vector<PlatformPanel*> FPages;
    std::int32_t FActive = -1;
    bool FQuiet = false;
    bool FMultiLine = false;
};

}  // namespace platform
