/*
 * Edits one slab record through radio buttons and two number edits. SetRecord stores a borrowed
 * pointer and ShowRecord copies the record into the controls, which are then only a draft: nothing
 * chosen or typed reaches the record until ApplySpeedButtonClick copies it back. The restore and
 * defaults handlers both end up showing the record again. All three handlers set FChanged before
 * firing OnChanged, so the listener finds 1 after apply or defaults and 0 after restore. Without a
 * record they do nothing.
 */
#include "ui/tools/TfrmMPRAlgorithmInitializationFrame.h"

#include <charconv>

#include "display/mpr/TsgMPRSingleAlgorithmContainer.h"
#include "platform/gui/PlatformForm.h"
#include "ui/tools/ToolButtons.h"
#include "ui/viewer/UiTexts.h"

namespace {

// Accepts only text that is a decimal 32-bit integer from first to last character; empty text,
// overflow and trailing characters give false. The output may already be written when false comes
// back ("5x" stores 5), so use it only after true.
bool ParseInt(const std::string& text, std::int32_t& out)
{
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

TfrmMPRAlgorithmInitializationFrame::TfrmMPRAlgorithmInitializationFrame(platform::PlatformControl* parent)
    : platform::PlatformPanel(parent)
{
    SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    SetColor(0xC0C0C0);
    SetBounds(0, 0, 140, 150);
    // Each pair of radio buttons sits on a panel of its own: one choice each.
    PanelSlab = std::make_unique<platform::PlatformPanel>(this);
    PanelSlab->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    PanelSlab->SetBounds(2, 2, 136, 40);
    PanelMode = std::make_unique<platform::PlatformPanel>(this);
    PanelMode->SetBevels(platform::PlatformBevel::None, platform::PlatformBevel::None, 0);
    PanelMode->SetBounds(2, 42, 136, 40);
    // The frame's silver behind the buttons' black captions (a panel is black
    // until it is given a colour).
    PanelSlab->SetColor(0xC0C0C0);
    PanelMode->SetColor(0xC0C0C0);
    auto radio = [](platform::PlatformPanel* panel, const char* name, std::int32_t y) {
        auto r = std::make_unique<platform::PlatformRadioButton>(panel);
        platform::SetControlName(*r, name);
        r->SetBounds(2, y, 130, 18);
        return r;
    };
    UniformButton = radio(PanelSlab.get(), "UniformButton", 1);
    TriangleButton = radio(PanelSlab.get(), "TriangleButton", 20);
    AverageButton = radio(PanelMode.get(), "AverageButton", 1);
    MaximalButton = radio(PanelMode.get(), "MaximalButton", 20);
    // Together with the "1" in both edits this matches a default record, so the frame shows the
    // defaults until SetRecord is given one.
    UniformButton->SetChecked(true);
    AverageButton->SetChecked(true);
    auto label = [this](std::int32_t y) {
        auto l = std::make_unique<platform::PlatformLabel>(this);
        l->SetLeft(4);
        l->SetTop(y);
        return l;
    };
    LabelDepth = label(86);
    LabelStep = label(108);
    auto edit = [this](const char* name, std::int32_t y) {
        auto e = std::make_unique<platform::PlatformKeyEdit>(this);
        platform::SetControlName(*e, name);
        e->SetBounds(80, y, 40, 20);
        e->SetText("1");
        return e;
    };
    DepthEdit = edit("DepthEdit", 84);
    StepEdit = edit("StepEdit", 106);
    // The edit must exist before its up-down is associated with it, hence the order of the calls
    // below. Apply reads the edit's text and not this position. In the header the up-downs are
    // declared after the edits, so they are destroyed first.
    auto updown = [this](const char* name, platform::PlatformKeyEdit* ed, std::int32_t y) {
        auto u = std::make_unique<platform::PlatformUpDown>(this);
        platform::SetControlName(*u, name);
        u->SetBounds(120, y, 14, 20);
        u->SetRange(1, 1000);
        u->SetPosition(1);
        u->SetAssociate(ed);
        return u;
    };
    UpDown1 = updown("UpDown1", DepthEdit.get(), 84);
    UpDown2 = updown("UpDown2", StepEdit.get(), 106);
    auto button = [this](const char* name, std::int32_t x, const char* caption) {
        return MakeToolButton(this, name, x, 128, 23, 20, caption);
    };
    ApplySpeedButton = button("ApplySpeedButton", 4, "ok");
    BackSpeedButton = button("BackSpeedButton", 30, "<-");
    SetDefaultSpeedButton = button("SetDefaultSpeedButton", 56, "D");
    // Starts hidden; its click event switches the other inputs on and off through
    // MPRAlgorithmEnabledClick.
    MPRAlgorithmEnabled = std::make_unique<platform::PlatformCheckBox>(this);
    MPRAlgorithmEnabled->SetVisible(false);
    PanelNameLabel = label(130);
    PanelNameLabel->SetLeft(84);
    PanelNameLabel->SetVisible(false);

    UniformButton->SetCaption(ui::Tr("Uniform"));
    TriangleButton->SetCaption(ui::Tr("Faded"));
    AverageButton->SetCaption(ui::Tr("MPR_Average"));
    MaximalButton->SetCaption(ui::Tr("MIP"));
    LabelDepth->SetText(ui::Tr("Depth") + ":");
    LabelStep->SetText(ui::Tr("From_slice") + ":");
    ApplySpeedButton->SetHint(ui::Tr("Apply_changes"));
    BackSpeedButton->SetHint(ui::Tr("Restore_previous"));
    SetDefaultSpeedButton->SetHint(ui::Tr("Restore_Defaults"));
    OnChanged.Clear();

    ApplySpeedButton->OnClick = [this] { ApplySpeedButtonClick(); };
    BackSpeedButton->OnClick = [this] { BackSpeedButtonClick(); };
    SetDefaultSpeedButton->OnClick = [this] { SetDefaultSpeedButtonClick(); };
    // All four radio buttons and both edits send their keys to FKeyProcess, so Enter and Escape
    // work wherever the focus is among them.
    for (platform::PlatformRadioButton* r : {UniformButton.get(), TriangleButton.get(), AverageButton.get(),
                                             MaximalButton.get()})
        FLife.Bind(r->OnKeyUp, [this](std::int32_t key) { FKeyProcess(key); });
    for (platform::PlatformKeyEdit* e : {DepthEdit.get(), StepEdit.get()})
        FLife.Bind(e->OnKeyUp, [this](std::int32_t key) { FKeyProcess(key); });
    FLife.Bind(MPRAlgorithmEnabled->OnClick, [this] { MPRAlgorithmEnabledClick(); });
}

TfrmMPRAlgorithmInitializationFrame::~TfrmMPRAlgorithmInitializationFrame()
{
    // The bound handlers capture this, so they are dropped before the controls that could call
    // them are destroyed.
    FLife.End();
}

// The caller must keep the record alive while it is set, or pass null before destroying it,
// because later clicks write through this pointer. Passing null leaves the last values on screen,
// as ShowRecord then returns early.
void TfrmMPRAlgorithmInitializationFrame::SetRecord(TsgMPRSingleAlgorithmContainer* record)
{
    FRecord = record;
    ShowRecord();
}

std::string TfrmMPRAlgorithmInitializationFrame::SetName(const std::string& text)
{
    PanelNameLabel->SetText(text);
    return std::string();
}

// Any flag value other than 1 counts as the second choice: FUniform 0 checks TriangleButton, and
// FAverage 0 checks MaximalButton. Only the chosen button is checked, and its panel is relied on
// to clear the other one.
void TfrmMPRAlgorithmInitializationFrame::ShowRecord()
{
    if (!FRecord) return;
    (FRecord->FUniform == 1 ? UniformButton : TriangleButton)->SetChecked(true);
    (FRecord->FAverage == 1 ? AverageButton : MaximalButton)->SetChecked(true);
    DepthEdit->SetText(std::to_string(FRecord->FDepth));
    StepEdit->SetText(std::to_string(FRecord->FStep));
    // The positions follow the record too, so the arrows count on from the shown values and not
    // from where they stood before.
    UpDown1->SetPosition(FRecord->FDepth);
    UpDown2->SetPosition(FRecord->FStep);
}

void TfrmMPRAlgorithmInitializationFrame::ApplySpeedButtonClick()
{
    if (!FRecord) return;
    // Both numbers go into locals before any field is written, so a bad first slice cannot leave
    // the record half updated. With "12" and "x" the record keeps its old depth and OnChanged does
    // not fire.
    std::int32_t depth = 0;
    std::int32_t step = 0;
    // A depth or first slice that is not a whole number writes nothing.
    if (!ParseInt(DepthEdit->GetText(), depth) || !ParseInt(StepEdit->GetText(), step)) return;
    FRecord->FUniform = UniformButton->IsChecked() ? 1 : 0;
    FRecord->FAverage = AverageButton->IsChecked() ? 1 : 0;
    FRecord->FDepth = depth;
    FRecord->FStep = step;
    // Set before the event, so that a listener looking at the record finds the flag and the new
    // values together.
    FRecord->FChanged = 1;
    OnChanged();
}

void TfrmMPRAlgorithmInitializationFrame::BackSpeedButtonClick()
{
    if (!FRecord) return;
    // Drops the unapplied draft. The record holds the values of the last apply, so those come
    // back, not the ones from before it; only its flag changes.
    ShowRecord();
    FRecord->FChanged = 0;
    OnChanged();
}

void TfrmMPRAlgorithmInitializationFrame::SetDefaultSpeedButtonClick()
{
    if (!FRecord) return;
    *FRecord = TsgMPRSingleAlgorithmContainer();  // every field 1
    // The record was overwritten in place, so its owner's pointer still holds. The defaults count
    // at once, with no apply needed, and the controls have to be refreshed to match.
    ShowRecord();
    FRecord->FChanged = 1;
    OnChanged();
}

// Goes through the button handlers, so their rules hold here too: Enter with an unreadable number
// changes nothing, and Escape clears FChanged and fires OnChanged. Other keys are ignored.
void TfrmMPRAlgorithmInitializationFrame::FKeyProcess(std::int32_t key)
{
    if (key == 13) ApplySpeedButtonClick();
    else if (key == 27) BackSpeedButtonClick();
}

// Switches the inputs and the three buttons as one set. The check box itself is left out, or it
// could not be used to switch them on again. The record is not touched and OnChanged does not
// fire.
void TfrmMPRAlgorithmInitializationFrame::MPRAlgorithmEnabledClick()
{
    const bool on = MPRAlgorithmEnabled->IsChecked();
    for (platform::PlatformRadioButton* r : {UniformButton.get(), TriangleButton.get(), AverageButton.get(),
                                             MaximalButton.get()})
        r->SetEnabled(on);
    for (platform::PlatformToolButton* b : {ApplySpeedButton.get(), BackSpeedButton.get(), SetDefaultSpeedButton.get()})
        b->SetEnabled(on);
    DepthEdit->SetEnabled(on);
    StepEdit->SetEnabled(on);
    UpDown1->SetEnabled(on);
    UpDown2->SetEnabled(on);
}
