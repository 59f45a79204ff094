/*
 * Turns the records of a series into image objects, one view per frame within a frame bound, and
 * passes their table and pixel reads on to whoever set the package's read events. Load drops the
 * old images, then the nodes that own their records, builds and sorts the new images, sets up the
 * tools and starts a poll. The poll reports once every image's lookup table has either arrived or
 * been marked failed. Raw-pointer lists mirror the owning lists, so both must be cleared and
 * refilled together. The last part shows the same lists and page range to the memory managers.
 */
#include "viewer/TnaDicomPackage.h"

#include <algorithm>

#include "display/pixels/TnaPixelsBuffer.h"
#include "display/view/TnaDicomProcessingBasis.h"
#include "display/view/TnaWindowLevel.h"
#include "records/images/TabDICOMFileInfo.h"
#include "records/patients/TabPatientList.h"
#include "viewer/TnaViewerLog.h"
#include "viewer/lens/TnaMagnifierManager.h"

// Base.

TnaDicomPackageBasis::TnaDicomPackageBasis(TnaTimerFactory timers)
{
    // Only the tools common to both kinds of package are made here. The navigator, memory view and
    // lens stay null until the derived constructor makes them.
    FZoom = std::make_unique<TnaZoomManager>(this);
    FImageProcessing = std::make_unique<TnaImageProcessingManager>(this);
    FMeasurement = std::make_unique<TnaMeasurementManager>(this);
    FWindowLevel = std::make_unique<TnaWindowLevelManager>(this);
    // An empty factory gives the platform's timer. It repeats because the tables may take many
    // ticks to arrive; OnReadyTimer is what ends it.
    FReadyTimer = timers ? timers() : platform::CreatePlatformTimer();
    FReadyTimer->SetInterval(kReadyPollMs);
    FReadyTimer->SetSingleShot(false);
    FReadyTimer->SetHandler([this] { OnReadyTimer(); });
}

TnaDicomPackageBasis::~TnaDicomPackageBasis()
{
    // The handler holds `this`, so no tick may come once the members start to go.
    if (FReadyTimer) FReadyTimer->Stop();
}

TnaAvailableDicomObjectBasis* TnaDicomPackageBasis::GetObject(std::int32_t i) const
{
    // The index counts shown images only, not localizer images; -1 or an index at or past the
    // count gives null.
    return i >= 0 && i < GetCount() ? FShown[std::size_t(i)] : nullptr;
}

TnaAvailableDicomObjectBasis* TnaDicomPackageBasis::GetCurrentObject() const
{
    return FNavigator ? GetObject(FNavigator->GetIndex()) : nullptr;
}

std::int32_t TnaDicomPackageBasis::GetCineInterval() const
{
    // The first image speaks for the whole series. A missing image or record and a negative time
    // all give 40, while a time of 0 is returned as 0.
    TnaAvailableDicomObjectBasis* first = GetObject(0);
    if (!first || !first->GetFileInfo()) return 40;
    std::int32_t t = first->GetFileInfo()->FFrameTime;
    return t < 0 ? 40 : t;
}

void TnaDicomPackageBasis::MarkLUTFailed(const TnaAvailableDicomObjectBasis* image) { FLUTFailed.insert(image); }

bool TnaDicomPackageBasis::IsLUTAnswered(const TnaAvailableDicomObjectBasis* image) const
{
    // A failed table counts as an answer, so that one unreadable table does not keep the whole
    // series from becoming ready.
    return image->IsLUTReady() || FLUTFailed.count(image) != 0;
}

void TnaDicomPackageBasis::OnReadyTimer()
{
    if (!IsReady()) return;
    // Stopped before the event: a handler that loads again restarts this same timer, and a stop
    // after it would end the new poll.
    FReadyTimer->Stop();
    if (OnReady) OnReady(this);
}

void TnaDicomPackageBasis::StartReadyPoll() { FReadyTimer->Start(); }

void TnaDicomPackageBasis::StartLoad(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records)
{
    FReadyTimer->Stop();
    // This frees the records of the previous load. The caller must have destroyed every image made
    // from them before calling.
    FNodes.clear();
    if (node) FNodes.push_back(std::move(node));
    bool findings = false;
    for (const auto* r : records)
        if (r && !r->FFindings.empty()) findings = true;
    FImageProcessing->SetLungCadAvailable(findings);
    // The set is keyed by address. A new image may be allocated where a destroyed one lay and
    // would then count as failed from the start.
    FLUTFailed.clear();
}

bool TnaDicomPackageBasis::HoldsSeries(const void* series) const
{
    // Searches the nodes taken by Load only; the node of a later localizer request is kept
    // elsewhere and is not found here.
    if (series == nullptr) return false;
    for (const auto& node : FNodes)
        for (const auto& study : node->FStudies)
            for (const auto& held : study->FSeriesList)
                if (held.get() == series) return true;
    return false;
}

void TnaDicomPackageBasis::BindReads(TnaAvailableDicomObjectBasis& object)
{
    // Both handlers hold `this`, so the image must not ask for reads after the package is gone.
    // Frame reads name the show port as requester and table reads name the image, which is why the
    // ownership tests accept either address.
    TiaShowPortBasis* port = object.GetShowPort();
    // Two pointers: held within the event itself, not in a block of its own
    // for each frame's view.
    port->OnLoadFrame = [this, port](const std::string& path, std::uint64_t offset, std::uint64_t length,
                                     TnaPixelsBuffer* destination, TabSeriesContainerNode* series) {
        TnaAvailableDicomObjectBasis* image = port->GetOwner();
        // An image whose table came short: unless the table came since (read
        // again with its file judged), it is asked for again before the frame
        // (whose read is not drawn while the table has not come).
        if (FLUTFailed.erase(image) != 0 && !image->IsLUTReady()) image->RequestLUTData();
        if (OnReadPixels) OnReadPixels(path, offset, length, port, destination, series);
    };
    object.OnReadLUT = [this](const std::string& path, std::int32_t offset, std::int32_t count,
                              TnaAvailableDicomObjectBasis* requester, std::uint8_t* destination,
                              TabSeriesContainerNode* series) {
        if (OnReadLUT) OnReadLUT(path, offset, count, requester, destination, series);
    };
}

std::int32_t TnaDicomPackageBasis::ViewsOf(const TabDICOMFileInfo& record)
{
    // The record is checked once for all of its frames: an image that
    // cannot be shown has one view, which says why, and none per frame.
    return TnaPixelsBuffer::CheckImage(&record).empty() ? record.FFrameCount : std::min(record.FFrameCount, 1);
}

// Follows the counting of CreateObjects without making objects. With a bound of 100 and records of
// 60, 50 and 10 frames, 60 fits, 60 + 50 = 110 does not, and the count ends at 60 although the
// third record alone would still fit.
std::int64_t TnaDicomPackageBasis::ViewsWithinBound(const TnaRecordList& records, std::int32_t bound)
{
    std::int64_t made = 0;
    for (const TsgDICOMFileInfoWithPixelRepresentation* record : records) {
        if (record == nullptr) continue;
        const std::int32_t frames = std::max(ViewsOf(*record), 0);
        if (made + frames > bound) break;
        made += frames;
    }
    return made;
}

template <typename Object>
void TnaDicomPackageBasis::CreateObjects(const TnaRecordList& records,
                                         std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>>& into,
                                         std::size_t made)
{
    // Reset at each call, so after a localizer request the note speaks of that request's records
    // and no longer of the load's.
    FPastBound = {};
    for (TsgDICOMFileInfoWithPixelRepresentation* record : records) {
        if (record == nullptr) continue;
        // One record past the bound closes the list for all later ones, even small ones, so that
        // the views made are an unbroken run from the start of the series.
        if (FPastBound.first != nullptr) {
            // Past the bound: counted by what the record declares, unread.
            ++FPastBound.files;
            FPastBound.frames += std::max(record->FFrameCount, 0);
            continue;
        }
        const std::int32_t frames = ViewsOf(*record);
        if (std::int64_t(made) + std::max(frames, 0) > FFrameBound) {
            // The note counts declared frames, not views: a record of 120 frames that cannot be
            // shown would have needed one view but is noted as 120.
            FPastBound = {record, 1, std::max(record->FFrameCount, 0)};
            continue;
        }
        made += std::size_t(std::max(frames, 0));
        // The window of the image's first frame view, which the others share.
        TnaWindowLevel* imageWindow = nullptr;
        for (std::int32_t i = 0; i < frames; ++i) {
            // The views of an image's frames share its record: its frames lie,
            // and move when its file is judged, together, and what its file
            // teaches (byte order, layout, pixel representation) is learnt
            // once for all of them.
            auto object = std::make_unique<Object>(record);
            // Inside this statement `frames` is the port's frame selector; the loop's own bound is
            // still the count above.
            if (TnaMultiFrame* frames = object->GetShowPort()->GetMultiFrame()) frames->SetFrame(i);
            if (TnaWindowLevel* window = object->GetShowPort()->GetWindowLevel()) {
                if (imageWindow)
                    window->ShareFrameRange(*imageWindow);
                else
                    imageWindow = window;
            }
            // Bound before the table is requested, so that a read started by the request finds its
            // handler.
            BindReads(*object);
            object->RequestLUTData();
            into.push_back(std::move(object));
        }
    }
}

// The template's body is in this file only, so other sources link to these two instantiations. A
// further object type needs its own line here.
template void TnaDicomPackageBasis::CreateObjects<TnaAvailableDicomObjectUsual>(
    const TnaRecordList&, std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>>&, std::size_t);
template void TnaDicomPackageBasis::CreateObjects<TnaAvailableDicomObjectMPRContainer>(
    const TnaRecordList&, std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>>&, std::size_t);

// Empty when everything fitted. For a bound of 100 and records of 60, 50 and 10 frames it tells of
// 60 frames (50 + 10) past the limit, in this file and 1 more.
std::string TnaDicomPackageBasis::PastBoundText() const
{
    if (FPastBound.first == nullptr) return {};
    std::string files = "this file";
    if (FPastBound.files > 1)
        files += " and " + std::to_string(FPastBound.files - 1) + " more of its series";
    return std::to_string(FPastBound.frames) + " frames past the limit of " + std::to_string(FFrameBound) +
           " frames of one view are not shown (" + files + ")";
}

TnaObjectList TnaDicomPackageBasis::Pointers(const std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>>& objects)
{
    // The pointers stay good when the owning vector grows or is swapped, since the objects lie on
    // the heap; they dangle once it is cleared.
    TnaObjectList list;
    list.reserve(objects.size());
    for (const auto& o : objects) list.push_back(o.get());
    return list;
}

bool TnaDicomPackageBasis::ComputeHomogeneous() const
{
    // Compares each image with the first one and stops at the first difference; an empty list
    // counts as homogeneous. Every shown image must have a record, as it is read without a test.
    if (FShown.empty()) return true;
    const TabDICOMFileInfo* first = FShown.front()->GetFileInfo();
    for (TnaAvailableDicomObjectBasis* o : FShown) {
        const TabDICOMFileInfo* r = o->GetFileInfo();
        if (r->FModality != first->FModality || r->FPhotometric != first->FPhotometric ||
            r->FSamplesPerPixel != first->FSamplesPerPixel || r->FCompression != first->FCompression ||
            r->FPlanarConfiguration != first->FPlanarConfiguration)
            return false;
    }
    return true;
}

// Ordinary series.

TnaDicomPackageUsual::TnaDicomPackageUsual(TnaTimerFactory timers) : TnaDicomPackageBasis(std::move(timers))
{
    FMemoryView = std::make_unique<TiaMemoryManagerInterfaceUsual>(this);
    FNavigator = std::make_unique<TnaNavigatorManagerUsual>();
    FMagnifier = std::make_unique<TnaMagnifierManagerUsual>(this, nullptr);
}

TnaDicomPackageUsual::~TnaDicomPackageUsual()
{
    FReadyTimer->Stop();
    // The lens goes first, while the package's images still exist. The images are then cleared by
    // hand because FLocalizerNode, declared last, would otherwise be destroyed before the
    // localizer images that use its records.
    FMagnifier.reset();
    FShown.clear();
    FLocalizerList.clear();
    FLocalizers.clear();
    FImagesList.clear();
    FImages.clear();
}

const std::vector<std::string>& TnaDicomPackageUsual::SynchronizedModalities()
{
    // In a homogeneous series of one of these modalities, Load makes image processing, window and
    // zoom changes apply to all images.
    static const std::vector<std::string> list = {"CT", "MR", "US", "NM", "RF", "DF", "MA", "XA", "DS", "CF", "VF"};
    return list;
}

const std::vector<std::string>& TnaDicomPackageUsual::LocalizerModalities()
{
    static const std::vector<std::string> list = {"CT", "MR"};
    return list;
}

std::string TnaDicomPackageUsual::GetModality() const
{
    // Taken from the series node of the first shown image, so it is empty before a load. An empty
    // modality matches neither list, which leaves synchronizing and localizers off.
    TnaAvailableDicomObjectBasis* first = GetObject(0);
    if (!first || !first->GetFileInfo() || !first->GetFileInfo()->FSeries) return {};
    return first->GetFileInfo()->FSeries->GetField(4);
}

TnaAvailableDicomObjectBasis* TnaDicomPackageUsual::GetLocalizerObject(std::int32_t i) const
{
    return i >= 0 && i < GetLocalizerCount() ? FLocalizerList[std::size_t(i)] : nullptr;
}

void TnaDicomPackageUsual::PrepareLocalizers()
{
    for (TnaAvailableDicomObjectBasis* o : FLocalizerList) {
        if (TnaDicomProcessingBasis* view = o->GetShowPort()->GetDicomProcessing()) {
            view->SetZoom(0.5f);
            view->SetFitMode(0);
        }
    }
    // Starts in the middle: 5 images give index 2, 4 also give 2, and 1 gives 0. With none, -1
    // makes GetCurrentLocalizer return null.
    FLocalizerIndex = FLocalizerList.empty() ? -1 : GetLocalizerCount() / 2;
}

void TnaDicomPackageUsual::Load(std::unique_ptr<TabPatientContainerNode> node, const TnaRecordList& records)
{
    // The old images go before the node that holds their records.
    FLocalizerIndex = -1;
    FShown.clear();
    FLocalizerList.clear();
    FImagesList.clear();
    FLocalizers.clear();
    FImages.clear();
    // Released only now, after the localizer images that may point into its records.
    FLocalizerNode.reset();
    StartLoad(std::move(node), records);

    std::vector<std::unique_ptr<TnaAvailableDicomObjectBasis>> all;
    CreateObjects<TnaAvailableDicomObjectUsual>(records, all);
    for (auto& o : all) {
        // The word may stand anywhere in the image type, as in ORIGINAL\PRIMARY\LOCALIZER. The
        // frames of one record share it, so they land in the same list, in their order.
        const bool localizer = o->GetFileInfo()->FImageType.View().find("LOCALIZER") != std::string_view::npos;
        (localizer ? FLocalizers : FImages).push_back(std::move(o));
    }
    if (FImages.empty()) FImages.swap(FLocalizers);  // a series of localizer images only
    // Taken after the swap, so that the lists match the final owners.
    FImagesList = Pointers(FImages);
    FLocalizerList = Pointers(FLocalizers);
    PrepareLocalizers();
    // Must be set before the steps below: the homogeneity test, the navigator's count and
    // GetModality all read the shown list.
    FShown = FImagesList;

    FImageProcessing->SetApplyToAll(false);
    FHomogeneous = ComputeHomogeneous();
    FNavigator->SetCount(GetCount());
    FNavigator->Reset();
    FZoom->BindImages();
    const auto& sync = SynchronizedModalities();
    // Both conditions are needed: a CT series with one image compressed differently keeps separate
    // settings, and so does a uniform series of an unlisted modality.
    if (FHomogeneous && std::find(sync.begin(), sync.end(), GetModality()) != sync.end()) {
        FImageProcessing->SetApplyToAll(true);
        FWindowLevel->SetApplyToAll(true);
        FZoom->SetApplyToAll(true);
    }
    // Started last, when the lists are complete. A load without images is ready at the first tick,
    // as there is no table to wait for.
    StartReadyPoll();
}

void TnaDicomPackageUsual::SetLocalizerImages(std::unique_ptr<TabPatientContainerNode> node,
                                              const TnaRecordList& records)
{
    // Forgotten while the old objects still exist, for the same reason of reused addresses as in
    // StartLoad; failures of the series' own images are kept.
    for (const auto& o : FLocalizers) FLUTFailed.erase(o.get());
    FLocalizerIndex = -1;
    FLocalizerList.clear();
    FLocalizers.clear();
    // Replacing the node frees the old localizer records, so it follows the clearing of their
    // images. The count below starts at the images held: with a bound of 100 and 60 images,
    // localizer records of 30 and 20 frames get 30 views, since 90 + 20 passes it.
    FLocalizerNode = std::move(node);
    // The localizer images share the view's bound with its images.
    CreateObjects<TnaAvailableDicomObjectUsual>(records, FLocalizers, FImages.size());
    FLocalizerList = Pointers(FLocalizers);
    PrepareLocalizers();
    // The poll waits for both lists again, so OnReady can be called a second time for the same
    // load.
    StartReadyPoll();
}

bool TnaDicomPackageUsual::IsReady() const
{
    for (const auto* list : {&FImagesList, &FLocalizerList})
        for (TnaAvailableDicomObjectBasis* o : *list)
            if (!IsLUTAnswered(o)) return false;
    return true;
}

bool TnaDicomPackageUsual::IsLocalizerCapable() const
{
    const auto& modalities = LocalizerModalities();
    return std::find(modalities.begin(), modalities.end(), GetModality()) != modalities.end();
}

bool TnaDicomPackageUsual::OwnsRequester(const void* requester, bool localizersOnly) const
{
    // Compares addresses and does not read through `requester`, which may therefore belong to an
    // object already destroyed.
    auto in = [requester](const TnaObjectList& list) {
        for (TnaAvailableDicomObjectBasis* o : list)
            if (requester == o || requester == o->GetShowPort()) return true;
        return false;
    };
    return in(FLocalizerList) || (!localizersOnly && in(FImagesList));
}

std::unordered_set<const void*> TnaDicomPackageUsual::Requesters(bool localizersOnly) const
{
    std::unordered_set<const void*> owned;
    // The localizers must come first: the break at the images list is what limits the result to
    // them.
    for (const TnaObjectList* list : {&FLocalizerList, &FImagesList}) {
        if (localizersOnly && list == &FImagesList) break;
        for (TnaAvailableDicomObjectBasis* o : *list) {
            owned.insert(o);
            owned.insert(o->GetShowPort());
        }
    }
    return owned;
}

// Memory view.

const TnaObjectList& TiaMemoryManagerInterfaceUsual::GetPrimaryList() const { return FPackage->GetImagesList(); }
// The page indexes fit the primary list because the navigator counts FShown, which is a copy of
// that list.
std::int32_t TiaMemoryManagerInterfaceUsual::GetPrimaryFirst() const
{
    return FPackage->GetNavigatorManager()->GetPageStart();
}
std::int32_t TiaMemoryManagerInterfaceUsual::GetPrimaryLast() const
{
    return FPackage->GetNavigatorManager()->GetPageEnd();
}
bool TiaMemoryManagerInterfaceUsual::IsPrimaryForward() const { return FPackage->GetNavigatorManager()->IsForward(); }
void TiaMemoryManagerInterfaceUsual::SetPrimaryCapacity(std::int32_t n)
{
    FPackage->GetNavigatorManager()->SetCapacity(n);
}
const TnaObjectList& TiaMemoryManagerInterfaceUsual::GetSecondaryList() const { return FPackage->GetLocalizerList(); }
// The range's last index is this one too, so one localizer image is wanted at a time, or none when
// it is -1.
std::int32_t TiaMemoryManagerInterfaceUsual::GetSecondaryFirst() const { return FPackage->GetCurrentLocalizerIndex(); }
