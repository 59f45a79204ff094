// The load queue's final error in the platform's own box: an error icon, the
// title and text as given, closed by its button, then exit code 1.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "TestSource.h"
#include "platform/ProcessExit.h"
#include "records/FakeClock.h"
#include "viewer/TabQueueLoadFromFile.h"

namespace {

// Lets a header request run out of time on a fake clock while a real Qt timer finds the message
// box and presses its button. The rows target does nothing, since no reply is expected.
struct NoRows : TiaHeaderRowsTarget {
    void ShowHeaderRows(const QVN_dicom::TanDicomFileObjectInfo&) override {}
};

TEST(ErrorBox, TheQueueShowsThePlatformBoxThenExits)
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool seen = false;
    // A std::function rather than auto, because it captures itself to try again every 10 ms until
    // a message box is the active modal window.
    std::function<void()> close = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, close);
            return;
        }
        seen = true;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    };
    std::vector<int> exits;
    platform::SetExitHandler([&](int code) { exits.push_back(code); });

    FakeClock clock;
    TestSource source;
    TabQueueLoadFromFile queue(&source, [&] { return clock.NewTimer(); });
    NoRows rows;
    queue.RequestHeader("image", &rows, nullptr);
    source.answers = {TestSource::Answer::Never, TestSource::Answer::Never, TestSource::Answer::Never};
    clock.Advance(20000);
    EXPECT_TRUE(exits.empty());
    // Must be queued before the clock moves: the box blocks inside Advance, and its own event loop
    // runs this timer.
    QTimer::singleShot(0, close);
    clock.Advance(10000);
    // The handler refers to the local exits, so it is taken out before the test ends.
    platform::SetExitHandler({});

    ASSERT_TRUE(seen);
    EXPECT_EQ(title.toStdString(), "Error");
    EXPECT_EQ(text.toStdString(), "Server is unreachable.\nApplication will be terminated.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(exits, std::vector<int>{1});
}

}  // namespace
