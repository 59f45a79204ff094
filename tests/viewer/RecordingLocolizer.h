// A localizer for the viewer core's tests: writes its operations to a trace
// and lets the test raise its events; installed as LocolizerComponent while
// it lives.
#pragma once

#include <string>
#include <vector>

#include "viewer/localizer/TanOldLocolizerInterface.h"

namespace viewertest {

// Puts itself into LocolizerComponent on construction, so code that goes through that pointer
// reaches the test's object, and takes itself out on destruction. Commands become text lines in
// the vector the test passed, which must outlive this object, or in own when none was passed. The
// two queries, HasLocalizerImages and IsShown, write no line and answer from public fields the
// test may set beforehand.
class RecordingLocolizer : public TanOldLocolizerInterface {
public:
    explicit RecordingLocolizer(std::vector<std::string>* trace = nullptr) : FTrace(trace)
    {
        LocolizerComponent = this;
    }
    ~RecordingLocolizer()
    {
        // A later localizer may have installed itself meanwhile; clearing without this test would
        // uninstall that one.
        if (LocolizerComponent == this) LocolizerComponent = nullptr;
    }
    bool HasLocalizerImages() override { return hasImages; }
    void SetPackage(TnaDicomPackageBasis* p, bool reload) override
    {
        package = p;
        Add(std::string("Localizer.SetPackage ") + (p ? "package" : "none") + (reload ? " 1" : " 0"));
    }
    void SetMemoryManager(TnaMemoryManager*) override { Add("Localizer.SetMemoryManager"); }
    void Show() override
    {
        shown = true;
        Add("Localizer.Show");
    }
    void Close() override
    {
        shown = false;
        Add("Localizer.Close");
    }
    bool IsShown() override { return shown; }
    void ShowAgain() override
    {
        // Without images the call is still traced, but shown keeps its value.
        if (hasImages) shown = true;
        Add("Localizer.ShowAgain");
    }

    bool hasImages = false;
    bool shown = false;
    TnaDicomPackageBasis* package = nullptr;
    std::vector<std::string> own;

private:
    void Add(std::string line)
    {
        (FTrace ? *FTrace : own).push_back(std::move(line));
    }
    std::vector<std::string>* FTrace;
};

}  // namespace viewertest
