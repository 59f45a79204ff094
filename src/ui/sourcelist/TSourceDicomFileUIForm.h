// The patient-list window: an always-on-top silver window, centred across the
// workstation area and kept inside it (or, where it does not fit, on the
// screen), holding the tab frame and the program's patient, study
// and series info panels. It is the patient-list window the source manager
// drives: the tab creators, query replies and user actions pass through to
// its tab frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/PlatformForm.h"
#include "sources/windows/TiaPatientListWindow.h"
#include "ui/sourcelist/TPreselectFrame.h"

class TabFullScreenForm;
class TabInfoPanelPatient;
class TabInfoPanelStudy;
class TabInfoPanelSeries;

class TSourceDicomFileUIForm : public TiaPatientListWindow {
public:
    static constexpr std::int32_t kWidth = 532;
    static constexpr std::int32_t kHeight = 627;
    static constexpr std::int32_t kTop = 120;
    static constexpr std::uint32_t kSilver = 0xC0C0C0;

    // `area`: the workstation area the window is placed on (the program's
    // FullScreenForm when null; the current folder's settings without one).
    explicit TSourceDicomFileUIForm(const TabFullScreenForm* area = nullptr);
    ~TSourceDicomFileUIForm() override;

    void FormDestroy();
    bool PaletteChanged() { return false; }

    platform::PlatformForm& GetForm() { return *FForm; }
    TPreselectFrame& GetFrame() { return *FFrame; }

    void Show() override;
    void Hide() override;
    void ShowMessage(const std::string& text) override;
    void ShowNotice(const std::string& text) override;
    void ShowListNotice(std::uint32_t requestId, const std::string& text) override;

    void CreateOrveNixCurrentLocalTab(const std::string& caption, const std::string& hint,
                                      std::uint32_t clientId) override;
    void CreateOrveNixCDTab(const std::string& caption, const std::string& hint, std::uint32_t clientId) override;
    void CreateOrveNixLocalDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId) override;
    void CreateOrveNixRemoteDBTab(const std::string& caption, const std::string& hint,
                                  std::uint32_t clientId) override;
    void CreateWCOrveNixCDTab(const std::string& caption, const std::string& hint, std::uint32_t clientId) override;
    void CreateWCRemoteDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId,
                             const std::string& userName, const std::string& password) override;
    void CreateWCLocalDBTab(const std::string& caption, const std::string& hint, std::uint32_t clientId) override;

    std::int32_t DefaultLoading() override;
    void SetParametersForButtons(const std::string& text) override;
    std::int32_t AddPatientList(std::uint32_t requestId, const TabPatientList& list) override;
    void SendFirstPatientToView(std::uint32_t requestId, const TabPatientList& list) override;
    std::int64_t SearchByPath(const std::string& path) const override;
    void DeleteByIndex(std::uint32_t clientId) override;
    void Refresh() override;
    bool SendFirstSeriesToView() override;
    std::string WhyFirstListViewsNothing() const override;

private:
    std::unique_ptr<platform::PlatformForm> FForm;
    std::unique_ptr<TPreselectFrame> FFrame;
    std::unique_ptr<TabInfoPanelPatient> FPanelPatient;
    std::unique_ptr<TabInfoPanelStudy> FPanelStudy;
    std::unique_ptr<TabInfoPanelSeries> FPanelSeries;
};

// Makes the patient-list window of the source manager.
class TSourceDicomFileUIFactory : public TiaPatientListWindowFactory {
public:
    explicit TSourceDicomFileUIFactory(const TabFullScreenForm* area = nullptr) : FArea(area) {}
    std::unique_ptr<TiaPatientListWindow> CreatePatientListWindow() override;

private:
    const TabFullScreenForm* FArea;
};
