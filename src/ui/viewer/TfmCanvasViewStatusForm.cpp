/*
 * Stacks four tool buttons in one panel and sizes the window to fit them. Each button carries its
 * layout number as its tag, and a click closes the window first and then hands that number to
 * OnLayout. Showing the window starts the auto-close frame.
 */
#include "ui/viewer/TfmCanvasViewStatusForm.h"

#include "ui/viewer/UiTexts.h"

TfmCanvasViewStatusForm::TfmCanvasViewStatusForm(std::unique_ptr<platform::PlatformTimer> timer)
    : AutoCloseFrameFrame1(this, std::move(timer))
{
    platform::SetControlName(*this, "fmCanvasViewStatusForm");
    SetCaption(" ");
    SetStayOnTop(true);
    SetLeftToRight();
    pnlLocationPackages = std::make_unique<platform::PlatformPanel>(this);
    platform::SetControlName(*pnlLocationPackages, "pnlLocationPackages");
    pnlLocationPackages->SetColor(0xC0C0C0);
    struct Spec {
        std::unique_ptr<platform::PlatformToolButton>* button;
        const char* name;
        std::int32_t tag;
        std::string hint;
        const char* glyph;
    };
    // The tags match the layout types of TfmContainerCanvasManager::PlaceOf, where 7 is two by
    // two; types 3 to 6 and 8 have no button here.
    const Spec specs[] = {
        {&tbViewSingle, "tbViewSingle", 0, ui::Tr("Single_Screen"), "GLYPH_TB_VIEW_SINGLE"},
        {&tbViewHorizontal, "tbViewHorizontal", 1, ui::Tr("Dual_Screen_Horizontal"), "GLYPH_TB_VIEW_HORIZONTAL"},
        {&tbViewVertical, "tbViewVertical", 2, ui::Tr("Dual_Screen_Vertical"), "GLYPH_TB_VIEW_VERTICAL"},
        {&tbViewFour, "tbViewFour", 7, "Fourplex", "GLYPH_TB_VIEW_FOUR"}};
    std::int32_t top = 2;
    for (const Spec& s : specs) {
        auto b = std::make_unique<platform::PlatformToolButton>(pnlLocationPackages.get());
        platform::SetControlName(*b, s.name);
        b->SetTag(s.tag);
        b->SetHint(s.hint);
        b->SetGlyph(s.glyph);
        b->SetBounds(2, top, 31, 31);
        platform::PlatformToolButton* raw = b.get();
        b->OnClick = [this, raw] { tbViewButtonClick(raw); };
        *s.button = std::move(b);
        top += 31;
    }
    // Four buttons of 31 below a margin of 2 leave top at 126, so the window is 128 high.
    pnlLocationPackages->SetBounds(0, 0, 35, top + 2);
    SetWidth(35);
    SetHeight(top + 2);
    OnShow = [this] { AutoCloseFrameFrame1.Start(); };
}

TfmCanvasViewStatusForm::~TfmCanvasViewStatusForm()
{
    // Neither a showing nor a timer tick may reach members that are being destroyed.
    OnShow = nullptr;
    AutoCloseFrameFrame1.Timer().Stop();
}

void TfmCanvasViewStatusForm::tbViewButtonClick(platform::PlatformToolButton* button)
{
    const std::int32_t tag = button->GetTag();
    Close();
    OnLayout(tag);
}
