/*
 * Builds the log lines, the real controls and the life cycle behind the recording interfaces. Log
 * puts name, operation and arguments together and hands the line to the shared UiLog, from which a
 * test reads with With or Take. The canvas and magnifier put real controls on panels without a
 * parent, and Make replaces a viewport and connects its close event. Key works in the other
 * direction and fires navigator events.
 */
#include "RecordingUserInterface.h"

#include <cstdio>

#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/mpr/TabCanvasManagerMPR.h"

namespace viewertest {

// Compares from the start of each line and copies the matches in order. A line shorter than the
// prefix cannot match, and an empty prefix matches every line.
std::vector<std::string> UiLog::With(std::string_view prefix) const
{
    std::vector<std::string> out;
    for (const std::string& line : FLines)
        if (std::string_view(line).substr(0, prefix.size()) == prefix) out.push_back(line);
    return out;
}

std::vector<std::string> UiLog::Take()
{
    std::vector<std::string> out;
    // The swap leaves FLines empty, so the next Take returns only lines written after this one.
    out.swap(FLines);
    return out;
}

void Recorder::Log(std::string_view op, std::string_view args) const
{
    std::string line = FName + "." + std::string(op);
    // Without arguments no space is added: "Navigator.RefreshPosition", but "Navigator.SetPosition
    // 3".
    if (!args.empty()) line += " " + std::string(args);
    FLog.Add(std::move(line));
}

std::string Recorder::Args(float a)
{
    char text[32];
    // %g drops trailing zeros and keeps six significant digits, so 2.0 gives "2" and 1.5 gives
    // "1.5".
    std::snprintf(text, sizeof text, "%g", double(a));
    return text;
}

RecordingCanvas::RecordingCanvas(UiLog& log) : Recorder(log, "Canvas")
{
    FOwner = std::make_unique<platform::PlatformPanel>(nullptr);
    FOwner->SetBounds(0, 0, 1600, 1200);
}

RecordingCanvas::~RecordingCanvas()
{
    // The viewports go first, while the panel they were made on still exists.
    for (auto& viewport : FViewports) viewport.reset();
}

TabCanvasManagerProcess* RecordingCanvas::GetViewport(std::int32_t number) const
{
    // Numbers start at 1, so viewport 4 is at index 3. Null also comes back for a viewport not
    // made yet.
    if (number < 1 || number > 4) return nullptr;
    return FViewports[std::size_t(number - 1)].get();
}

void RecordingCanvas::SetLayout(std::int32_t type)
{
    FLayout = type;
    Log("SetLayout", Args(type));
}

void RecordingCanvas::SetSlots(const std::string& slots)
{
    FSlots = slots;
    Log("SetSlots", Args(slots));
}

void RecordingCanvas::Make(std::int32_t number, bool mpr)
{
    auto& slot = FViewports[std::size_t(number - 1)];
    // Destroys the old manager before the new one is built; assignment alone would have both on
    // the panel for a moment.
    slot.reset();
    if (mpr)
        slot = std::make_unique<TabCanvasManagerMPR>(FOwner.get(), 4, number);
    else
        slot = std::make_unique<TabCanvasManagerUsual>(FOwner.get(), kCanvasCount, number);
    slot->SetWidth(800);
    slot->SetHeight(600);
    slot->OnClose = [this](std::int32_t n) {
        // Closing only hides the viewport, so GetViewport still finds it when OnViewportClose
        // runs.
        if (auto* viewport = GetViewport(n)) viewport->SetVisible(false);
        OnViewportClose(n);
    };
    Log(mpr ? "MakeMPRViewport" : "MakeUsualViewport", Args(number));
}

RecordingMagnifier::RecordingMagnifier(UiLog& log) : Recorder(log, "Magnifier")
{
    FOwner = std::make_unique<platform::PlatformPanel>(nullptr);
    FLens = std::make_unique<platform::PlatformImageView>(FOwner.get());
    FLens->SetBounds(0, 0, 200, 200);
    FLens->SetImageSize(200, 200);
}

RecordingMagnifier::~RecordingMagnifier()
{
    // The lens was made on the panel, so it goes first.
    FLens.reset();
    FOwner.reset();
}

RecordingUserInterface::RecordingUserInterface()
    : general(std::make_unique<RecordingGeneral>(log)),
      canvas(std::make_unique<RecordingCanvas>(log)),
      matrix(std::make_unique<RecordingMatrix>(log)),
      navigator(std::make_unique<RecordingNavigator>(log)),
      imageProcessing(std::make_unique<RecordingImageProcessing>(log)),
      measurement(std::make_unique<RecordingMeasurement>(log)),
      windowLevel(std::make_unique<RecordingWindowLevel>(log)),
      magnifier(std::make_unique<RecordingMagnifier>(log)),
      localizer(std::make_unique<RecordingLocalizer>(log)),
      cinemator(std::make_unique<RecordingCinemator>(log)),
      info(std::make_unique<RecordingInfo>(log)),
      mprProcessing(std::make_unique<RecordingMPRProcessing>(log))
{
}

RecordingUserInterface::~RecordingUserInterface() = default;

void RecordingUserInterface::Create()
{
    FCreated = true;
    log.Add("UI.Create");
}

void RecordingUserInterface::Show()
{
    FShown = true;
    log.Add("UI.Show");
}

void RecordingUserInterface::Hide()
{
    FShown = false;
    log.Add("UI.Hide");
}

void RecordingUserInterface::Key(std::string_view key)
{
    // Fires the event even before Create, and ignores an unknown key.
    if (key == "Home") navigator->OnFirst();
    else if (key == "End") navigator->OnLast();
    else if (key == "PageUp") navigator->OnPreviousPage();
    else if (key == "PageDown") navigator->OnNextPage();
    else if (key == "Left") navigator->OnStep(-1);
    else if (key == "Right") navigator->OnStep(1);
}

RecordingUserInterfaceComponent::RecordingUserInterfaceComponent(std::vector<std::string>* trace) : FTrace(trace) {}

RecordingUserInterfaceComponent::~RecordingUserInterfaceComponent()
{
    // Runs before the member ui is destroyed, so the line comes ahead of the interfaces' own end.
    if (FTrace) FTrace->push_back("UI destroyed");
}

}  // namespace viewertest
