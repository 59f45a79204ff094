#include "widgets/TabInfoPanel.h"

#include <algorithm>

#include "records/patients/TabConvertCharSet.h"

using platform::PlatformBevel;
using platform::PlatformLabel;

TabInfoPanel::TabInfoPanel(platform::PlatformControl* owner) : FOwner(owner)
{
    FPanel = std::make_unique<platform::PlatformPanel>(owner);
    FPanel->SetBevels(PlatformBevel::None, PlatformBevel::Space, 1);
    FPanel->SetColor(kInfoBackground);
    FPanel->OnClick = [this] { Hide(); };
    FCloser = std::make_unique<TiaPanelCloser>(FPanel.get(), 2000);
    FPanel->BringToFront();
}

TabInfoPanel::~TabInfoPanel()
{
    FCloser.reset();
    FCaptions.clear();
    FValues.clear();
    FPanel.reset();
}

PlatformLabel* TabInfoPanel::CreateLineLabel(std::int32_t line)
{
    auto* label = new PlatformLabel(FPanel.get());
    label->SetBounds(10, line * 15 + 5, 1, 1);
    label->SetFont("Arial", 9, false);
    label->SetText("");
    label->OnClick = [this] { Hide(); };
    return label;
}

void TabInfoPanel::AddCaption(std::int32_t line, const std::string& text)
{
    PlatformLabel* label = CreateLineLabel(line);
    label->SetText(text);
    label->SetFontColor(0xFF0000);
    FCaptions.emplace_back(label);
}

void TabInfoPanel::AddValue(std::int32_t line)
{
    PlatformLabel* label = CreateLineLabel(line);
    label->SetFontColor(0x800000);
    label->SetFont("Arial", 9, true);
    FValues.emplace_back(label);
    FValueCharsets.push_back(TabConvertCharSet::kDefaultCharset);
}

void TabInfoPanel::Show()
{
    FPanel->BringToFront();
    FPanel->SetVisible(true);
    FCloser->StartWatch();
}

void TabInfoPanel::Layout()
{
    std::int32_t cw = 0;
    for (const auto& c : FCaptions) cw = std::max(cw, c->Width());
    const std::int32_t x = FMargin + cw + FGap;
    std::int32_t vw = 0;
    for (const auto& v : FValues) {
        v->SetLeft(x);
        vw = std::max(vw, v->Width());
    }
    const std::int32_t height = FValues.empty() ? 40 : FValues.back()->Top() + FValues.back()->Height() + 10;
    FPanel->SetHeight(height);
    FPanel->SetWidth(x + vw + FMargin);
}

void TabInfoPanel::SetCharset(const std::string& term)
{
    const std::int32_t charset = TabConvertCharSet().FontCharsetOf(term);
    for (std::int32_t& c : FValueCharsets) c = charset;
}

void TabInfoPanel::Hide()
{
    FCloser->Stop();
    FPanel->SetVisible(false);
}

void TabInfoPanel::PlaceNear(platform::PlatformControl* anchor)
{
    FPanel->BringToFront();
    FCloser->Arm(anchor);
}

void TabInfoPanel::MoveTo(std::int32_t top, std::int32_t left)
{
    FPanel->SetTop(top);
    FPanel->SetLeft(left);
    KeepInsideOwner();
}

void TabInfoPanel::KeepInsideOwner()
{
    if (!FOwner) return;
    if (FPanel->Top() + FPanel->Height() > FOwner->Height())
        FPanel->SetTop(FOwner->Height() - FPanel->Height() - 2);
    if (FPanel->Left() + FPanel->Width() > FOwner->Width())
        FPanel->SetLeft(FOwner->Width() - FPanel->Width() - 2);
}
