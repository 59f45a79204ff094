#pragma once
// Helpers of the end-to-end tests that start a program as a child process on
// an X server (Xvfb around the test program) and drive it from outside:
// the child's start and stop with a private home, configuration and cache
// folder; its windows found with xdotool (by name, by process); keys and
// clicks sent with xdotool; the screen grabbed from the X server; a picture
// looked for in a grab.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QScreen>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/RunCommand.h"

namespace testsupport {

// Quotes a text for the shell.
inline std::string ShellQuote(const std::string& s)
{
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A program started as a child process. Its standard output and error go to
// "<logs>.out" and "<logs>.err"; HOME, XDG_CONFIG_HOME and XDG_CACHE_HOME point
// into `root` ("home", "config", "cache"), made when missing. A child still
// running when the object goes is killed.
class ChildProgram {
public:
    struct Options {
        std::string program;                                         // the executable
        std::vector<std::string> arguments;                          // after the program's name
        std::string folder;                                          // its current folder
        std::string root;                                            // the private home, config and cache
        std::string logs;                                            // output files without their ending
        std::vector<std::pair<std::string, std::string>> environment;  // set on top
    };

    ChildProgram() = default;
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;
    ~ChildProgram()
    {
        if (FPid > 0 && FExit == kRunning) {
            ::kill(FPid, SIGKILL);
            ::waitpid(FPid, nullptr, 0);
        }
    }

    // Starts the child; false (with the reason in Error()) when it cannot.
    bool Start(const Options& o)
    {
        FOptions = o;
        std::error_code ec;
        for (const char* sub : {"home", "config", "cache"}) std::filesystem::create_directories(o.root + "/" + sub, ec);
        std::filesystem::create_directories(std::filesystem::path(o.logs).parent_path(), ec);
        // Everything the child needs is made before the fork: the child only
        // calls what is safe after it.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = name == "HOME" || name == "XDG_CONFIG_HOME" || name == "XDG_CACHE_HOME";
            for (const auto& [n, v] : o.environment) replaced = replaced || n == name;
            if (!replaced) env.push_back(entry);
        }
        env.push_back("HOME=" + o.root + "/home");
        env.push_back("XDG_CONFIG_HOME=" + o.root + "/config");
        env.push_back("XDG_CACHE_HOME=" + o.root + "/cache");
        for (const auto& [n, v] : o.environment) env.push_back(n + "=" + v);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args{o.program};
        args.insert(args.end(), o.arguments.begin(), o.arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = o.logs + ".out", err = o.logs + ".err";
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (outFd < 0 || errFd < 0) {
            FError = "cannot open " + out + " or " + err;
            if (outFd >= 0) ::close(outFd);
            if (errFd >= 0) ::close(errFd);
            return false;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(outFd, 1);
            ::dup2(errFd, 2);
            if (::chdir(o.folder.c_str()) != 0) ::_exit(126);
            ::execve(o.program.c_str(), argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(outFd);
        ::close(errFd);
        if (pid < 0) {
            FError = "fork failed";
            return false;
        }
        FPid = pid;
        FExit = kRunning;
        return true;
    }

    pid_t Pid() const { return FPid; }
    const std::string& Error() const { return FError; }
    bool Running()
    {
        Poll();
        return FPid > 0 && FExit == kRunning;
    }
    // The exit code after it ended (128 + signal when killed by one); -1 when
    // it still runs after `ms`.
    int Wait(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (Running() && std::chrono::steady_clock::now() < end) SleepMs(50);
        return FExit == kRunning ? -1 : FExit;
    }
    std::string Stdout() const { return ReadWholeFile(FOptions.logs + ".out"); }
    std::string Stderr() const { return ReadWholeFile(FOptions.logs + ".err"); }

private:
    static constexpr int kRunning = -1000;
    void Poll()
    {
        if (FPid <= 0 || FExit != kRunning) return;
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) != FPid) return;
        FExit = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -2;
    }

    Options FOptions;
    pid_t FPid = -1;
    int FExit = kRunning;
    std::string FError;
};

// ---- X windows through xdotool -------------------------------------------

struct WindowGeometry {
    long id = 0;
    int x = 0, y = 0, width = 0, height = 0;
};

// The ids of the shown windows of process `pid`, and when `name` is given,
// whose names match that regular expression. (xdotool's conditions are
// joined by "or" unless --all is given; a window whose title is set through
// _NET_WM_NAME alone matches no name, so no name means none is asked.)
inline std::vector<long> FindWindows(pid_t pid, const std::string& name = std::string())
{
    std::string command = "xdotool search --all --onlyvisible --pid " + std::to_string(pid);
    if (!name.empty()) command += " --name " + ShellQuote(name);
    const CommandResult r = RunCommand(command);
    std::vector<long> ids;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) ids.push_back(std::stol(line));
    return ids;
}

// Waits (at most `ms`) until a shown window whose name matches `name` exists,
// as `xdotool search --sync` does; its id.
inline std::optional<long> WaitForWindow(const std::string& name, int ms, pid_t pid = 0)
{
    std::string command = "timeout " + std::to_string((ms + 999) / 1000) + " xdotool search --all --sync --onlyvisible ";
    if (pid > 0) command += "--pid " + std::to_string(pid) + " ";
    const CommandResult r = RunCommand(command + "--name " + ShellQuote(name));
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) return std::stol(line);
    return std::nullopt;
}

inline std::string WindowName(long id)
{
    std::string name = RunCommand("xdotool getwindowname " + std::to_string(id)).output;
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

// The window's place on the screen and its size (without a window manager,
// as on Xvfb, the client area is the whole window).
inline std::optional<WindowGeometry> GeometryOf(long id)
{
    const CommandResult r = RunCommand("xdotool getwindowgeometry --shell " + std::to_string(id));
    if (r.status != 0) return std::nullopt;
    WindowGeometry g;
    g.id = id;
    int found = 0;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") g.x = value, ++found;
        else if (key == "Y") g.y = value, ++found;
        else if (key == "WIDTH") g.width = value, ++found;
        else if (key == "HEIGHT") g.height = value, ++found;
    }
    if (found != 4) return std::nullopt;
    return g;
}

// Waits (at most `ms`) until process `pid` shows a window for which `match`
// holds; its geometry.
template <typename Match>
std::optional<WindowGeometry> WaitForWindowOf(pid_t pid, const Match& match, int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        for (long id : FindWindows(pid))
            if (const std::optional<WindowGeometry> g = GeometryOf(id); g && match(*g)) return g;
        SleepMs(100);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

// xdotool with its arguments; whether it succeeded.
inline bool Xdotool(const std::string& arguments, int settleMs = 150)
{
    const bool ok = RunCommand("xdotool " + arguments).status == 0;
    SleepMs(settleMs);
    return ok;
}

inline bool KeyPress(const std::string& keys) { return Xdotool("key " + keys); }
inline bool MoveMouse(int x, int y) { return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y)); }
inline bool ClickAt(int x, int y, int button = 1)
{
    return MoveMouse(x, y) && Xdotool("click " + std::to_string(button));
}

// The application object that drawing text and grabbing the screen in the
// test process need (fonts and screen come from the same X server as the
// program's); made once when none exists.
inline void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "on_screen_tests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
}

// The whole screen as the X server holds it (its root window read by this
// process, with no program started per grab), kept in `file` (its ending
// gives the format); a null image when the grab failed.
inline QImage GrabScreen(const std::string& file)
{
    EnsureGuiApplication();
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Every monitor of the screen, also when RandR splits it into several.
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect all = screen ? screen->virtualGeometry() : QRect();
        const QImage image =
            screen ? screen->grabWindow(0, all.x(), all.y(), all.width(), all.height()).toImage().convertToFormat(
                         QImage::Format_RGB32)
                   : QImage();
        if (!image.isNull()) {
            // Written for the record with fast compression (zlib level 1).
            QImageWriter writer(QString::fromStdString(file));
            writer.setQuality(80);
            writer.write(image);
            return image;
        }
        SleepMs(200);
    }
    return QImage();
}

// One line of `text` in `font` from the top-left corner, `pen` on
// `background`: as wide as the text (plus one) and as high as the font's
// line, as the program's labels draw it.
inline QImage TextLine(const QFont& font, const std::string& text, QColor background = Qt::white,
                       QColor pen = Qt::black)
{
    EnsureGuiApplication();
    const QString s = QString::fromStdString(text);
    const QFontMetrics metrics(font);
    QImage picture(metrics.horizontalAdvance(s) + 1, metrics.height(), QImage::Format_RGB32);
    picture.fill(background);
    QPainter p(&picture);
    p.setFont(font);
    p.setPen(pen);
    p.drawText(picture.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
    p.end();
    return picture;
}

// ---- Pictures in a grab --------------------------------------------------

// Where `picture` lies in `screen` inside `area` (x, y, width, height of the
// screen to search; the whole screen when empty), every pixel equal except
// those for which `ignore(x, y, screenPixel)` (picture coordinates) holds; the
// best place found and its differing pixels (-1 when the picture cannot lie in
// the area). Candidates come from one row of the picture with many distinct
// values, matched exactly in the screen's rows outside ignored pixels.
template <typename Ignore>
std::pair<QPoint, int> FindPicture(const QImage& screenImage, const QImage& pictureImage, const Ignore& ignore,
                                   QRect area = QRect())
{
    // Both read through their rows in one format: a grab is searched at
    // every place of the area, and QImage::pixel per pixel costs most of
    // the search. The values are those QImage::pixel gives.
    const auto words = [](const QImage& image) {
        const QImage::Format f = image.format();
        return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied
                   ? image
                   : image.convertToFormat(QImage::Format_ARGB32);
    };
    const QImage screen = words(screenImage), picture = words(pictureImage);
    const auto row = [](const QImage& image, int y) { return reinterpret_cast<const QRgb*>(image.constScanLine(y)); };
    // QImage::pixel sets the alpha of RGB32 pixels.
    const QRgb screenAlpha = screen.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    const QRgb pictureAlpha = picture.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    if (area.isNull()) area = screen.rect();
    area = area.intersected(screen.rect());
    const int w = picture.width(), h = picture.height();
    std::pair<QPoint, int> best{QPoint(-1, -1), -1};
    if (w <= 0 || h <= 0 || area.width() < w || area.height() < h) return best;
    // The key row: the one with the most changes between neighbours.
    int keyRow = h / 2, most = -1;
    for (int y = 0; y < h; ++y) {
        const QRgb* p = row(picture, y);
        int changes = 0;
        for (int x = 1; x < w; ++x) changes += (p[x] | pictureAlpha) != (p[x - 1] | pictureAlpha);
        if (changes > most) most = changes, keyRow = y;
    }
    auto differing = [&](int left, int top, int limit) {
        int n = 0;
        for (int y = 0; y < h && n <= limit; ++y) {
            const QRgb* p = row(picture, y);
            const QRgb* s = row(screen, top + y) + left;
            for (int x = 0; x < w; ++x)
                if ((s[x] & 0xFFFFFF) != (p[x] & 0xFFFFFF) && !ignore(x, y, s[x] | screenAlpha)) ++n;
        }
        return n;
    };
    const QRgb* key = row(picture, keyRow);
    for (int top = area.top(); top + h <= area.bottom() + 1; ++top) {
        const QRgb* line = row(screen, top + keyRow);
        for (int left = area.left(); left + w <= area.right() + 1; ++left) {
            bool matches = true;
            for (int x = 0; x < w && matches; ++x) {
                const QRgb s = line[left + x];
                matches = (s & 0xFFFFFF) == (key[x] & 0xFFFFFF) || ignore(x, keyRow, s | screenAlpha);
            }
            if (!matches) continue;
            const int n = differing(left, top, best.second < 0 ? w * h : best.second);
            if (best.second < 0 || n < best.second) best = {QPoint(left, top), n};
            if (n == 0) return best;
        }
    }
    return best;
}

}  // namespace testsupport

namespace testsupport {

// The shown window of process `pid` whose name matches the regular
// expression `name`; the names are read one by one, as xdotool's own name
// search misses names set only through _NET_WM_NAME.
inline std::optional<WindowGeometry> NamedWindowOf(pid_t pid, const std::string& name)
{
    const std::regex pattern(name);
    for (long id : FindWindows(pid))
        if (std::regex_search(WindowName(id), pattern))
            if (const std::optional<WindowGeometry> g = GeometryOf(id)) return g;
    return std::nullopt;
}

// Waits (at most `ms`) for the window named `title` of `program` and
// answers it with Enter until that window goes; an empty text, else what
// went wrong. A window of the same name that comes up meanwhile (About
// carries the start question's title) is left alone.
inline std::string AnswerWithEnter(ChildProgram& program, const std::string& title, int ms)
{
    std::optional<WindowGeometry> window;
    for (int waited = 0; waited < ms && !window && program.Running(); waited += 100)
        if (!(window = NamedWindowOf(program.Pid(), title))) SleepMs(100);
    if (!window) return "no window named " + title + "; standard error:\n" + program.Stderr();
    for (int i = 0; i < 20; ++i) {
        Xdotool("windowfocus --sync " + std::to_string(window->id), 100);
        KeyPress("Return");
        const std::vector<long> shown = FindWindows(program.Pid());
        if (std::find(shown.begin(), shown.end(), window->id) == shown.end()) return std::string();
        SleepMs(300);
    }
    return "the window named " + title + " stayed up";
}

// The program's name, which the start question and About carry in their
// titles (a regular expression).
inline const char* const kProgramTitle = "OrveNIX v\\. 5\\.55";

// About, which the viewer's start leaves up, closed by its Ok button (77 x 27,
// 12 pixels in from its bottom right corner); waits at most `ms` for it to
// come. An empty text when it was closed or never came, else what went wrong.
inline std::string CloseAbout(pid_t pid, int ms = 3000)
{
    std::optional<WindowGeometry> about;
    for (int waited = 0; !(about = NamedWindowOf(pid, kProgramTitle)) && waited < ms; waited += 100) SleepMs(100);
    if (!about) return std::string();
    ClickAt(about->x + about->width - 12 - 77 / 2, about->y + about->height - 12 - 27 / 2);
    for (int i = 0; i < 30; ++i) {
        if (!NamedWindowOf(pid, kProgramTitle)) return std::string();
        SleepMs(100);
    }
    return "About stayed up";
}

// The patient rows of the patient-list window: the desktop colour (red 16,
// green 58, blue 107), 28 pixels high on a screen 1280 wide.
inline constexpr QRgb kPatientRowColour = 0x103A6B;
inline constexpr int kPatientRowHeight = 28;

// The tops of the patient rows shown in the patient-list window at `list`:
// the rows lie one below the other from the list's top, each
// kPatientRowHeight high in kPatientRowColour; the band they make is found in
// the grab down a column just inside its left end (given back in `rowLeft`
// when that is not null). Empty when no whole band of rows is found.
inline std::vector<int> PatientRowTops(const QImage& screen, const WindowGeometry& list, int* rowLeft = nullptr)
{
    std::vector<int> tops;
    const int bottom = list.y + list.height / 2;
    int x = -1, top = -1;
    for (int y = list.y; y < bottom && x < 0; ++y)
        for (int c = list.x; c < list.x + 40; ++c)
            if ((screen.pixel(c, y) & 0xFFFFFF) == kPatientRowColour) {
                x = c, top = y;
                break;
            }
    if (x < 0) return tops;
    if (rowLeft) *rowLeft = x;
    int end = top;
    while (end < bottom && (screen.pixel(x + 2, end) & 0xFFFFFF) == kPatientRowColour) ++end;
    if ((end - top) % kPatientRowHeight != 0) return tops;
    for (int y = top; y < end; y += kPatientRowHeight) tops.push_back(y);
    return tops;
}

// The layout pictures' light-orange titles (View, M_P_R, Localizer) in the
// lower part of the patient-list window.
inline constexpr QRgb kLayoutTitleColour = 0xF8D290;

// The top left of the leftmost layout-picture title in the lower half of the
// patient-list window at `list`; none while no picture shows.
inline std::optional<QPoint> LeftmostLayoutTitle(const QImage& screen, const WindowGeometry& list)
{
    if (screen.isNull()) return std::nullopt;
    for (int x = list.x; x < list.x + list.width; ++x)
        for (int y = list.y + list.height / 2; y < list.y + list.height; ++y)
            if ((screen.pixel(x, y) & 0xFFFFFF) == kLayoutTitleColour) {
                int top = y;
                while (top > 0 && (screen.pixel(x, top - 1) & 0xFFFFFF) == kLayoutTitleColour) --top;
                return QPoint(x, top);
            }
    return std::nullopt;
}

#ifdef ORVENIX_BINARY_DIR
// The options that start this build's program in `folder` on the test's X
// server, with its home, configuration and cache folders under `run`/user and
// its output in `run`/`logs`.out and .err.
inline ChildProgram::Options ProgramOptions(const std::filesystem::path& run, const std::string& folder,
                                            const std::string& logs = "orvenix")
{
    ChildProgram::Options o;
    o.program = std::string(ORVENIX_BINARY_DIR) + "/src/app/orvenix";
    o.folder = folder;
    o.root = (run / "user").string();
    o.logs = (run / logs).string();
    o.environment = {{"QT_QPA_PLATFORM", "xcb"}};
    return o;
}
#endif

// The largest difference of grey level between two pictures of one size
// (-1 when their sizes differ).
inline int WorstGreyDifference(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size()) return -1;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) worst = std::max(worst, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    return worst;
}

// DCMTK's picture of a frame (from 0) of `file` on its values' smallest to
// largest value.
inline QImage DcmtkPicture(const std::string& file, int frame, const std::string& out)
{
    const CommandResult r = RunCommand("dcmj2pnm -q +Wm +F " + std::to_string(frame + 1) + " " + ShellQuote(file) +
                                       " " + ShellQuote(out));
    EXPECT_EQ(r.status, 0) << r.output;
    return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
}

}  // namespace testsupport
