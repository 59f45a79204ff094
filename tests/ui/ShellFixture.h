/*
 * Gives a test the viewer's windows in surroundings it controls and turns what they report into
 * text it can compare. SetUp fakes the screen and pointer and makes the display area; the test may
 * then call SetArea, calls Create, acts on the windows and reads the outcome with TakeLog. Create
 * builds the windows through Holder and lets Record attach handlers that each add one entry to
 * Log. The minimise and terminate overrides write to the same Log, so its order is the order of
 * events across them. FakeTimer stands apart and expires only through Fire.
 */
#pragma once
// The viewer's windows created on fixed screens, pointer and clock, with the
// events of the twelve interfaces recorded as text.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "display/canvas/TabFullScreenForm.h"
#include "platform/PlatformTimer.h"
#include "platform/gui/PlatformApplication.h"
#include "platform/gui/PlatformCursorPosition.h"
#include "platform/gui/PlatformDialogs.h"
#include "platform/gui/PlatformScreens.h"
#include "ui/tools/TfmInfo.h"
#include "ui/tools/TfmMPRAlgorithmForm.h"
#include "ui/tools/TfmMagnifier.h"
#include "ui/tools/TfmMeasurement.h"
#include "ui/tools/TfmNavigator.h"
#include "ui/tools/TfmRotation.h"
#include "ui/tools/TfmWindowLevel.h"
#include "ui/tools/TfmZoom.h"
#include "ui/viewer/TanOrvenixUserInterfaceManager.h"
#include "ui/viewer/TfmAbout.h"
#include "ui/viewer/TfmCanvasViewStatusForm.h"
#include "ui/viewer/TfmContainerCanvasManager.h"
#include "ui/viewer/TfmMatrixForm.h"
#include "ui/viewer/TfmToolsBasis.h"
#include "ui/viewer/TfmUserInterfaceShowForm.h"
#include "ui/viewer/ViewerWindows.h"

// A timer run by the test.
class FakeTimer : public platform::PlatformTimer {
public:
    // Only stored: no time passes here. ClockTimer::Advance reads it to work out how many expiries
    // a span of time holds.
    void SetInterval(int ms) override { FInterval = ms; }
    int Interval() const override { return FInterval; }
    void SetSingleShot(bool s) override { FSingle = s; }
    bool IsSingleShot() const override { return FSingle; }
    void SetHandler(Handler h) override { FHandler = std::move(h); }
    void Start() override { FActive = true; }
    void Stop() override { FActive = false; }
    bool IsActive() const override { return FActive; }
    // One expiry, when running.
    void Fire()
    {
        if (!FActive) return;
        // Cleared before the handler runs, so that a handler which calls Start again leaves the
        // timer running; clearing it afterwards would undo that restart. A repeating timer stays
        // active.
        if (FSingle) FActive = false;
        if (FHandler) FHandler();
    }

private:
    int FInterval = 0;
    bool FSingle = false;
    bool FActive = false;
    Handler FHandler;
};

// Sends a key press to a widget (the focused control receives it first).
inline void SendKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString())
{
    // sendEvent delivers before it returns, so the event can live on the stack and its effects can
    // be checked right after the call. No release follows, unlike PressKey.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(w, &press);
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::PlatformScreens::SetFakeMonitors(std::vector<platform::PlatformMonitor>{{0, 0, 1920, 1080}}, 0);
        platform::PlatformScreens::SetFakeDepth(32);
        platform::PlatformCursorPosition::SetFake(platform::PlatformScreenPoint{5, 5});
        // Both overrides capture this fixture, so TearDown has to remove them before the object
        // goes.
        platform::PlatformApplication::SetMinimizeOverride([this] { Log.push_back("minimised"); });
        platform::PlatformApplication::SetTerminateOverride(
            [this](std::int32_t code) { Log.push_back("terminated " + std::to_string(code)); });
        FArea = std::make_unique<TabFullScreenForm>();
        // A plain pointer to what FArea owns; TearDown clears it, as the next test makes another
        // area.
        FullScreenForm = FArea.get();
        // The process id keeps test programs running side by side apart, and the test's name
        // separates tests within one, as in "ui_tests_4711_Opens". A folder left under the same
        // name is emptied first.
        FDir = std::filesystem::temp_directory_path() /
               ("ui_tests_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
        PositionsPath = (FDir / "config" / "PositionForms.pfs").string();
    }
    void TearDown() override
    {
        // The windows go first, while the display area and the overrides still exist. Left to the
        // destructor, Holder would outlive FArea, because members are destroyed in reverse order
        // of declaration. UI dangles from here on.
        Holder.reset();
        FullScreenForm = nullptr;
        platform::PlatformApplication::SetMinimizeOverride(nullptr);
        platform::PlatformApplication::SetTerminateOverride(nullptr);
        // SetUp installs no responders; these two calls drop what a test may have set, so that it
        // does not reach the next one.
        platform::PlatformDialogs::SetSaveResponder(nullptr);
        platform::PlatformDialogs::SetMessageResponder(nullptr);
        platform::PlatformCursorPosition::SetFake(std::nullopt);
        platform::PlatformScreens::SetFakeDepth(std::nullopt);
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }

    // The display area (1000 x 737 from the left edge 0 unless given; its top
    // 0 unless given).
    void SetArea(std::int32_t left, std::int32_t width, std::int32_t height, std::int32_t top = 0)
    {
        // SetArea(0, 1000, 737) writes Left=0, Top=0, Width=1000 and Height=737; top comes last in
        // the parameters because it has a default.
        const std::string ini = "[Display]\nLeft=" + std::to_string(left) + "\nTop=" + std::to_string(top) +
                                "\nWidth=" + std::to_string(width) + "\nHeight=" + std::to_string(height) + "\n";
        const auto folder = FDir / "area";
        std::filesystem::create_directories(folder);
        FILE* f = std::fopen((folder / "QVNQRClient.ini").c_str(), "wb");
        std::fwrite(ini.data(), 1, ini.size(), f);
        // Closing flushes the text, which must be on disk before LoadFrom reads the folder.
        std::fclose(f);
        FArea->LoadFrom(folder.string());
    }

    // Creates the windows and records every event of the interfaces.
    void Create()
    {
        // A width of 0 is taken to mean that no area was set, so a test wanting its own calls
        // SetArea before Create.
        if (FArea->GetWidth() == 0) SetArea(0, 1000, 737);
        Holder = std::make_unique<TanOrvenixUserInterfaseHolder>(nullptr, PositionsPath);
        UI = Holder->GetManager();
        UI->Create();
        // Handlers are attached after UI->Create(), so they log nothing raised before this point.
        // A test that needs a handler of its own sets it after Create, or Record would replace it.
        Record();
    }

    void Record()
    {
        // These helpers build handlers for each signature. The name is captured by value because
        // the helper's parameter is gone when the handler runs.
        auto rec = [this](std::string name) { return [this, name] { Log.push_back(name); }; };
        // A flag is logged as 1 or 0: OnLink(true) gives "Link 1".
        auto recB = [this](std::string name) { return [this, name](bool b) { Log.push_back(name + (b ? " 1" : " 0")); }; };
        auto recI = [this](std::string name) {
            return [this, name](std::int32_t i) { Log.push_back(name + " " + std::to_string(i)); };
        };
        // Two numbers follow in argument order: OnMatrix(2, 3) gives "Matrix 2 3".
        auto recII = [this](std::string name) {
            return [this, name](std::int32_t a, std::int32_t b) {
                Log.push_back(name + " " + std::to_string(a) + " " + std::to_string(b));
            };
        };
        TanIGeneral& g = *UI->GetGeneral();
        g.OnSelectPatient = rec("SelectPatient");
        g.OnLayout = recI("Layout");
        g.OnLink = recB("Link");
        g.OnSynchronize = recB("Synchronize");
        g.OnReset = rec("Reset");
        g.OnSaveToClipboard = rec("SaveToClipboard");
        g.OnSaveToFile = [this](const std::string& p) { Log.push_back("SaveToFile " + p); };
        g.OnMinimize = rec("Minimize");
        g.OnLocalizer = rec("Localizer");
        UI->GetCanvas()->OnViewportClose = recI("ViewportClose");
        UI->GetMatrix()->OnMatrix = recII("Matrix");
        TanINavigator& n = *UI->GetStackNavigator();
        n.OnFirst = rec("First");
        n.OnPreviousPage = rec("PreviousPage");
        n.OnStep = recI("Step");
        n.OnNextPage = rec("NextPage");
        n.OnLast = rec("Last");
        TanIImageProcessing& ip = *UI->GetImageProcessing();
        ip.OnRotate180 = rec("Rotate180");
        ip.OnRotateMinus90 = rec("RotateMinus90");
        ip.OnRotatePlus90 = rec("RotatePlus90");
        ip.OnFlipHorizontal = rec("FlipHorizontal");
        ip.OnFlipVertical = rec("FlipVertical");
        ip.OnResetOrientation = rec("ResetOrientation");
        ip.OnInvert = recB("Invert");
        ip.OnLungCad = recB("LungCad");
        TanIMeasurement& m = *UI->GetMeasurement();
        m.OnDeleteLast = rec("DeleteLast");
        m.OnClearActive = rec("ClearActive");
        m.OnClearAll = rec("ClearAll");
    }

    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> out;
        // The swap leaves Log empty, so each call returns only the entries since the previous one
        // and a test can check step by step.
        out.swap(Log);
        return out;
    }

    std::vector<std::string> Log;
    std::unique_ptr<TanOrvenixUserInterfaseHolder> Holder;
    // Borrowed from Holder; null until Create.
    TanOrvenixUserInterfaceManager* UI = nullptr;
    std::string PositionsPath;
    std::filesystem::path FDir;
    std::unique_ptr<TabFullScreenForm> FArea;
};
