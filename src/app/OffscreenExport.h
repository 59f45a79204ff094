#pragma once
// The program's export run: answers the start question Yes, lets the
// sources view what they view on their own at start (a folder of one
// patient) or else asks them to view the first series of their list, waits
// until every viewport on the screen has drawn its image and the load queue
// is idle, and saves each viewport's view through the view export to
// FOLDER/viewport_K.bmp (K: its place on the screen, 1-4). The paths go to
// standard output, one a line, and the program ends with code 0; when
// nothing could be shown within the wait, the sources have no list or their
// list's reply holds no series with images (at once, with what it holds),
// the sources gave the series sent to view up (at once, with their reason;
// with the viewer's refusal, what the sources learnt of a series without a
// frame to show), or a viewport shows no image but
// only why it is not shown ("Not shown: ..."), the reason goes to standard
// error, nothing is saved and it ends with kNothingShown. Message boxes are
// answered at once, their text on standard error.
//
// The save follows the paint that completes the view: once the canvas of
// every shown viewport has been painted with its current image's loaded,
// non-blank frame, with the queue idle, no refresh pending and no series on
// its way (the loading window hidden), the views are saved at once. A view
// that never comes to that (a blank frame, a loading window left showing) is
// saved once it has stayed the same for kSettlePolls polls.

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/main/TanStartQuestion.h"

namespace platform {
class PlatformTimer;
}

class OffscreenExport {
public:
    static constexpr int kNothingShown = 2;
    static constexpr int kFirstPollMs = 5;
    static constexpr int kPollMs = 100;
    // How long after the sources exist the export leaves them to view a
    // one-patient folder on their own.
    static constexpr int kOwnViewGraceMs = 1000;
    // Polls with the viewports and the queue unchanged before the save of a
    // view that its paints do not complete.
    static constexpr int kSettlePolls = 3;
    // The same while the sources' loading window still shows.
    static constexpr int kSettlePollsWhileLoading = 30;

    OffscreenExport(std::string folder, int waitSeconds);
    ~OffscreenExport();
    OffscreenExport(const OffscreenExport&) = delete;
    OffscreenExport& operator=(const OffscreenExport&) = delete;

    // The start question of the export run: answered Yes at once, and the
    // watch begins.
    TanStartQuestion::Factory QuestionFactory();
    // The program's end code once the loop has ended; says why on standard
    // error when the views were not saved.
    int Finish();

private:
    class PaintWatch;

    void Begin();
    void Tick();
    // A widget is about to be painted: when it is the canvas of a shown
    // viewport whose frame is drawn, the check runs once the paint is done.
    void BeforePaint(const void* widget);
    // Saves when the views are complete (see above).
    void CheckComplete();
    // The viewports on the screen that hold a series: (place, slot).
    std::vector<std::pair<int, int>> ShownViewports() const;
    // Every shown viewport painted with its current image's drawn frame,
    // and nothing more on its way.
    bool Complete(const std::vector<std::pair<int, int>>& shown) const;
    // Saves every shown viewport; false while one of them is not drawn yet.
    bool SaveAll(const std::vector<std::pair<int, int>>& shown);
    void Succeed();
    void Fail(const std::string& reason);

    std::string FFolder;
    std::chrono::milliseconds FWait;
    std::chrono::steady_clock::time_point FStarted;
    std::chrono::steady_clock::time_point FSourcesSeen;
    std::unique_ptr<platform::PlatformTimer> FTimer;
    // Runs the check right after a paint of a viewport.
    std::unique_ptr<platform::PlatformTimer> FAfterPaint;
    std::unique_ptr<PaintWatch> FPaintWatch;
    // By place: the image whose drawn frame the viewport's canvas last
    // painted (a key only, never followed).
    std::array<const void*, 5> FPainted{};
    bool FHooked = false;
    // The platform's boxes are answered by the export.
    bool FAnswersBoxes = false;
    bool FSendSeen = false;
    int FSteadyPolls = 0;
    std::string FLastShown;
    std::string FLastProblem;
    bool FDone = false;
    int FExitCode = kNothingShown;
};
