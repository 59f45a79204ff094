// A loaded series: the displayable image objects made from its records (one
// per frame), the data-side tool managers of the series, the view the memory
// managers take of it and a 50 ms ready poll that reports once every image's
// lookup table is in. The package owns the patient nodes that came with its
// load and localizer requests (their series hold its records) and the copies
// of the records it makes for further frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "display/canvas/TnaAvailableDicomObject.h"
#include "display/pixels/TnaPixelsBuffer.h"
#include "platform/PlatformTimer.h"
#include "viewer/TiaMemoryManagerInterface.h"
#include "viewer/TnaNavigatorManager.h"
#include "viewer/TnaToolsManager.h"

class TabPatientContainerNode;
class TnaMagnifierManagerBasis;
class TabSeriesContainerNode;
class TnaPixelsBuffer;
class TsgDICOMFileInfoWithPixelRepresentation;

using TnaRecordList = std::vector<TsgDICOMFileInfoWithPixelRepresentation*>;
// A frame read: the requester is the show port whose buffer the reply fills.
using TnaReadPixelsEvent = std::function<void(const std::string& path, std::uint64_t offset, std::uint64_t count,
                                              TiaShowPortBasis* requester, TnaPixelsBuffer* destination,
                                              TabSeriesContainerNode* series)>;
using TnaTimerFactory = std::function<std::unique_ptr<platform::PlatformTimer>()>;

class TnaDicomPackageBasis {
public:
    static constexpr int kReadyPollMs = 50;

    explicit TnaDicomPackageBasis(TnaTimerFactory timers = {});
    virtual ~TnaDicomPackageBasis();
    TnaDicomPackageBasis(const TnaDicomPackageBasis&) = delete;
    TnaDicomPackageBasis& operator=(const TnaDicomPackageBasis&) = delete;

    virtual bool IsReady() const = 0;
    virtual bool IsLocalizerCapable() const = 0;
    virtual bool IsMPR() const { return false; }
    // Takes the node (whose series hold the records) and builds the images.
    virtual void Load(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records) = 0;

    TnaImageProcessingManager* GetImageProcessingManager() const { return FImageProcessing.get(); }
    TnaWindowLevelManager* GetWindowLevelManager() const { return FWindowLevel.get(); }
    TnaMeasurementManager* GetMeasurementManager() const { return FMeasurement.get(); }
    TnaZoomManager* GetZoomManager() const { return FZoom.get(); }
    TnaNavigatorManagerBasis* GetNavigatorManager() const { return FNavigator.get(); }
    // The series' lens (made by each kind of package).
    TnaMagnifierManagerBasis* GetMagnifierManager() const { return FMagnifier.get(); }
    TiaMemoryManagerInterface* GetMemoryView() const { return FMemoryView.get(); }
    bool IsHomogeneous() const { return FHomogeneous; }
    TnaAvailableDicomObjectBasis* GetObject(std::int32_t i) const;
    std::int32_t GetCount() const { return std::int32_t(FShown.size()); }
    TnaAvailableDicomObjectBasis* GetCurrentObject() const;
    std::int32_t GetCineInterval() const;
    TabPatientContainerNode* GetPatientNode() const { return FNodes.empty() ? nullptr : FNodes.front().get(); }

    // The frames one package makes views for at most, over all of its files
    // (images and localizer images): each view costs a few hundred bytes, so
    // a series of many files of many frames is bounded as one image is.
    // Taken at the next load; the manager leaves it at the image's bound.
    void SetFrameBound(std::int32_t frames) { FFrameBound = frames; }
    std::int32_t GetFrameBound() const { return FFrameBound; }
    // The first file the last load (or localizer request) left without
    // views because its frames would pass the bound (null when every file
    // has its views), and why: the frames and files past the bound.
    const TabDICOMFileInfo* GetFirstFilePastBound() const { return FPastBound.first; }
    std::string PastBoundText() const;
    // The views a load of `records` makes within `bound` frames (see
    // CreateObjects), counted from the records alone.
    static std::int64_t ViewsWithinBound(const TnaRecordList& records, std::int32_t bound);

    // Whether a request's requester (a show port or an image) is one of this
    // package's; `localizersOnly` limits it to the localizer images.
    virtual bool OwnsRequester(const void* requester, bool localizersOnly = false) const = 0;
    // Every requester OwnsRequester owns (images and their show ports), for
    // whoever asks about many requests at once: one walk of the images.
    virtual std::unordered_set<const void*> Requesters(bool localizersOnly = false) const = 0;
    // Whether `series` is a series node of the patient nodes this package
    // took with its load (compared by address only).
    bool HoldsSeries(const void* series) const;
    // A lookup table that will not arrive: the image counts as answered and
    // its frame is not read.
    void MarkLUTFailed(const TnaAvailableDicomObjectBasis* image);
    bool IsLUTAnswered(const TnaAvailableDicomObjectBasis* image) const;

    void OnReadyTimer();
    bool IsPolling() const { return FReadyTimer && FReadyTimer->IsActive(); }

    TnaReadPixelsEvent OnReadPixels;
    TnaReadLUTEvent OnReadLUT;
    std::function<void(TnaDicomPackageBasis*)> OnReady;

protected:
    // Makes one image object per frame of every record (all on the record
    // itself; one object only for a record that cannot be shown) and binds
    // its read events to this package. Whole records are taken in order
    // while the views made (`made` before them) stay within the frame
    // bound; the first that would pass it and every record after it get
    // none, and are noted in FPastBound.
    template <typename Object>
    void CreateObjects(const TnaRecordList& records, std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>>& into,
                       std::size_t made = 0);
    void BindReads(TnaAvailableDicomObjectBasis& object);
    // The views made for a record: one per frame, one only for a record
    // that cannot be shown.
    static std::int32_t ViewsOf(const TabDICOMFileInfo& record);
    static TnaObjectList Pointers(const std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>>& objects);
    bool ComputeHomogeneous() const;
    void StartReadyPoll();
    // Stops the poll, keeps the request's node, notes whether any record
    // carries partner findings and forgets failed tables.
    void StartLoad(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records);

    std::vector<std::unique_ptr<TabPatientContainerNode>> FNodes;
    std::unique_ptr<TnaZoomManager> FZoom;
    std::unique_ptr<TnaImageProcessingManager> FImageProcessing;
    std::unique_ptr<TnaMeasurementManager> FMeasurement;
    std::unique_ptr<TnaWindowLevelManager> FWindowLevel;
    std::unique_ptr<platform::PlatformTimer> FReadyTimer;
    std::unique_ptr<TiaMemoryManagerInterface> FMemoryView;
    std::unique_ptr<TnaNavigatorManagerBasis> FNavigator;
    std::unique_ptr<TnaMagnifierManagerBasis> FMagnifier;
    TnaObjectList FShown;
    std::unordered_set<const TnaAvailableDicomObjectBasis*> FLUTFailed;
    bool FHomogeneous = false;
    std::int32_t FFrameBound = TnaPixelsBuffer::kMaxFrames;
    // What the last CreateObjects left past the frame bound.
    struct PastBound {
        const TabDICOMFileInfo* first = nullptr;
        std::int32_t files = 0;
        std::int64_t frames = 0;
    };
    PastBound FPastBound;
};

class TnaDicomPackageUsual : public TnaDicomPackageBasis {
public:
    explicit TnaDicomPackageUsual(TnaTimerFactory timers = {});
    ~TnaDicomPackageUsual() override;

    bool IsReady() const override;
    bool IsLocalizerCapable() const override;
    void Load(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records) override;
    bool OwnsRequester(const void* requester, bool localizersOnly = false) const override;
    std::unordered_set<const void*> Requesters(bool localizersOnly = false) const override;

    // Replaces the localizer images by `records` (held by `node`, which the
    // package takes) and restarts the ready poll.
    void SetLocalizerImages(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records);

    std::string GetModality() const;
    TnaAvailableDicomObjectBasis* GetLocalizerObject(std::int32_t i) const;
    std::int32_t GetLocalizerCount() const { return std::int32_t(FLocalizerList.size()); }
    TnaAvailableDicomObjectBasis* GetCurrentLocalizer() const { return GetLocalizerObject(FLocalizerIndex); }
    std::int32_t GetCurrentLocalizerIndex() const { return FLocalizerIndex; }
    void SetCurrentLocalizerIndex(std::int32_t i) { FLocalizerIndex = i; }
    const TnaObjectList& GetImagesList() const { return FImagesList; }
    const TnaObjectList& GetLocalizerList() const { return FLocalizerList; }

    static const std::vector<std::string>& SynchronizedModalities();
    static const std::vector<std::string>& LocalizerModalities();

private:
    void PrepareLocalizers();

    std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>> FImages;
    std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>> FLocalizers;
    TnaObjectList FImagesList;
    TnaObjectList FLocalizerList;
    std::int32_t FLocalizerIndex = -1;
    std::unique_ptr<TabPatientContainerNode> FLocalizerNode;
};
