// The face of one patient-list tab: fills its tab page with the series list
// frame and passes the list frame's actions on through its own events. A
// hidden top panel holds a close button, shown only when asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformControls.h"
#include "ui/sourcelist/TNoticePanel.h"
#include "platform/gui/PlatformToolButton.h"
#include "sources/windows/TabSeriesListEvents.h"
#include "ui/patientlist/TContainsFrameViewer.h"

class TPatientListManagerUIFrame : public platform::PlatformPanel, public TabSeriesListFrameEvents {
public:
    using TabSeriesListFrameEvents::SeriesList;

    TPatientListManagerUIFrame(platform::PlatformControl* sheet, bool closeButton);
    ~TPatientListManagerUIFrame() override;

    TContainsFrameViewer& GetViewer() { return *FViewer; }

    // A text (lines joined by "\n") shown over the list, in black on white
    // from its top left; empty: none, the list shows again.
    void ShowNotice(const std::string& text);
    const std::string& Notice() const { return FNotice; }

    std::unique_ptr<platform::PlatformPanel> Panel1;
    std::unique_ptr<platform::PlatformToolButton> sbClose;

    std::function<void()> OnClose;
    std::function<void(bool)> OnActiveUserInterface;

private:
    std::unique_ptr<TContainsFrameViewer> FViewer;
    std::string FNotice;
    std::unique_ptr<TNoticePanel> FNoticeBox;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
