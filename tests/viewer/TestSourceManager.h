// The patient-list sources for the viewer manager's tests: reads are answered
// by a TestSource on its turns; the patient-list calls are written to a
// trace; View drives a send-to-view of files as the patient list does (the
// before-send event now, the send itself on a later loop turn).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "TestSource.h"
#include "ViewerFixture.h"
#include "viewer/main/TiaSourceDicomFileManager.h"

namespace viewertest {

class TestSourceManager : public TiaSourceDicomFileManager {
public:
    explicit TestSourceManager(std::vector<std::string>* trace) : FTrace(trace)
    {
        source.OnFileRangeResult = [this](std::uint32_t id, std::unique_ptr<TanBufferObject> buffer,
                                          std::uint8_t flag) {
            if (OnFileRangeResult) OnFileRangeResult(id, std::move(buffer), flag);
        };
        source.OnHeaderInfoResult = [this](std::uint32_t id, std::unique_ptr<QVN_dicom::TanDicomFileObjectInfo> rows) {
            if (OnHeaderInfoResult) OnHeaderInfoResult(id, std::move(rows));
        };
    }
    ~TestSourceManager() override { Add("Sources destroyed"); }
    void ReadFileRange(std::uint32_t id, const std::string& path, const TanBufferObject* route, std::int64_t offset,
                       std::int64_t size, std::uint8_t f1, std::uint8_t f2) override
    {
        source.ReadFileRange(id, path, route, offset, size, f1, f2);
    }
    void ReadHeaderInfo(std::uint32_t id, const std::string& path, const TanBufferObject* route) override
    {
        source.ReadHeaderInfo(id, path, route);
    }
    std::string Initialization(const std::string& mode) override
    {
        Add("Sources.Initialization " + mode);
        return std::string();
    }
    void DefaultLoading() override { Add("Sources.DefaultLoading"); }
    void ShowPatientList() override
    {
        listShown = true;
        Add("Sources.ShowPatientList");
    }
    void HidePatientList() override
    {
        listShown = false;
        Add("Sources.HidePatientList");
    }
    void SetParametersForButtons(const std::string& state) override
    {
        buttons = state;
        Add("Sources.SetParametersForButtons " + state);
    }

    // Sends the named files of `folder` as one series to page viewport
    // `viewport`; the text the viewer answered.
    std::string View(const std::string& folder, const std::vector<std::string>& names, const std::string& modality,
                     std::int32_t viewport, bool mpr = false)
    {
        if (OnBeforeSendToView) OnBeforeSendToView();
        const int send = ++FBegun;
        TnaRecordList records;
        auto node = MakeSeries(folder, names, modality, records);
        return Answered(send, OnSendToView ? OnSendToView(std::move(node), records, viewport, mpr)
                                           : std::string("unbound"));
    }

    // A send begun as the patient list begins one (the before-send event
    // now, its preparation still running); its number.
    int Begin()
    {
        if (OnBeforeSendToView) OnBeforeSendToView();
        return ++FBegun;
    }
    // The preparation of send `send` ends with the named files.
    std::string Prepared(int send, const std::string& folder, const std::vector<std::string>& names,
                         const std::string& modality, std::int32_t viewport)
    {
        TnaRecordList records;
        auto node = MakeSeries(folder, names, modality, records);
        return Answered(send, OnSendToView ? OnSendToView(std::move(node), records, viewport, false)
                                           : std::string("unbound"));
    }
    // The preparation of send `send` ends with no images; it is superseded
    // when another send has begun after it.
    void GivenUp(int send)
    {
        if (OnSendToViewGivenUp) OnSendToViewGivenUp(send != FBegun, "the series' files could not be read");
    }

    TestSource source;
    bool listShown = false;
    std::string buttons;

private:
    // A load the viewer refused gives the send up, as the source manager
    // does.
    std::string Answered(int send, std::string text)
    {
        if (!text.empty() && OnSendToView) GivenUp(send);
        return text;
    }
    void Add(std::string line)
    {
        if (FTrace) FTrace->push_back(std::move(line));
    }
    std::vector<std::string>* FTrace;
    int FBegun = 0;
};

}  // namespace viewertest
