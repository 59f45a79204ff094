// The program itself (a child process on the test's X server) before the
// fake archive: the logon window typed into with xdotool and grabbed with
// import, the remote tab's queries seen by the fake, the tab's watchdog with
// its resends and its box, the exit code, and the password of a whole run
// looked for everywhere the run wrote. The grabs are kept in the build
// folder (app_remote_screenshots).
#include <gtest/gtest.h>

#include <QJsonObject>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeArchive.h"
#include <memory>

#include "ProgramRun.h"
#include "QueryFixture.h"

namespace {

using namespace remotetest;
using namespace testsupport;
using Clock = std::chrono::steady_clock;

// The tabs' watchdog interval of the runs.
constexpr int kIntervalMs = 1000;
const char* const kStartTitle = "OrveNIX v. 5.55";
const char* const kLogonTitle = "^Logon$";
const char* const kFiltersTitle = "Filter Settings$";
const char* const kErrorTitle = "^Error$";

double Since(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

class RemoteProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        FShots = fs::path(ORVENIX_BINARY_DIR) / "app_remote_screenshots";
        fs::create_directories(FShots);
    }

    // The settings file of the run's working folder, naming the fake.
    void WriteSettings(std::uint16_t port, const std::string& password)
    {
        std::string upper = password;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        querytest::WriteAll(run.Work() / "QVNQRClient.ini",
                            "[Qvnqrclient]\nIPAddress=127.0.0.1\nOwnIPAddress=127.0.0.1\nPort=" + std::to_string(port) +
                                "\nUser=doctor\n[Passwords]\nLogon1=" + querytest::PythonHash(upper) + "\n");
    }

    void Start()
    {
        ASSERT_TRUE(run.Start({{"ORVENIX_WATCHDOG_MS", std::to_string(kIntervalMs)}}));
        // The start question, answered Yes by the Enter key.
        const std::optional<long> question = WaitForWindow(kStartTitle, 90000, run.Pid());
        ASSERT_TRUE(question) << run.Stderr();
        // Until that window goes (the About window that follows has its title).
        const auto asking = [&] {
            for (long id : FindWindows(run.Pid(), kStartTitle))
                if (id == *question) return true;
            return false;
        };
        for (int i = 0; i < 40 && asking(); ++i) {
            Xdotool("windowfocus " + std::to_string(*question));
            if (asking()) KeyPress("Return");
            SleepMs(300);
        }
        ASSERT_FALSE(asking());
    }

    // The screen place of a point of the logon window's top panel (below
    // the window's 1-pixel border and 19-pixel caption bar).
    QPoint LogonPoint(int x, int y) const { return FLogon.topLeft() + QPoint(1 + x, 20 + y); }
    void ClickLogon(int x, int y)
    {
        const QPoint p = LogonPoint(x, y);
        ClickAt(p.x(), p.y());
    }
    // The logon window: the widest shown window of that name (the name
    // may also be found on a smaller window of the program's).
    bool WaitForLogon()
    {
        if (!WaitForWindow(kLogonTitle, 90000, run.Pid())) return false;
        for (int i = 0; i < 100; ++i) {
            for (long id : FindWindows(run.Pid(), kLogonTitle))
                if (const std::optional<WindowGeometry> g = GeometryOf(id); g && g->width >= 1024) {
                    FLogon = QRect(g->x, g->y, g->width, g->height);
                    SleepMs(500);
                    return true;
                }
            SleepMs(100);
        }
        return false;
    }
    // The user-name and password edits, in screen grabs.
    QRect UserEdit() const { return QRect(LogonPoint(500, 316), QSize(160, 22)); }
    QRect PasswordEdit() const { return QRect(LogonPoint(500, 352), QSize(160, 22)); }

    // Types the password into the logon's password edit and presses Enter.
    void LogOn(const std::string& password)
    {
        ClickLogon(580, 363);
        Type(password);
        KeyPress("Return");
    }

    // The tab's filter window, opened by the patient list's Find button and
    // applied by the Enter key: a watched query.
    void ApplyFilters()
    {
        // The patient-list window (it has no name), by its size.
        std::optional<WindowGeometry> list;
        for (int i = 0; i < 100 && !list; ++i) {
            std::istringstream ids(RunCommand("xdotool search --onlyvisible --pid " + std::to_string(run.Pid())).output);
            for (std::string id; !list && std::getline(ids, id);)
                if (const auto g = GeometryOf(std::atol(id.c_str())); g && g->width == 532 && g->height == 627)
                    list = g;
            if (!list) SleepMs(100);
        }
        ASSERT_TRUE(list);
        ClickAt(list->x + list->width - 133, list->y + list->height - 21);
        const std::optional<long> filters = WaitForWindow(kFiltersTitle, 20000, run.Pid());
        ASSERT_TRUE(filters);
        SleepMs(300);
        Xdotool("windowfocus " + std::to_string(*filters));
        // No settling time: the query's arrival is timed from here on.
        Xdotool("key Return", 0);
    }

    QImage Grab(const std::string& name) { return GrabScreen((FShots / (name + ".png")).string()); }
    bool Shown(const std::string& name) { return !FindWindows(run.Pid(), name).empty(); }
    // Whether the logon window is shown.
    bool LogonShown()
    {
        for (long id : FindWindows(run.Pid(), kLogonTitle))
            if (const std::optional<WindowGeometry> g = GeometryOf(id); g && g->width >= 1024) return true;
        return false;
    }
    static void Type(const std::string& text) { Xdotool("type --delay 40 " + ShellQuote(text)); }
    // Presses Enter in a box of the program.
    void Answer(long box)
    {
        Xdotool("windowfocus " + std::to_string(box));
        KeyPress("Return");
    }

    ProgramRun run{"program"};
    fs::path FShots;
    QRect FLogon;
};

// A fake that never answers: the first query after the start is not watched
// and brings no box; a query from the filter window is resent after one and
// two intervals, the third silent interval brings the error box, and its OK
// ends the program with exit code 1.
TEST_F(RemoteProgram, SilentArchiveResendsTwiceThenTheBoxEndsTheProgramWithCodeOne)
{
    FakeArchive fake("silent");
    WriteSettings(fake.Port(), "Falcon9");
    Start();
    ASSERT_TRUE(WaitForLogon()) << run.Stderr();
    LogOn("Falcon9");
    const QJsonObject first = fake.WaitFor("received", 30000);
    ASSERT_EQ(first.value("type").toInt(), 211) << run.Stderr();
    // Unwatched: no resend and no box after three intervals and more.
    SleepMs(4 * kIntervalMs);
    fake.Poll();
    EXPECT_EQ(fake.Count("received"), 1);
    EXPECT_FALSE(Shown(kErrorTitle));
    Grab("remote_watchdog_first_query");

    ApplyFilters();
    std::vector<Clock::time_point> sent;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject query = fake.WaitFor("received", 10 * kIntervalMs);
        ASSERT_EQ(query.value("type").toInt(), 211) << "query " << i + 1 << " of the watched period";
        sent.push_back(Clock::now());
    }
    const std::optional<long> box = WaitForWindow(kErrorTitle, 10 * kIntervalMs, run.Pid());
    const double boxAfter = Since(sent.back());
    ASSERT_TRUE(box);
    // Resends one interval apart (the sanitizers slow the program down; the
    // times are those at which this side read the fake's lines).
    for (std::size_t i = 1; i < sent.size(); ++i) {
        const double gap = std::chrono::duration<double, std::milli>(sent[i] - sent[i - 1]).count();
        EXPECT_GT(gap, 0.75 * kIntervalMs) << "resend " << i;
        EXPECT_LT(gap, 3.0 * kIntervalMs) << "resend " << i;
    }
    EXPECT_GT(boxAfter, 0.5 * kIntervalMs);
    EXPECT_LT(boxAfter, 4.0 * kIntervalMs);
    fake.Poll();
    EXPECT_EQ(fake.Count("received"), 4);
    Grab("remote_watchdog_box");
    EXPECT_TRUE(run.Child().Running()) << "the program ended before the box was answered";
    Answer(*box);
    EXPECT_EQ(run.Child().Wait(30000), 1) << run.Stderr();
}

// A fake that answers: the watched query's reply stops the watchdog.
TEST_F(RemoteProgram, AReplyStopsTheWatchdog)
{
    FakeArchive fake("normal",
                     R"({"patients": [{"texts": ["ID1", "DOE^JOHN", "", "M", ""], "studies": [
                          {"texts": ["S1", "1.2.1", "", "", "CT", "", "", "", ""], "series": [
                            {"images": 1, "texts": ["1", "1.2.1.1", "", "", "CT", "", "", ""],
                             "folder": "a/", "status": 1}]}]}]})");
    WriteSettings(fake.Port(), "Falcon9");
    Start();
    ASSERT_TRUE(WaitForLogon()) << run.Stderr();
    LogOn("Falcon9");
    ASSERT_EQ(fake.WaitFor("received", 30000).value("type").toInt(), 211) << run.Stderr();
    ASSERT_FALSE(fake.WaitFor("sent").isEmpty());
    ApplyFilters();
    ASSERT_EQ(fake.WaitFor("received", 10 * kIntervalMs).value("type").toInt(), 211);
    ASSERT_FALSE(fake.WaitFor("sent").isEmpty());
    SleepMs(4 * kIntervalMs);
    fake.Poll();
    EXPECT_EQ(fake.Count("received"), 2);
    EXPECT_FALSE(Shown(kErrorTitle));
    EXPECT_TRUE(run.Child().Running());
    Grab("remote_watchdog_stopped");
}

// The logon window before the fake: the password typed with xdotool is
// drawn as "*" only (the password edit's pixels equal those of the user
// edit holding as many "*", and differ from the user edit holding the
// password), Enter logs on and the remote tab queries the fake with the
// user and the password. The run then ends through the watchdog (the fake
// gone), and the password is in no file the run wrote under its working,
// home and XDG folders, not on its standard output or error, and not in
// what the fake printed.
TEST_F(RemoteProgram, LogonMaskedThenRemoteTabAndThePasswordNowhereElse)
{
    const std::string password = "Merlin7q";
    const std::string stars(password.size(), '*');
    std::optional<FakeArchive> fake(std::in_place, "normal",
                                    R"({"patients": [{"texts": ["ID1", "DOE^JOHN", "", "M", ""], "studies": [
                                         {"texts": ["S1", "1.2.1", "", "", "CT", "", "", "", ""], "series": [
                                           {"images": 1, "texts": ["1", "1.2.1.1", "", "", "CT", "", "", ""],
                                            "folder": "a/", "status": 1}]}]}]})");
    WriteSettings(fake->Port(), password);
    Start();
    ASSERT_TRUE(WaitForLogon()) << run.Stderr();
    const QImage empty = Grab("remote_logon_empty");

    // The user edit holds as many "*" as the password has letters; the
    // password is typed into its edit; each edit is cut out of a grab taken
    // while the other one has the focus (no caret in the cut).
    ClickLogon(580, 327);
    KeyPress("ctrl+a");
    Type(stars);
    ClickLogon(580, 363);
    Type(password);
    const QImage userStars = Grab("remote_logon_user_stars").copy(UserEdit());
    ClickLogon(580, 327);
    const QImage masked = Grab("remote_logon_password_masked").copy(PasswordEdit());
    // The user edit with the password in the clear, for the comparison's sake.
    KeyPress("ctrl+a");
    Type(password);
    ClickLogon(580, 363);
    const QImage userPlain = Grab("remote_logon_user_plain").copy(UserEdit());
    EXPECT_NE(masked, empty.copy(PasswordEdit())) << "nothing drawn in the password edit";
    EXPECT_EQ(masked, userStars) << "the password edit shows other than one \"*\" per letter";
    EXPECT_NE(masked, userPlain);
    ClickLogon(580, 327);
    KeyPress("ctrl+a");
    Type("doctor");
    KeyPress("Return");

    const QJsonObject query = fake->WaitFor("received", 30000);
    ASSERT_EQ(query.value("type").toInt(), 211) << run.Stderr();
    EXPECT_EQ(query.value("fields").toObject().value("user").toString(), "doctor");
    EXPECT_EQ(query.value("fields").toObject().value("password_length").toInt(), int(password.size()));
    ASSERT_FALSE(fake->WaitFor("sent").isEmpty());
    SleepMs(1000);
    Grab("remote_logon_remote_tab");

    // The archive goes away; a watched query ends the run.
    fake->Poll();
    const std::string archiveOutput = fake->Output();
    fake.reset();
    ApplyFilters();
    const std::optional<long> box = WaitForWindow(kErrorTitle, 20 * kIntervalMs, run.Pid());
    ASSERT_TRUE(box);
    Answer(*box);
    EXPECT_EQ(run.Child().Wait(30000), 1) << run.Stderr();

    std::string upper = password;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int files = 0;
    bool userSeen = false;
    for (const auto& e : fs::recursive_directory_iterator(run.Root())) {
        if (!e.is_regular_file()) continue;
        ++files;
        const std::string text = ReadWholeFile(e.path().string());
        userSeen = userSeen || text.find("doctor") != std::string::npos;
        EXPECT_EQ(text.find(password), std::string::npos) << e.path();
        EXPECT_EQ(text.find(upper), std::string::npos) << e.path();
    }
    // The search reads what the run wrote: the settings file holds the user.
    EXPECT_GE(files, 3);
    EXPECT_TRUE(userSeen);
    EXPECT_EQ(archiveOutput.find(password), std::string::npos);
    EXPECT_NE(archiveOutput.find("doctor"), std::string::npos);
}

// "Do_not_Logon": no remote tab (the fake hears nothing) and no message.
TEST_F(RemoteProgram, LogonCancelledGivesNoRemoteTabAndNoMessage)
{
    FakeArchive fake("normal");
    WriteSettings(fake.Port(), "Falcon9");
    Start();
    ASSERT_TRUE(WaitForLogon()) << run.Stderr();
    ClickLogon(639, 424);
    for (int i = 0; i < 50 && LogonShown(); ++i) SleepMs(100);
    EXPECT_FALSE(LogonShown());
    SleepMs(3000);
    Grab("remote_logon_cancelled");
    fake.Poll();
    EXPECT_EQ(fake.Count("connection"), 0);
    for (long id : FindWindows(run.Pid())) {
        const std::string name = WindowName(id);
        // No error box.
        EXPECT_NE(name.rfind("Error", 0), 0u) << name;
    }
    EXPECT_TRUE(run.Child().Running());
}

}  // namespace
