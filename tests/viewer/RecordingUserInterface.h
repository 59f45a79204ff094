// A user interface for the viewer core's tests: every operation of the twelve
// interfaces is written to one log as a text line ("Navigator.SetPosition 3"),
// every event member can be fired by the test, the canvas interface makes
// real canvas managers and the magnifier's lens is a real image control.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dicom/files/TanDicomFileObjectInfo.h"
#include "platform/gui/PlatformControls.h"
#include "viewer/ui/TanOrvenixUserInterface.h"
#include "viewer/ui/TanOrvenixUserInterfaseComponent.h"

// Gives the viewer core a user interface made of small recorders that share one UiLog, so the
// order of calls across different interfaces can be checked. A call enters an override, Args turns
// its values into text and Log adds the interface's name in front. In the other direction the test
// fires the events inherited from the interfaces, directly or through Key. Create must come before
// the core asks for an interface, while the test can use the public members at once.
// RecordingUserInterfaceComponent owns the whole set and hands out a plain pointer to it.
class TabCanvasManagerProcess;

namespace viewertest {

// The lines written by the interfaces, in order.
class UiLog {
public:
    void Add(std::string line) { FLines.push_back(std::move(line)); }
    // Refers to the live list: later calls add to it, and Take or Clear empties it. Copy it to
    // compare two moments.
    const std::vector<std::string>& Lines() const { return FLines; }
    // The lines that begin with `prefix`.
    std::vector<std::string> With(std::string_view prefix) const;
    // Every line, then forgets them.
    std::vector<std::string> Take();
    // Drops the lines without returning them, for a test that wants to ignore what its setup
    // wrote.
    void Clear() { FLines.clear(); }

private:
    std::vector<std::string> FLines;
};

// Writes "Name.Op args" with the arguments separated by spaces (bools as 0/1).
class Recorder {
public:
    // Keeps a reference to the log, so the log must outlive the recorder. The name becomes the
    // part of the line before the dot.
    Recorder(UiLog& log, std::string name) : FLog(log), FName(std::move(name)) {}

protected:
    // Can be const although it adds a line, because the log is reached through a reference and is
    // not part of the recorder.
    void Log(std::string_view op, std::string_view args = {}) const;
    static std::string Args(std::int32_t a) { return std::to_string(a); }
    // A bool picks this overload by its exact type, though the text is the same as for the
    // integers 1 and 0.
    static std::string Args(bool a) { return a ? "1" : "0"; }
    static std::string Args(float a);
    // Text goes in as it is, without quotes, so a value with spaces looks like several arguments
    // in the line.
    static std::string Args(const std::string& a) { return a; }
    template <class A, class... R>
    static std::string Args(A a, R... r)
    {
        // Takes off the first value and calls itself with the rest until a single one is left for
        // the overloads above: Args(4, 16, 2, 2) gives "4 16 2 2".
        return Args(a) + " " + Args(r...);
    }

private:
    UiLog& FLog;
    std::string FName;
};

// Recorder is a private base here and in the classes below, so Log and Args serve the overrides
// but are not open to tests. The states set here are only logged; nothing can be read back.
class RecordingGeneral : public TanIGeneral, Recorder {
public:
    explicit RecordingGeneral(UiLog& log) : Recorder(log, "General") {}
    void SetLinkDown(bool down) override { Log("SetLinkDown", Args(down)); }
    void SetLinkEnabled(bool enabled) override { Log("SetLinkEnabled", Args(enabled)); }
    void SetMPRMode(bool on) override { Log("SetMPRMode", Args(on)); }
    void SetSynchronizeDown(bool down) override { Log("SetSynchronizeDown", Args(down)); }
    void SetSynchronizeEnabled(bool enabled) override { Log("SetSynchronizeEnabled", Args(enabled)); }
    void SetLocalizerEnabled(bool enabled) override { Log("SetLocalizerEnabled", Args(enabled)); }
    void SetAboutVisible(bool visible) override { Log("SetAboutVisible", Args(visible)); }
};

// Real canvas managers on a hidden owner panel, made by the Make operations.
class RecordingCanvas : public TanICanvas, Recorder {
public:
    explicit RecordingCanvas(UiLog& log);
    ~RecordingCanvas();
    // Null until the first Make for this number. A later Make destroys the manager, so a pointer
    // kept from before it must not be used again.
    TabCanvasManagerProcess* GetViewport1() override { return FViewports[0].get(); }
    TabCanvasManagerProcess* GetViewport2() override { return FViewports[1].get(); }
    TabCanvasManagerProcess* GetViewport3() override { return FViewports[2].get(); }
    TabCanvasManagerProcess* GetViewport4() override { return FViewports[3].get(); }
    TabCanvasManagerProcess* GetViewport(std::int32_t number) const;
    void SetLayout(std::int32_t type) override;
    // Answers the last value given to SetLayout, or 0 before the first call. The layout is stored
    // and logged only; the viewports keep their size.
    std::int32_t GetLayout() override { return FLayout; }
    void SetSlots(const std::string& slots) override;
    // Lets a test read the last slots text without searching the log for it.
    const std::string& GetSlots() const { return FSlots; }
    // The eight Make operations share one private method, which takes the viewport number and
    // whether it is an MPR one. Calling one again for the same number replaces the viewport, also
    // when the kind changes.
    void MakeUsualViewport1() override { Make(1, false); }
    void MakeUsualViewport2() override { Make(2, false); }
    void MakeUsualViewport3() override { Make(3, false); }
    void MakeUsualViewport4() override { Make(4, false); }
    void MakeMPRViewport1() override { Make(1, true); }
    void MakeMPRViewport2() override { Make(2, true); }
    void MakeMPRViewport3() override { Make(3, true); }
    void MakeMPRViewport4() override { Make(4, true); }
    platform::PlatformPanel* GetOwner() const { return FOwner.get(); }
    // The canvas count of ordinary viewports (the container's 30).
    static constexpr std::int32_t kCanvasCount = 30;

private:
    // Expects a number from 1 to 4 and does not check it; the callers above pass constants in that
    // range.
    void Make(std::int32_t number, bool mpr);
    // Declared before FViewports so that the panel is also destroyed after them, since members go
    // in reverse order.
    std::unique_ptr<platform::PlatformPanel> FOwner;
    // Viewport n is at index n - 1; an empty entry means it has not been made.
    std::array<std::unique_ptr<TabCanvasManagerProcess>, 4> FViewports;
    std::int32_t FLayout = 0;
    std::string FSlots;
};

class RecordingMatrix : public TanIMatrix, Recorder {
public:
    explicit RecordingMatrix(UiLog& log) : Recorder(log, "Matrix") {}
    void SetMatrix(std::int32_t count, std::int32_t maxTiles, std::int32_t rows, std::int32_t columns) override
    {
        // The order is that of the parameters: a count of 4, at most 16 tiles, 2 rows and 2
        // columns give "Matrix.SetMatrix 4 16 2 2".
        Log("SetMatrix", Args(count, maxTiles, rows, columns));
    }
};

// Keeps no position or count of its own, so firing a step event changes nothing here; what the
// core makes of it shows in the lines that follow.
class RecordingNavigator : public TanINavigator, Recorder {
public:
    explicit RecordingNavigator(UiLog& log) : Recorder(log, "Navigator") {}
    void SetFirstEnabled(bool enabled) override { Log("SetFirstEnabled", Args(enabled)); }
    void SetPreviousPageEnabled(bool enabled) override { Log("SetPreviousPageEnabled", Args(enabled)); }
    void SetPreviousEnabled(bool enabled) override { Log("SetPreviousEnabled", Args(enabled)); }
    void SetNextEnabled(bool enabled) override { Log("SetNextEnabled", Args(enabled)); }
    void SetNextPageEnabled(bool enabled) override { Log("SetNextPageEnabled", Args(enabled)); }
    void SetLastEnabled(bool enabled) override { Log("SetLastEnabled", Args(enabled)); }
    void SetPosition(std::int32_t index) override { Log("SetPosition", Args(index)); }
    void RefreshPosition() override { Log("RefreshPosition"); }
    void SetCount(std::int32_t n) override { Log("SetCount", Args(n)); }
};

class RecordingImageProcessing : public TanIImageProcessing, Recorder {
public:
    explicit RecordingImageProcessing(UiLog& log) : Recorder(log, "ImageProcessing") {}
    // A zoom of 1.5 is logged as "ImageProcessing.SetZoom 1.5" and 2.0 as "ImageProcessing.SetZoom
    // 2".
    void SetZoom(float zoom) override { Log("SetZoom", Args(zoom)); }
    void SetFixedZoom(std::int32_t mode) override { Log("SetFixedZoom", Args(mode)); }
    void SetInvertDown(bool down) override { Log("SetInvertDown", Args(down)); }
    void SetRotationEnabled(bool enabled) override { Log("SetRotationEnabled", Args(enabled)); }
    void SetLungCadDown(bool down) override { Log("SetLungCadDown", Args(down)); }
    void SetLungCadEnabled(bool enabled) override { Log("SetLungCadEnabled", Args(enabled)); }
};

class RecordingMeasurement : public TanIMeasurement, Recorder {
public:
    explicit RecordingMeasurement(UiLog& log) : Recorder(log, "Measurement") {}
    void SetTool(std::int32_t code) override { Log("SetTool", Args(code)); }
    void SetPixelsValueEnabled(bool enabled) override { Log("SetPixelsValueEnabled", Args(enabled)); }
    void SetCalibrationVisible(bool visible) override { Log("SetCalibrationVisible", Args(visible)); }
    void SetMonochrome(bool monochrome) override { Log("SetMonochrome", Args(monochrome)); }
    void SetCalibrationLength(float length) override { Log("SetCalibrationLength", Args(length)); }
    // An empty unit leaves no argument text, so the line is just "Measurement.SetCalibrationUnit"
    // with no space at its end.
    void SetCalibrationUnit(const std::string& unit) override { Log("SetCalibrationUnit", Args(unit)); }
    void SetDeleteLastEnabled(bool enabled) override { Log("SetDeleteLastEnabled", Args(enabled)); }
    void SetClearActiveEnabled(bool enabled) override { Log("SetClearActiveEnabled", Args(enabled)); }
    void SetClearAllEnabled(bool enabled) override { Log("SetClearAllEnabled", Args(enabled)); }
};

class RecordingWindowLevel : public TanIWindowLevel, Recorder {
public:
    explicit RecordingWindowLevel(UiLog& log) : Recorder(log, "WindowLevel") {}
    void SetWindow(std::int32_t width) override { Log("SetWindow", Args(width)); }
    void SetLevel(std::int32_t level) override { Log("SetLevel", Args(level)); }
    void SetEnabled(bool enabled) override { Log("SetEnabled", Args(enabled)); }
    void SetPresets(const std::string& modality, std::int32_t imagePresets) override
    {
        // "CT" and 3 give "CT 3". With an empty modality the separator stays, so two spaces stand
        // before the number in the line.
        Log("SetPresets", Args(modality, imagePresets));
    }
};

// The lens is a real image control on a hidden panel.
class RecordingMagnifier : public TanIMagnifier, Recorder {
public:
    explicit RecordingMagnifier(UiLog& log);
    ~RecordingMagnifier();
    void SetFactor(std::int32_t factor) override { Log("SetFactor", Args(factor)); }
    void SetSize(std::int32_t size) override { Log("SetSize", Args(size)); }
    void SetOptimization(bool on) override { Log("SetOptimization", Args(on)); }
    // The magnifier keeps ownership; the pointer is good only as long as this object lives.
    platform::PlatformImageView* GetLensImage() override { return FLens.get(); }

private:
    std::unique_ptr<platform::PlatformPanel> FOwner;
    // Made on FOwner and declared after it, so it is never left on a destroyed panel.
    std::unique_ptr<platform::PlatformImageView> FLens;
};

class RecordingLocalizer : public TanILocalizer, Recorder {
public:
    explicit RecordingLocalizer(UiLog& log) : Recorder(log, "Localizer") {}
    void SetVisible(bool visible) override { Log("SetVisible", Args(visible)); }
    void SetEnabled(bool enabled) override { Log("SetEnabled", Args(enabled)); }
    void SetPosition(std::int32_t position) override { Log("SetPosition", Args(position)); }
    void SetCount(std::int32_t count) override { Log("SetCount", Args(count)); }
    void SetLinesVisible(bool visible) override { Log("SetLinesVisible", Args(visible)); }
    void SetFirstLine(std::int32_t line) override { Log("SetFirstLine", Args(line)); }
    void SetLastLine(std::int32_t line) override { Log("SetLastLine", Args(line)); }
    void SetCurrentLine(std::int32_t line) override { Log("SetCurrentLine", Args(line)); }
    void SetSeries(std::int32_t series) override
    {
        // Stored as well as logged because GetSeries has to answer it; the other values set here
        // are found only in the log.
        FSeries = series;
        Log("SetSeries", Args(series));
    }
    std::int32_t GetSeries() override { return FSeries; }
    void Refresh() override { Log("Refresh"); }

private:
    // The answer of GetSeries until the first SetSeries.
    std::int32_t FSeries = 0;
};

class RecordingCinemator : public TanICinemator, Recorder {
public:
    explicit RecordingCinemator(UiLog& log) : Recorder(log, "Cinemator") {}
    void SetForward(bool forward) override { Log("SetForward", Args(forward)); }
    void SetLoop(bool loop) override { Log("SetLoop", Args(loop)); }
    void SetInterval(std::int32_t ms) override { Log("SetInterval", Args(ms)); }
    void SetEnabled(bool enabled) override { Log("SetEnabled", Args(enabled)); }
    void SetStopped(bool stopped) override { Log("SetStopped", Args(stopped)); }
};

// Besides the log it keeps what was last shown and counts some calls, so a test can check the
// table's content, which the log line leaves out.
class RecordingInfo : public TanIInfo, Recorder {
public:
    explicit RecordingInfo(UiLog& log) : Recorder(log, "Info") {}
    // The test decides the answer through the visible field; no call in this class changes it.
    bool IsVisible() override { return visible; }
    // Keeps each row as tag, name and value separated by tabs.
    void ShowFileInfo(QVN_dicom::TanDicomFileObjectInfo& table) override
    {
        // The cast picks the integer overload of Args whatever type GetRowCount returns. Only the
        // number of rows is logged.
        Log("ShowFileInfo", Args(std::int32_t(table.GetRowCount())));
        // Rows of an earlier table are dropped, so shown holds the last table only, and is empty
        // after a table without rows.
        shown.clear();
        for (int i = 0; i < table.GetRowCount(); ++i) {
            // The getters below read the current row, so it has to be selected first. The table is
            // left on its last row.
            table.SetRow(i);
            shown.push_back(table.GetTag() + '\t' + table.GetName() + '\t' + table.GetValue());
        }
    }
    void ShowImageNotLoaded() override
    {
        Log("ShowImageNotLoaded");
        // Counted as well as logged, so the total survives a Take or Clear of the log.
        ++notLoaded;
    }
    // Only counted, with no log line, and the rows kept in shown stay.
    void ClearRows() override { ++cleared; }
    int cleared = 0;
    bool visible = false;
    std::vector<std::string> shown;
    int notLoaded = 0;
};

// The algorithm containers are not looked at; the line tells only which of the three settings was
// asked for.
class RecordingMPRProcessing : public TsgIMPRProcessing, Recorder {
public:
    explicit RecordingMPRProcessing(UiLog& log) : Recorder(log, "MPRProcessing") {}
    void ShowTopSettings(TsgMPRSingleAlgorithmContainer&) override { Log("ShowTopSettings"); }
    void ShowFrontSettings(TsgMPRSingleAlgorithmContainer&) override { Log("ShowFrontSettings"); }
    void ShowSideSettings(TsgMPRSingleAlgorithmContainer&) override { Log("ShowSideSettings"); }
};

// The twelve interfaces behind one user interface. Before Create the getters
// answer null, as the windows' own implementation does.
class RecordingUserInterface : public TanOrvenixUserInterface {
public:
    RecordingUserInterface();
    ~RecordingUserInterface();

    // This getter and those below go through Ready, so the core gets null for an interface until
    // Create has run.
    TanIGeneral* GetGeneral() override { return Ready(general.get()); }
    TanICanvas* GetCanvas() override { return Ready(canvas.get()); }
    TanIMatrix* GetMatrix() override { return Ready(matrix.get()); }
    TanINavigator* GetStackNavigator() override { return Ready(navigator.get()); }
    TanIImageProcessing* GetImageProcessing() override { return Ready(imageProcessing.get()); }
    TanIMeasurement* GetMeasurement() override { return Ready(measurement.get()); }
    TanIWindowLevel* GetWindowLevel() override { return Ready(windowLevel.get()); }
    TanIMagnifier* GetMagnifier() override { return Ready(magnifier.get()); }
    TanILocalizer* GetLocalizer() override { return Ready(localizer.get()); }
    TanICinemator* GetCinemator() override { return Ready(cinemator.get()); }
    TanIInfo* GetInfo() override { return Ready(info.get()); }
    TsgIMPRProcessing* GetMPRProcessing() override { return Ready(mprProcessing.get()); }
    void Create() override;
    void Show() override;
    void Hide() override;

    // The keys as the user-interface manager turns them into navigator
    // events: "Home", "End", "PageUp", "PageDown", "Left", "Right".
    void Key(std::string_view key);

    bool IsCreated() const { return FCreated; }
    bool IsShown() const { return FShown; }

    // Declared before the interfaces because each keeps a reference to it: it is built first and
    // destroyed last.
    UiLog log;
    // The interfaces exist from construction on, so a test can set or fire their events here
    // without waiting for Create.
    std::unique_ptr<RecordingGeneral> general;
    std::unique_ptr<RecordingCanvas> canvas;
    std::unique_ptr<RecordingMatrix> matrix;
    std::unique_ptr<RecordingNavigator> navigator;
    std::unique_ptr<RecordingImageProcessing> imageProcessing;
    std::unique_ptr<RecordingMeasurement> measurement;
    std::unique_ptr<RecordingWindowLevel> windowLevel;
    std::unique_ptr<RecordingMagnifier> magnifier;
    std::unique_ptr<RecordingLocalizer> localizer;
    std::unique_ptr<RecordingCinemator> cinemator;
    std::unique_ptr<RecordingInfo> info;
    std::unique_ptr<RecordingMPRProcessing> mprProcessing;

private:
    template <class T>
    T* Ready(T* p) const
    {
        // Depends on Create alone: Show and Hide make no difference, and nothing turns the flag
        // back.
        return FCreated ? p : nullptr;
    }
    bool FCreated = false;
    bool FShown = false;
};

// The holder the viewer core keeps; `trace` (when given) gets "UI destroyed"
// when the holder goes.
class RecordingUserInterfaceComponent : public TanOrvenixUserInterfaseComponent {
public:
    explicit RecordingUserInterfaceComponent(std::vector<std::string>* trace = nullptr);
    ~RecordingUserInterfaceComponent() override;
    // The pointer leads into this holder, so it ends with it.
    TanOrvenixUserInterface* GetUserInterface() override { return &ui; }
    RecordingUserInterface ui;

private:
    // Not owned, and may be null, in which case nothing is written. Otherwise the vector must
    // outlive the holder, whose destructor writes to it.
    std::vector<std::string>* FTrace;
};

}  // namespace viewertest
