// The face of one patient-list tab: fills its tab page with the series list
// frame and passes the list frame's actions on through its own events. A
// hidden top panel holds a close button, shown only when asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformToolButton.h"
#include "records/patients/TabEditContainer.h"
#include "ui/patientlist/TContainsFrameViewer.h"

class TabSeriesContainerNode;

class TPatientListManagerUIFrame : public platform::PlatformPanel {
public:
    using SeriesList = std::vector<TabSeriesContainerNode*>;

    TPatientListManagerUIFrame(platform::PlatformControl* sheet, bool closeButton);
    ~TPatientListManagerUIFrame() override;

    TContainsFrameViewer& GetViewer() { return *FViewer; }

    std::unique_ptr<platform::PlatformPanel> Panel1;
    std::unique_ptr<platform::PlatformToolButton> sbClose;

    std::function<void(const SeriesList&, std::int32_t viewport, bool mpr)> OnSendToView;
    std::function<void(const SeriesList&, std::int32_t viewport)> OnSendToLocalizer;
    std::function<void(const SeriesList&, const TabEditContainer&)> OnEdit;
    std::function<void(const SeriesList&)> OnDelete;
    std::function<void(const SeriesList&)> OnSendToBurn;
    std::function<void(const SeriesList&)> OnSendToLocalDB;
    std::function<void(const SeriesList&)> OnBackupUpLoading;
    std::function<void()> OnClose;
    std::function<void(bool)> OnActiveUserInterface;

private:
    std::unique_ptr<TContainsFrameViewer> FViewer;
};
