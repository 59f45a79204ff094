// A user interface for the adapter tests: every operation the viewer core
// calls is written to one log as "Interface.Operation(arguments)", and the
// events stay for the test to fire.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "viewer/ui/TanOrvenixUserInterface.h"

namespace viewertest {

// Stands in for the real windows and turns the calls made on its panels into text lines that a
// test can compare. Each panel is a nested struct that formats its calls through CallLog into one
// shared vector, so the order of calls across different panels is kept. A test hands the object to
// an adapter, acts, and then calls Take for the lines since the last look. The panels hold
// references into the object that contains them, so it must outlive its users and not be copied: a
// copy's panels would still write to the first one's log.
class AdapterRecordingUi;

// Writes one call to the log.
class CallLog {
public:
    explicit CallLog(std::vector<std::string>& log) : FLog(log) {}
    // Streams the arguments in order with commas between them and appends one finished line, so
    // SetMatrix(4, 16, 2, 2) gives "Matrix.SetMatrix(4,16,2,2)". Strings are not quoted, so a
    // comma inside one looks like a separator.
    template <class... A>
    void Write(const char* name, const A&... args)
    {
        // Default stream formatting decides the expected texts: true is written as 1 and false as
        // 0, a float of 1.0 as 1, and other floats with up to six significant digits.
        std::ostringstream s;
        s << name << '(';
        // Empty before the first argument and a comma after it. A call without arguments never
        // reads it, hence the attribute.
        [[maybe_unused]] const char* sep = "";
        ((s << sep << args, sep = ","), ...);
        s << ')';
        FLog.push_back(s.str());
    }

private:
    // Refers to the owner's vector and holds no lines itself, so short-lived writers and
    // long-lived panels can share one log.
    std::vector<std::string>& FLog;
};

class AdapterRecordingUi : public TanOrvenixUserInterface {
public:
    // Declared ahead of the panels, whose initialisers bind to it.
    std::vector<std::string> log;
    // The answer Info gives to IsVisible; a test sets it to false to play a hidden info window.
    bool infoVisible = true;
    // One entry for each ShowFileInfo call, with its full rows. Take does not clear it.
    std::vector<std::vector<std::string>> infoRows;

    // The calls logged since the last Take.
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // Swapping empties the log in place, so the panels' references to it stay valid.
        out.swap(log);
        return out;
    }

    struct WindowLevel : TanIWindowLevel {
        CallLog c;
        explicit WindowLevel(std::vector<std::string>& l) : c(l) {}
        void SetWindow(std::int32_t v) override { c.Write("WL.SetWindow", v); }
        void SetLevel(std::int32_t v) override { c.Write("WL.SetLevel", v); }
        void SetEnabled(bool b) override { c.Write("WL.SetEnabled", b); }
        void SetPresets(const std::string& m, std::int32_t n) override { c.Write("WL.SetPresets", m, n); }
    } windowLevel{log};
    struct Processing : TanIImageProcessing {
        CallLog c;
        explicit Processing(std::vector<std::string>& l) : c(l) {}
        void SetZoom(float z) override { c.Write("IP.SetZoom", z); }
        void SetFixedZoom(std::int32_t m) override { c.Write("IP.SetFixedZoom", m); }
        void SetInvertDown(bool b) override { c.Write("IP.SetInvertDown", b); }
        void SetRotationEnabled(bool b) override { c.Write("IP.SetRotationEnabled", b); }
        void SetLungCadDown(bool b) override { c.Write("IP.SetLungCadDown", b); }
        void SetLungCadEnabled(bool b) override { c.Write("IP.SetLungCadEnabled", b); }
    } processing{log};
    struct Measurement : TanIMeasurement {
        CallLog c;
        explicit Measurement(std::vector<std::string>& l) : c(l) {}
        void SetTool(std::int32_t v) override { c.Write("M.SetTool", v); }
        void SetPixelsValueEnabled(bool b) override { c.Write("M.SetPixelsValueEnabled", b); }
        void SetCalibrationVisible(bool b) override { c.Write("M.SetCalibrationVisible", b); }
        void SetMonochrome(bool b) override { c.Write("M.SetMonochrome", b); }
        void SetCalibrationLength(float v) override { c.Write("M.SetCalibrationLength", v); }
        void SetCalibrationUnit(const std::string& u) override { c.Write("M.SetCalibrationUnit", u); }
        void SetDeleteLastEnabled(bool b) override { c.Write("M.SetDeleteLastEnabled", b); }
        void SetClearActiveEnabled(bool b) override { c.Write("M.SetClearActiveEnabled", b); }
        void SetClearAllEnabled(bool b) override { c.Write("M.SetClearAllEnabled", b); }
    } measurement{log};
    struct Matrix : TanIMatrix {
        CallLog c;
        explicit Matrix(std::vector<std::string>& l) : c(l) {}
        void SetMatrix(std::int32_t n, std::int32_t max, std::int32_t r, std::int32_t col) override
        {
            c.Write("Matrix.SetMatrix", n, max, r, col);
        }
    } matrix{log};
    struct Cinemator : TanICinemator {
        CallLog c;
        explicit Cinemator(std::vector<std::string>& l) : c(l) {}
        void SetForward(bool b) override { c.Write("Cine.SetForward", b); }
        void SetLoop(bool b) override { c.Write("Cine.SetLoop", b); }
        void SetInterval(std::int32_t v) override { c.Write("Cine.SetInterval", v); }
        void SetEnabled(bool b) override { c.Write("Cine.SetEnabled", b); }
        void SetStopped(bool b) override { c.Write("Cine.SetStopped", b); }
    } cinemator{log};
    // Holds the whole user interface instead of a CallLog, because it also needs infoVisible and
    // infoRows.
    struct Info : TanIInfo {
        AdapterRecordingUi& ui;
        explicit Info(AdapterRecordingUi& u) : ui(u) {}
        bool IsVisible() override { return ui.infoVisible; }
        void ShowFileInfo(const std::vector<std::string>& rows) override
        {
            ui.infoRows.push_back(rows);
            // Only the number of rows goes to the log, so three rows give "Info.ShowFileInfo(3)";
            // their text is compared through infoRows.
            CallLog(ui.log).Write("Info.ShowFileInfo", rows.size());
        }
    } info{*this};
    // The settings container is left out of the line: "MPR.ShowTopSettings()" tells that the call
    // came, not what it carried.
    struct MPR : TsgIMPRProcessing {
        CallLog c;
        explicit MPR(std::vector<std::string>& l) : c(l) {}
        void ShowTopSettings(TsgMPRSingleAlgorithmContainer&) override { c.Write("MPR.ShowTopSettings"); }
        void ShowFrontSettings(TsgMPRSingleAlgorithmContainer&) override { c.Write("MPR.ShowFrontSettings"); }
        void ShowSideSettings(TsgMPRSingleAlgorithmContainer&) override { c.Write("MPR.ShowSideSettings"); }
    } mpr{log};

    // The general, canvas, stack navigator, magnifier and localizer panels are null, so code run
    // against this object must check for null before using them.
    TanIGeneral* GetGeneral() override { return nullptr; }
    TanICanvas* GetCanvas() override { return nullptr; }
    // Points at a member, so the caller must not delete it.
    TanIMatrix* GetMatrix() override { return &matrix; }
    TanINavigator* GetStackNavigator() override { return nullptr; }
    TanIImageProcessing* GetImageProcessing() override { return &processing; }
    TanIMeasurement* GetMeasurement() override { return &measurement; }
    TanIWindowLevel* GetWindowLevel() override { return &windowLevel; }
    TanIMagnifier* GetMagnifier() override { return nullptr; }
    TanILocalizer* GetLocalizer() override { return nullptr; }
    TanICinemator* GetCinemator() override { return &cinemator; }
    TanIInfo* GetInfo() override { return &info; }
    TsgIMPRProcessing* GetMPRProcessing() override { return &mpr; }
    // The panels exist from construction, so there is nothing to create, and these three calls
    // leave no line in the log.
    void Create() override {}
    void Show() override {}
    void Hide() override {}
};

}  // namespace viewertest
