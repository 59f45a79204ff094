/*
 * Keeps one measurement tool marked on two sets of controls, the window's buttons and the bound
 * pop-up items, and passes the user's actions on as events. Both sets lead to ToolClick, which
 * marks the tool, shows the window if needed and then fires OnTool; SetTool only marks, so a
 * pushed state does not come back as OnTool. Calibration text is filtered while it is typed and
 * parsed as a whole in btApplyClick before OnCalibrate carries it out.
 */
#include "ui/tools/TfmMeasurement.h"

#include <charconv>
#include <cstdio>

#include "display/canvas/TabFullScreenForm.h"
#include "ui/tools/ToolButtons.h"
#include "ui/viewer/UiTexts.h"

TfmMeasurement::TfmMeasurement()
{
    platform::SetControlName(*this, "fmMeasurement");
    PanelTop->SetBounds(0, 0, 250, 30);
    PanelTop->SetColor(kSilver);
    PanelBottom->SetBounds(0, 0, 250, 52);
    // One row of the button table. It holds the address of the owning member, so a single loop can
    // fill all the members, and the order of the rows is the order on screen.
    struct Spec {
        std::unique_ptr<platform::PlatformToolButton>* button;
        const char* name;
        const char* caption;
        std::int32_t group;
    };
    const Spec specs[] = {
        {&tbLine, "tbLine", "/", 1},        {&tbAngle, "tbAngle", "<", 1},          {&tbPixelsValue, "tbPixelsValue", "P", 1},
        {&tbEllipse, "tbEllipse", "O", 1},  {&sbMonohrom, "sbMonohrom", "M", 2}, {&sbColor, "sbColor", "C", 2},
        {&tbDelete, "tbDelete", "x", 0},    {&tbClearActive, "tbClearActive", "xa", 0},
        {&tbClearAll, "tbClearAll", "xx", 0}, {&sbCalibration, "sbCalibration", "cal", 3},
    };
    std::int32_t x = 2;
    for (const Spec& s : specs) {
        auto b = MakeToolButton(PanelTop.get(), s.name, x, 4, 23, 22, s.caption);
        b->SetGroup(s.group);
        *s.button = std::move(b);
        // A button is 23 wide, so a step of 24 leaves a gap of one. The tenth starts at 2 + 9 * 24
        // = 218 and ends at 241, inside the panel's 250.
        x += 24;
    }
    tbLine->SetDown(true);
    sbColor->SetDown(true);
    Label1 = std::make_unique<platform::PlatformLabel>(PanelBottom.get());
    Label1->SetFont("Arial", 8, false);
    Label1->SetLeft(4);
    Label1->SetTop(4);
    edCalibr = std::make_unique<platform::PlatformKeyEdit>(PanelBottom.get());
    platform::SetControlName(*edCalibr, "edCalibr");
    edCalibr->SetBounds(4, 24, 90, 22);
    cbCalibr = std::make_unique<platform::PlatformComboBox>(PanelBottom.get());
    platform::SetControlName(*cbCalibr, "cbCalibr");
    cbCalibr->SetBounds(98, 24, 70, 22);
    cbCalibr->SetItems({"cm", "mm", "pix"});
    btApply = MakeToolButton(PanelBottom.get(), "btApply", 172, 24, 23, 22, "ok");

    // Set-up: the distance tool, colour drawing.
    OnMonochrome.Clear();
    OnCalibrate.Clear();
    OnTool.Clear();
    OnDeleteLast.Clear();
    OnClearActive.Clear();
    OnClearAll.Clear();
    // Must name the same tool as the button pressed above; from here on SelectTool changes both
    // together.
    FActivationMode = kLine;
    MoveByDisplayArea();
    FCentreOnFirstShow = false;  // opens where it is placed (or where it was saved)
    SetTitle(ui::Tr("Measurement"));
    sbClose->SetHint(ui::Tr("Close_Measurement"));
    tbLine->SetHint(ui::Tr("Distance"));
    tbAngle->SetHint(ui::Tr("Angle"));
    tbPixelsValue->SetHint(ui::Tr("Pixels_Value"));
    tbEllipse->SetHint(ui::Tr("Ellipse"));
    sbMonohrom->SetHint(ui::Tr("Show_monochrome"));
    sbColor->SetHint(ui::Tr("Show_colored"));
    tbDelete->SetHint(ui::Tr("Delete_Last"));
    tbClearActive->SetHint(ui::Tr("Clear_Measurements_On_Active_Frame") + " (Ctrl + Delete)");
    tbClearAll->SetHint(ui::Tr("Clear_Measurements_On_All_Frames") + " (Shift + Delete)");
    sbCalibration->SetHint(ui::Tr("Calibration"));
    Label1->SetText(ui::Tr("Make_activate_a_line_with_a_known_distance"));
    edCalibr->SetHint(ui::Tr("Calibrated_line_length"));
    cbCalibr->SetHint(ui::Tr("Measurement"));
    btApply->SetHint(ui::Tr("Refresh_Calibrated_Values"));
    btApply->SetEnabled(false);
    Relayout();

    tbLine->OnClick = [this] { ToolClick(kLine); };
    tbAngle->OnClick = [this] { ToolClick(kAngle); };
    tbPixelsValue->OnClick = [this] { ToolClick(kPixelsValue); };
    tbEllipse->OnClick = [this] { ToolClick(kEllipse); };
    sbMonohrom->OnClick = [this] { OnMonochrome(true); };
    sbColor->OnClick = [this] { OnMonochrome(false); };
    tbDelete->OnClick = [this] { OnDeleteLast(); };
    tbClearActive->OnClick = [this] { OnClearActive(); };
    tbClearAll->OnClick = [this] { OnClearAll(); };
    // The button's own state decides whether the row opens or closes. The maximize and minimize
    // handlers therefore set this button too, or the next click would start from the wrong state.
    sbCalibration->OnClick = [this] { SetExpanded(sbCalibration->IsDown()); };
    sbMaximize->OnClick = [this] { sbMaximizeClick(); };
    sbMinimize->OnClick = [this] { sbMinimizeClick(); };
    edCalibr->OnKeyFilter = [this](char32_t c) { return platform::DigitsAndOnePoint(edCalibr->GetText(), c); };
    // This way in does not ask whether btApply is enabled, so btApplyClick has to test the text
    // itself.
    FLife.Bind(edCalibr->OnKeyUp, [this](std::int32_t key) {
        if (key == 13) btApplyClick();
    });
    FLife.Bind(edCalibr->OnChange, [this] { btApply->SetEnabled(!edCalibr->GetText().empty()); });
    btApply->OnClick = [this] { btApplyClick(); };
}

TfmMeasurement::~TfmMeasurement()
{
    FLife.End();
    // The menu items are not owned here and may outlive the window, while their handlers hold
    // this.
    for (platform::Lifetime& life : FItemLives) life.End();
}

// Null for a code that is no tool. SelectTool's loop uses the result untested for kLine to
// kEllipse, so each code in that range needs a case here.
platform::PlatformToolButton* TfmMeasurement::ButtonOf(std::int32_t code) const
{
    switch (code) {
    case kLine: return tbLine.get();
    case kAngle: return tbAngle.get();
    case kPixelsValue: return tbPixelsValue.get();
    case kEllipse: return tbEllipse.get();
    default: return nullptr;
    }
}

void TfmMeasurement::SelectTool(std::int32_t code)
{
    // Everything is released first, then one tool is marked. A code outside 3 to 6 is still stored
    // as the mode but leaves no button pressed and no item ticked.
    for (std::int32_t c = kLine; c <= kEllipse; ++c) ButtonOf(c)->SetDown(false);
    for (platform::PlatformMenuItem* item : FItems)
        if (item) item->SetChecked(false);
    FActivationMode = code;
    if (platform::PlatformToolButton* b = ButtonOf(code)) b->SetDown(true);
    // The range test guards the index: code 5 reads FItems[2], while code 0 would read FItems[-3].
    // A tool whose item is not bound yet is passed over.
    if (code >= kLine && code <= kEllipse && FItems[code - kLine]) FItems[code - kLine]->SetChecked(true);
}

void TfmMeasurement::ToolClick(std::int32_t code)
{
    // Marked before the window is shown, so it opens on the right tool; the listener hears last,
    // when both are done.
    SelectTool(code);
    if (!IsVisible()) Show();
    OnTool(code);
}

void TfmMeasurement::BindItem(std::int32_t code, platform::PlatformMenuItem* item)
{
    // The code must be one of the four tools, as the index is not checked. Null is allowed and
    // just unbinds the former item.
    FItems[code - kLine] = item;
    platform::Lifetime& life = FItemLives[code - kLine];
    life.Renew();
    if (item) life.Bind(item->OnClick, [this, code] { ToolClick(code); });
}

void TfmMeasurement::BindLineItem(platform::PlatformMenuItem* item)
{
    BindItem(kLine, item);
    // The constructor chose the distance tool before there was an item to tick, so the tick is
    // made up for here.
    if (item) item->SetChecked(true);
}
void TfmMeasurement::BindAngleItem(platform::PlatformMenuItem* item) { BindItem(kAngle, item); }
void TfmMeasurement::BindPixelsValueItem(platform::PlatformMenuItem* item) { BindItem(kPixelsValue, item); }
void TfmMeasurement::BindEllipseItem(platform::PlatformMenuItem* item) { BindItem(kEllipse, item); }

void TfmMeasurement::SetCalibrationVisible(bool visible)
{
    edCalibr->SetVisible(visible);
    cbCalibr->SetVisible(visible);
    btApply->SetVisible(visible);
    // The label stays visible both ways: it names the field when the controls are there, and
    // otherwise asks for a line to be made active.
    Label1->SetText(ui::Tr(visible ? "Length_of_line" : "Make_activate_a_line_with_a_known_distance"));
}

// The other button is not touched here; the two share group 2.
void TfmMeasurement::SetMonochrome(bool monochrome) { (monochrome ? sbMonohrom : sbColor)->SetDown(true); }

void TfmMeasurement::SetCalibrationLength(float length)
{
    // The 32-bit value widened, in general format with 15 significant
    // digits, always with "." as the decimal point.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, double(length), std::chars_format::general, 15);
    // to_chars writes no terminating zero, so the string is built from the range. 12.5 gives
    // "12.5", while 0.1 gives "0.100000001490116", because the float's nearest value is shown. A
    // failed conversion empties the field.
    edCalibr->SetText(ec == std::errc() ? std::string(buffer, end) : std::string());
    btApply->SetEnabled(!edCalibr->GetText().empty());
}

void TfmMeasurement::SetCalibrationUnit(const std::string& unit)
{
    const auto first = unit.find_first_not_of(" \t");
    // " mm" followed by a tab has first 1 and last 2, giving "mm". Blank text must be caught
    // before substr, which throws for a start past the end.
    cbCalibr->SetText(first == std::string::npos ? std::string()
                                                 : unit.substr(first, unit.find_last_not_of(" \t") - first + 1));
}

void TfmMeasurement::btApplyClick()
{
    const std::string text = edCalibr->GetText();
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number: "12.5" passes, while "." fails and "5 mm" stops at the
    // space. Anything else is dropped without an event. Like to_chars above, from_chars takes "."
    // as the decimal point in any locale.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return;
    OnCalibrate(float(value), cbCalibr->GetText());
}

void TfmMeasurement::sbMaximizeClick()
{
    sbCalibration->SetDown(true);
    SetExpanded(true);
}

void TfmMeasurement::sbMinimizeClick()
{
    sbCalibration->SetDown(false);
    SetExpanded(false);
}
