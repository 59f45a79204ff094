/*
 * Turns arrow clicks, the size choice and the tick into three events, and takes values back
 * through the setters. The factor lives in FFactor, with the label as its picture, while size and
 * tick are read from their controls. The arrow handlers store the new factor first and fire
 * OnFactor afterwards, so a listener that asks GetFactor gets the new value.
 */
#include "ui/tools/TfmMagnifier.h"

#include <string>

#include "display/canvas/TabFullScreenForm.h"
#include "ui/viewer/UiTexts.h"

TfmMagnifier::TfmMagnifier()
{
    platform::SetControlName(*this, "fmMagnifier");
    PanelTop->SetBounds(0, 0, 150, 34);
    PanelTop->SetColor(kSilver);
    PanelBottom->SetBounds(0, 0, 150, 96);
    lbMagnifier = std::make_unique<platform::PlatformLabel>(PanelTop.get());
    lbMagnifier->SetFont("Arial", 12, true);
    lbMagnifier->SetAutoSize(false);
    lbMagnifier->SetAlignment(platform::PlatformAlign::Right);
    lbMagnifier->SetBounds(20, 6, 40, 22);
    Label1 = std::make_unique<platform::PlatformLabel>(PanelTop.get());
    Label1->SetText("x");
    Label1->SetLeft(64);
    Label1->SetTop(12);
    dbMagnifier = std::make_unique<platform::PlatformSpinButton>(PanelTop.get());
    platform::SetControlName(*dbMagnifier, "dbMagnifier");
    dbMagnifier->SetBounds(80, 3, 18, 28);
    chbOptimization = std::make_unique<platform::PlatformCheckBox>(PanelBottom.get());
    platform::SetControlName(*chbOptimization, "chbOptimization");
    chbOptimization->SetBounds(6, 2, 140, 18);
    chbOptimization->SetChecked(true);
    rgSize = std::make_unique<platform::PlatformRadioGroup>(PanelBottom.get());
    platform::SetControlName(*rgSize, "rgSize");
    rgSize->SetBounds(6, 20, 138, 72);
    rgSize->SetItems({" - 100 x 100", " - 150 x 150", " - 200 x 200"});
    rgSize->SetItemIndex(0);

    // Set-up.
    lbMagnifier->SetText("");
    FActivationMode = 2;
    OnFactor.Clear();
    OnSize.Clear();
    OnOptimization.Clear();
    MoveByDisplayArea();
    FCentreOnFirstShow = false;  // opens where it is placed (or where it was saved)
    const std::string caption = ui::Tr("Magnifier");
    SetTitle("  " + caption);
    SetCaption(caption);
    chbOptimization->SetCaption(ui::Tr("Optimization"));
    chbOptimization->SetHint(ui::Tr("Auto_leveling"));
    rgSize->SetCaption(" " + ui::Tr("Size") + " ");
    Relayout();

    dbMagnifier->OnUpClick = [this] { dbMagnifierUpClick(); };
    dbMagnifier->OnDownClick = [this] { dbMagnifierDownClick(); };
    // Bound after the first item and the tick are set, so building the window announces neither.
    FLife.Bind(rgSize->OnClick, [this] { rgSizeClick(); });
    FLife.Bind(chbOptimization->OnClick, [this] { OnOptimization(chbOptimization->IsChecked()); });
}

TfmMagnifier::~TfmMagnifier()
{
    FLife.End();
}

void TfmMagnifier::SetFactor(std::int32_t factor)
{
    // Not clamped: the limits sit in the arrow handlers. Given 5, the up arrow does nothing and
    // the down arrow leads to 4.
    FFactor = factor;
    lbMagnifier->SetText(std::to_string(factor));
}

void TfmMagnifier::SetSize(std::int32_t pixels)
{
    // 149 gives item 0, 199 item 1 and 200 item 2. The event carries the item's own size, so a
    // request for 180 is announced as 150.
    const std::int32_t item = pixels < 150 ? 0 : pixels >= 200 ? 2 : 1;
    // An unchanged item ends here, which also stops a listener that pushes the same size back from
    // going round in a loop.
    if (rgSize->GetItemIndex() == item) return;
    rgSize->SetItemIndex(item);
    rgSizeClick();
}

void TfmMagnifier::SetOptimization(bool on) { chbOptimization->SetChecked(on); }

void TfmMagnifier::dbMagnifierUpClick()
{
    if (FFactor >= 3) return;
    SetFactor(FFactor + 1);
    OnFactor(FFactor);
}

void TfmMagnifier::dbMagnifierDownClick()
{
    // This also holds the starting 0, for which the label is empty; the up arrow takes it to 1.
    if (FFactor <= 1) return;
    SetFactor(FFactor - 1);
    OnFactor(FFactor);
}

void TfmMagnifier::rgSizeClick()
{
    static constexpr std::int32_t kSizes[] = {100, 150, 200};
    const std::int32_t item = rgSize->GetItemIndex();
    // An index outside the three items, such as -1, fires nothing and never reaches the array.
    if (item >= 0 && item < 3) OnSize(kSizes[item]);
}

void TfmMagnifier::FormShow()
{
    TfmToolsBasis::FormShow();
    SetExpanded(true);
}
