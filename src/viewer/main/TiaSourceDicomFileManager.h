#pragma once
// The patient-list sources as the viewer manager sees them: besides the
// reads of the load queue, the patient-list window and the requests to show
// a series (or localizer images) that come from it.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "viewer/TabSourceDicomFileManagerBasis.h"
#include "viewer/TnaDicomPackage.h"

class TabPatientContainerNode;
class TfmLoadingMPR;

class TiaSourceDicomFileManager : public TabSourceDicomFileManagerBasis {
public:
    // Opens the sources for the mode ("OrveNix"); the text tells what failed.
    virtual std::string Initialization(const std::string& mode) = 0;
    // First tab active, every tab's first query started.
    virtual void DefaultLoading() = 0;
    virtual void ShowPatientList() = 0;
    virtual void HidePatientList() = 0;
    // The viewer-slot state: the layout type in decimal followed by the
    // four-character localizer-slot text.
    virtual void SetParametersForButtons(const std::string& state) = 0;
    // The loading window the sources show while a series comes in (null:
    // none).
    virtual TfmLoadingMPR* GetLoadingWindow() { return nullptr; }
    // Sends the first series of the first tab's list to view, as a click on
    // it and View would; false when there is none to send.
    virtual bool ViewFirstSeries() { return false; }
    // Why the first tab's list offers nothing to view, once that is known:
    // there is no list, or its query was answered with no series, or with
    // series without images (their files named); "" while it may still
    // offer a series.
    virtual std::string WhyNothingToView() { return std::string(); }

    // A series to show in viewport `pageViewport` (1-4) of the page; the
    // receiver takes the node; returns why it cannot be shown, or empty.
    std::function<std::string(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records,
                              std::int32_t pageViewport, bool mpr)>
        OnSendToView;
    // Localizer images for the series in viewport `pageViewport` of the page.
    std::function<void(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records,
                       std::int32_t pageViewport)>
        OnSendToLocalizer;
    // A send-to-view is about to start.
    std::function<void()> OnBeforeSendToView;
    // A send (to view or to the localizer) that started gave nothing to
    // view: its series' files could not be read (its medium gone and the
    // question cancelled, say), and no OnSendToView or OnSendToLocalizer
    // follows; or the viewer refused the load OnSendToView handed it (its
    // text non-empty). `superseded`: another send (to view or to the
    // localizer) has begun since this one did. `why`: the sources' reason
    // (what the source said of the read it gave up), or the viewer's text.
    std::function<void(bool superseded, const std::string& why)> OnSendToViewGivenUp;

    using Factory = std::function<std::unique_ptr<TiaSourceDicomFileManager>()>;
};
