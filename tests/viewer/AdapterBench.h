// A loaded series with a canvas manager of four tiles and the recording
// user interface, for the tool adapters' tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingUserInterface.h"
#include "ViewerFixture.h"
#include "display/canvas/TabCanvasManagerProcess.h"
#include "display/overlays/TnaMeasurement.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaWindowLevel.h"
#include "viewer/adapters/TiaToolsInterface.h"

namespace viewertest {

// A series of `count` volume slices (or the named files) in slot 1, with a
// canvas manager of four tiles and the recording windows.
struct Bench {
    Road road;
    TnaRecordList records;
    TnaDicomPackageBasis* package = nullptr;
    std::unique_ptr<platform::PlatformPanel> owner = std::make_unique<platform::PlatformPanel>(nullptr);
    std::unique_ptr<TabCanvasManagerUsual> canvases;
    RecordingUserInterface ui;
    std::vector<bool> changed;
    int before = 0;

    explicit Bench(std::int32_t count = 4, std::vector<std::string> names = {}, const std::string& modality = "MR")
    {
        if (names.empty()) {
            names = viewertest::VolumeNames();
            names.resize(std::size_t(count));
        }
        auto node = viewertest::MakeSeries(viewertest::DataFolder(), names, modality, records);
        EXPECT_EQ(road.packages->LoadPackage(std::move(node), records, 1, false), "");
        road.Settle();
        package = road.packages->GetPackage(1);
        canvases = std::make_unique<TabCanvasManagerUsual>(owner.get(), 4, 1);
        ui.Create();
        ui.log.Clear();
    }
    void Wire(TiaToolsInterface& adapter)
    {
        adapter.SetUserInterface(&ui);
        adapter.SetCanvasManager(canvases.get());
        adapter.OnChanged = [this](bool all) { changed.push_back(all); };
        adapter.OnBeforeChange = [this] { ++before; };
    }
    void Forget()
    {
        changed.clear();
        before = 0;
        ui.log.Take();
    }
    TnaDicomProcessingBasis* View(std::int32_t i) const { return package->GetObject(i)->GetShowPort()->GetDicomProcessing(); }
    TnaWindowLevel* WindowLevel(std::int32_t i) const { return package->GetObject(i)->GetShowPort()->GetWindowLevel(); }
    TnaMeasurement* Measurement(std::int32_t i) const
    {
        return package->GetObject(i)->GetShowPort()->GetMeasurement();
    }
};

}  // namespace viewertest
