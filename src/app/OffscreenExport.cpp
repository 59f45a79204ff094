#include "app/OffscreenExport.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "display/canvas/TabCanvasBasis.h"
#include "display/canvas/TiaShowPortBasis.h"
#include "display/mpr/TfmLoadingMPR.h"
#include "display/pixels/TnaPixelsBuffer.h"
#include "platform/PlatformTimer.h"
#include "platform/ProcessExit.h"
#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformDialogs.h"
#include "viewer/TabQueueLoadFromFile.h"
#include "viewer/main/TUserInterface.h"
#include "viewer/main/TabViewerManager.h"
#include "viewer/show/TabShowDicomPackageManager.h"
#include "viewer/show/TnaShowDicomPackage.h"

namespace {

// Said by the view export while the frame is still on its way (the export
// itself asks for it).
bool NotDrawnYet(const std::string& problem)
{
    return problem == "The frame is not loaded yet" || problem == "There is no image to save";
}

class AnsweredYes : public TanStartQuestion {
public:
    explicit AnsweredYes(std::function<void()> onAnswer) : FOnAnswer(std::move(onAnswer)) {}
    std::int32_t ShowModal() override
    {
        FOnAnswer();
        return kYes;
    }

private:
    std::function<void()> FOnAnswer;
};

// The image's frame is loaded and rendered, and its viewport has no refresh
// to come.
bool FrameDrawn(TnaShowDicomPackage* controller, TnaAvailableDicomObjectBasis* image)
{
    const TiaShowPortBasis* port = image->GetShowPort();
    if (!port || !port->GetCanvas() || controller->IsRefreshPending()) return false;
    const TnaPixelsBuffer* buffer = port->GetPixelsBuffer();
    return buffer && buffer->GetState() == 2 && !buffer->IsBlank();
}

// Why the viewport of `port` shows no image: what it shows in the image's
// place, that its image was not loaded (its file refused by the load queue,
// or its frame's read came empty or short) and why, or that its frame came
// and could not be drawn (undecodable) and why; "" when it shows its image
// or may still.
std::string NoImageShown(const TiaShowPortBasis* port)
{
    if (!port) return std::string();
    const std::string refusal = port->GetRefusal();
    if (!refusal.empty()) return TiaShowPortBasis::RefusalText(refusal);
    const TnaPixelsBuffer* buffer = port->GetPixelsBuffer();
    if (!buffer) return std::string();
    // A frame that was read and prepared blank: its bytes could not be
    // decoded (or held no frame), and the buffer says why.
    if (!buffer->IsFrameUnread()) {
        const std::string blank = buffer->GetState() == 2 ? buffer->GetBlankReason() : std::string();
        return blank.empty() ? std::string() : "\"" + port->GetFilePath() + "\" is not drawn: " + blank;
    }
    const TsgDICOMFileInfoWithPixelRepresentation* record = port->GetFileInfo();
    const std::string why = record && record->FLayoutRefused && !record->FLayoutRefusal.empty()
                                ? record->FLayoutRefusal
                                : std::string("its pixels did not load");
    return "\"" + port->GetFilePath() + "\" is not loaded: " + why;
}

}  // namespace

// Sees every paint of the program's widgets before it is delivered, and
// lets it pass.
class OffscreenExport::PaintWatch : public QObject {
public:
    explicit PaintWatch(OffscreenExport& owner) : FOwner(owner)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintWatch() override
    {
        if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) FOwner.BeforePaint(watched);
        return false;
    }

private:
    OffscreenExport& FOwner;
};

OffscreenExport::OffscreenExport(std::string folder, int waitSeconds)
    : FFolder(std::move(folder)), FWait(std::chrono::seconds(waitSeconds))
{
}

OffscreenExport::~OffscreenExport()
{
    if (FAnswersBoxes) platform::PlatformDialogs::SetMessageResponder(nullptr);
}

TanStartQuestion::Factory OffscreenExport::QuestionFactory()
{
    return [this](platform::PlatformControl*) -> std::unique_ptr<TanStartQuestion> {
        return std::make_unique<AnsweredYes>([this] { Begin(); });
    };
}

void OffscreenExport::Begin()
{
    std::error_code ec;
    std::filesystem::create_directories(FFolder, ec);
    if (ec || !std::filesystem::is_directory(FFolder, ec)) {
        Fail("cannot make the folder \"" + FFolder + "\" for the views");
        return;
    }
    FFolder = std::filesystem::absolute(FFolder, ec).lexically_normal().string();
    while (FFolder.size() > 1 && FFolder.back() == '/') FFolder.pop_back();
    FStarted = std::chrono::steady_clock::now();
    FTimer = platform::CreatePlatformTimer();
    // Quick ticks until the sources exist: their first reply (and a view
    // the sources start on their own) comes one short timer after the
    // viewer's start, and must not pass unseen.
    FTimer->SetInterval(kFirstPollMs);
    FTimer->SetSingleShot(false);
    FTimer->SetHandler([this] { Tick(); });
    FTimer->Start();
    FAfterPaint = platform::CreatePlatformTimer();
    FAfterPaint->SetInterval(0);
    FAfterPaint->SetSingleShot(true);
    FAfterPaint->SetHandler([this] { CheckComplete(); });
    FPaintWatch = std::make_unique<PaintWatch>(*this);
    // No one reads a box offscreen, and its loop would hold the calls that
    // opened it (a refused load returns after its box): each is answered at
    // once, its text on standard error.
    FAnswersBoxes = true;
    platform::PlatformDialogs::SetMessageResponder(
        [](const std::string& caption, const std::string& text, platform::PlatformMessageIcon) {
            std::fprintf(stderr, "orvenix: box answered: %s%s\n", caption.empty() ? "" : (caption + ": ").c_str(),
                         text.c_str());
        });
}

void OffscreenExport::BeforePaint(const void* widget)
{
    if (FDone || !FHooked) return;
    for (const auto& [place, slot] : ShownViewports()) {
        TnaShowDicomPackage* controller = ShowDicomPackageManager->GetController(slot);
        TnaAvailableDicomObjectBasis* image = controller->GetPackage()->GetCurrentObject();
        // Most paints are of other widgets: the pointer is compared first.
        const TiaShowPortBasis* port = image->GetShowPort();
        if (!port || !port->GetCanvas() || widget != port->GetCanvas()->GetImage()->Native() ||
            !FrameDrawn(controller, image))
            continue;
        FPainted[std::size_t(place)] = image;
        // Queued behind the paint itself.
        FAfterPaint->Start();
    }
}

bool OffscreenExport::Complete(const std::vector<std::pair<int, int>>& shown) const
{
    if (shown.empty()) return false;
    const TabQueueLoadFromFile* queue = ViewerManager->GetLoadQueue();
    if (queue && queue->IsBusy()) return false;
    // The loading window shows from a send to view until its series is shown.
    TfmLoadingMPR* loading = ViewerManager->GetSourceManager()->GetLoadingWindow();
    if (loading && loading->Window().IsVisible()) return false;
    for (const auto& [place, slot] : shown) {
        TnaShowDicomPackage* controller = ShowDicomPackageManager->GetController(slot);
        TnaAvailableDicomObjectBasis* image = controller->GetPackage()->GetCurrentObject();
        if (FPainted[std::size_t(place)] != image || !FrameDrawn(controller, image)) return false;
    }
    return true;
}

void OffscreenExport::CheckComplete()
{
    if (FDone || !FHooked || !ViewerManager || !ShowDicomPackageManager || !ViewerManager->GetSourceManager()) return;
    if (UserInterface && UserInterface->IsStopping()) return;
    const std::vector<std::pair<int, int>> shown = ShownViewports();
    if (Complete(shown) && SaveAll(shown)) Succeed();
}

std::vector<std::pair<int, int>> OffscreenExport::ShownViewports() const
{
    std::vector<std::pair<int, int>> shown;
    if (!ShowDicomPackageManager) return shown;
    const std::string places = ShowDicomPackageManager->GetSlots();
    for (int slot = 1; slot <= 4 && std::size_t(slot) <= places.size(); ++slot) {
        const char place = places[std::size_t(slot - 1)];
        TnaShowDicomPackage* controller = ShowDicomPackageManager->GetController(slot);
        if (place < '1' || place > '4' || !controller || !controller->GetPackage()) continue;
        if (!controller->GetPackage()->GetCurrentObject()) continue;
        shown.emplace_back(place - '0', slot);
    }
    std::sort(shown.begin(), shown.end());
    return shown;
}

void OffscreenExport::Tick()
{
    if (FDone) return;
    const auto waited = std::chrono::steady_clock::now() - FStarted;
    if (waited > FWait) {
        const std::string within = " within " + std::to_string(FWait.count() / 1000) + " s";
        if (!FLastProblem.empty()) Fail("no view could be saved" + within + ": " + FLastProblem);
        else if (FSendSeen) Fail("the series sent to view was not drawn" + within);
        // A list answered with nothing to view ends the export at once
        // (below): this one was never answered.
        else Fail("nothing was shown" + within + ": no reply came to the patient list's query");
        return;
    }
    if (UserInterface && UserInterface->IsStopping()) {
        Fail("the viewer stopped before anything was shown");
        return;
    }
    if (!ViewerManager || !ShowDicomPackageManager) return;
    TiaSourceDicomFileManager* sources = ViewerManager->GetSourceManager();
    if (!sources) {
        Fail("the program has no patient-list sources");
        return;
    }
    if (!FHooked) {
        // A view started by the sources themselves (one patient in the
        // folder) counts as the export's own.
        FHooked = true;
        sources->OnBeforeSendToView = [this, forward = std::move(sources->OnBeforeSendToView)] {
            FSendSeen = true;
            if (forward) forward();
        };
        // A send that the sources (or the viewer) gave up views nothing:
        // with no series on the screen, nothing will be shown.
        sources->OnSendToViewGivenUp = [this, forward = std::move(sources->OnSendToViewGivenUp)](
                                           bool superseded, const std::string& why) {
            if (!FDone && !superseded && ShownViewports().empty()) {
                Fail("nothing is viewed: " + (why.empty() ? std::string("the sources gave the series up") : why));
                return;
            }
            if (forward) forward(superseded, why);
        };
        FTimer->SetInterval(kPollMs);
        FTimer->Start();
        FSourcesSeen = std::chrono::steady_clock::now();
        return;
    }

    // The loading window shows from a send to view until its series is
    // shown: a view the sources started before the hook was in place.
    TfmLoadingMPR* loading = sources->GetLoadingWindow();
    const bool another = loading && loading->Window().IsVisible();
    FSendSeen = FSendSeen || another;

    const std::vector<std::pair<int, int>> shown = ShownViewports();
    if (shown.empty() && !FSendSeen) {
        // No list, or one whose reply holds nothing to view: nothing will
        // be, and the wait would only hold the end.
        const std::string nothing = sources->WhyNothingToView();
        if (!nothing.empty()) {
            Fail("nothing is viewed: " + nothing);
            return;
        }
        // The sources' own view of a one-patient list follows their first
        // reply on a short timer: it is given its time before the first
        // series is asked for.
        if (std::chrono::steady_clock::now() - FSourcesSeen >= std::chrono::milliseconds(kOwnViewGraceMs) &&
            sources->ViewFirstSeries())
            FSendSeen = true;
        return;
    }
    // A view completed by its paint while the queue or a refresh was still
    // busy is saved by the poll that finds them done.
    if (Complete(shown)) {
        if (SaveAll(shown)) Succeed();
        return;
    }
    const TabQueueLoadFromFile* queue = ViewerManager->GetLoadQueue();
    bool busy = shown.empty() || (queue && queue->IsBusy());
    std::string state;
    for (const auto& [place, slot] : shown) {
        TnaShowDicomPackage* controller = ShowDicomPackageManager->GetController(slot);
        busy = busy || controller->IsRefreshPending();
        char text[64];
        std::snprintf(text, sizeof text, "%d:%p;", place, static_cast<void*>(controller->GetPackage()->GetCurrentObject()));
        state += text;
    }
    if (busy || state != FLastShown) {
        FLastShown = busy ? std::string() : state;
        FSteadyPolls = 0;
        return;
    }
    // While the loading window shows another series may still be on its
    // way. A window left showing (a lookup table's read shows it too) holds
    // the save only a while.
    if (++FSteadyPolls < (another ? kSettlePollsWhileLoading : kSettlePolls)) return;
    if (SaveAll(shown)) Succeed();
}

bool OffscreenExport::SaveAll(const std::vector<std::pair<int, int>>& shown)
{
    // A viewport that shows why its image is not shown, or whose image was
    // not loaded, holds no view of the image: none is saved.
    std::string noImage;
    for (const auto& [place, slot] : shown) {
        const std::string why = NoImageShown(
            ShowDicomPackageManager->GetController(slot)->GetPackage()->GetCurrentObject()->GetShowPort());
        if (why.empty()) continue;
        if (!noImage.empty()) noImage += "; ";
        noImage += "viewport " + std::to_string(place) + " shows no image: " + why;
    }
    if (!noImage.empty()) {
        Fail("no view could be saved: " + noImage);
        return false;
    }
    std::vector<std::string> paths;
    for (const auto& [place, slot] : shown) {
        TnaAvailableDicomObjectBasis* image = ShowDicomPackageManager->GetController(slot)->GetPackage()->GetCurrentObject();
        const std::string path = FFolder + "/viewport_" + std::to_string(place) + ".bmp";
        const std::string problem = image->GetShowPort() ? image->GetShowPort()->SaveToFile(path) : "There is no image to save";
        if (NotDrawnYet(problem)) {
            FLastProblem = "viewport " + std::to_string(place) + ": " + problem;
            FSteadyPolls = 0;
            return false;
        }
        if (!problem.empty()) {
            Fail("viewport " + std::to_string(place) + " cannot be saved to \"" + path + "\": " + problem);
            return false;
        }
        paths.push_back(path);
    }
    for (const std::string& path : paths) std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    return true;
}

void OffscreenExport::Succeed()
{
    FDone = true;
    FExitCode = 0;
    FTimer->Stop();
    FAfterPaint->Stop();
    // At once, as the close buttons end the program: the views are written
    // and their paths printed, and the orderly stop (its 50 ms timer, the
    // viewer's teardown) would hold the end another tenth of a second.
    platform::ExitProcess(0);
    // Where the end is handled in place (tests): the orderly stop.
    if (UserInterface) UserInterface->StopViewer();
}

void OffscreenExport::Fail(const std::string& reason)
{
    FDone = true;
    FExitCode = kNothingShown;
    if (FTimer) FTimer->Stop();
    std::fprintf(stderr, "orvenix: %s\n", reason.c_str());
    // At once: a window of the viewer may hold its own loop (a message box).
    platform::ExitProcess(kNothingShown);
}

int OffscreenExport::Finish()
{
    if (!FDone) std::fprintf(stderr, "orvenix: the program ended before a view was saved\n");
    return FExitCode;
}
