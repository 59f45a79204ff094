// Starts a viewer on an X display and watches the screen from outside the
// process, so that any viewer is timed the same way (bench/viewer_peer.sh).
//
//   first_image_probe [--answer TITLE]... [--fill TITLE] [--idle] [--cells N]
//                     [--settle-ms MS] [--server PID] [--smaps FILE]
//                     [--timeout S] [--trace] -- PROGRAM [ARGS...]
//
// The root window is read (MIT-SHM) every few milliseconds from the start of
// PROGRAM. The screen is cut into 4 x 4 pixel cells; a cell shows image
// pixels when all its pixels are grey (red = green = blue), none is black or
// white, no level covers more than half of it, it changes both along its
// rows and down its columns, and it differs from the screen read before the
// start. Text (its ground covers most of a cell, or is black, white or a
// colour), flat, coloured or shaded widgets (a gradient changes one way
// only) and bare backgrounds fail one of these; a grey-scale picture with
// noise passes. "First image on
// screen" is the first read with at least N such cells (default 192, 3,072
// pixels). --answer presses Enter in the top-level window named TITLE as
// soon as it is shown, as a user answers a start question or closes a
// splash; given again, the next such window shown gets the next Enter.
// --fill moves the top-level window named TITLE to the screen's corner and
// sizes it to the whole screen as soon as it is shown (there is no window
// manager to do so), so that a viewer whose window opens small draws as
// much as one that opens full screen.
// --idle waits for no image: the start is over when every answer is given
// and another window is shown.
// --trace prints the time, count and box of the image cells of each read
// that finds some, to standard error.
//
// Then the program is left until it is idle (its processor time grows by
// less than 2 % and its resident set by less than 1 MiB over --settle-ms),
// its memory is read again and it is killed. Printed, one "key value" a line:
//   answerK_ms (each Enter), first_image_ms, cells, cells_before (the read before it),
//   at_image_* and idle_* memory from /proc/PID/smaps_rollup in KiB (rss,
//   pss, anon, shmem = Pss_Shmem, private), idle_ms.
// --server names the X server's process: what the program costs it is read
// from its /proc/PID/smaps before the start and at idle, printed as
// server_rss_kib (the growth of its resident set outside the shared memory
// segments, which the clients map and count) and server_pss_kib (the growth
// of its Pss, which splits those segments between server and client).
// --smaps copies the program's /proc/PID/smaps at idle to FILE.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "first_image_probe: %s\n", why.c_str());
    std::exit(3);
}

struct Options {
    std::vector<std::string> answers;
    std::string fill;
    pid_t server = 0;
    std::string smaps;
    bool idle = false;
    int cells = 192;
    bool trace = false;
    int settleMs = 1000;
    int timeoutS = 120;
    std::vector<char*> program;
};

Options Parse(int argc, char** argv)
{
    Options o;
    int i = 1;
    const auto value = [&](const char* name) -> const char* {
        if (i + 1 >= argc) Fail(std::string(name) + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--answer") o.answers.emplace_back(value("--answer"));
        else if (a == "--fill") o.fill = value("--fill");
        else if (a == "--server") o.server = pid_t(std::atol(value("--server")));
        else if (a == "--smaps") o.smaps = value("--smaps");
        else if (a == "--idle") o.idle = true;
        else if (a == "--cells") o.cells = std::atoi(value("--cells"));
        else if (a == "--trace") o.trace = true;
        else if (a == "--settle-ms") o.settleMs = std::atoi(value("--settle-ms"));
        else if (a == "--timeout") o.timeoutS = std::atoi(value("--timeout"));
        else Fail("unknown option \"" + a + "\"");
    }
    for (; i < argc; ++i) o.program.push_back(argv[i]);
    if (o.program.empty()) Fail("no program after --");
    o.program.push_back(nullptr);
    return o;
}

// The root window read through shared memory.
class RootReader {
public:
    explicit RootReader(Display* display) : FDisplay(display)
    {
        if (!XShmQueryExtension(display)) Fail("the X server has no MIT-SHM");
        const int screen = DefaultScreen(display);
        FRoot = RootWindow(display, screen);
        FWidth = DisplayWidth(display, screen);
        FHeight = DisplayHeight(display, screen);
        FImage = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                 nullptr, &FInfo, FWidth, FHeight);
        if (!FImage || FImage->bits_per_pixel != 32) Fail("needs a 24- or 32-bit screen");
        FInfo.shmid = shmget(IPC_PRIVATE, std::size_t(FImage->bytes_per_line) * FHeight, IPC_CREAT | 0600);
        if (FInfo.shmid < 0) Fail("shmget failed");
        FInfo.shmaddr = FImage->data = static_cast<char*>(shmat(FInfo.shmid, nullptr, 0));
        FInfo.readOnly = False;
        if (!XShmAttach(display, &FInfo)) Fail("XShmAttach failed");
        XSync(display, False);
        shmctl(FInfo.shmid, IPC_RMID, nullptr);
    }
    ~RootReader()
    {
        XShmDetach(FDisplay, &FInfo);
        XDestroyImage(FImage);
        shmdt(FInfo.shmaddr);
    }
    void Read()
    {
        if (!XShmGetImage(FDisplay, FRoot, FImage, 0, 0, AllPlanes)) Fail("XShmGetImage failed");
    }
    std::uint32_t At(int x, int y) const
    {
        return reinterpret_cast<const std::uint32_t*>(FImage->data + std::size_t(y) * FImage->bytes_per_line)[x];
    }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    Window Root() const { return FRoot; }

private:
    Display* FDisplay;
    Window FRoot = 0;
    int FWidth = 0, FHeight = 0;
    XImage* FImage = nullptr;
    XShmSegmentInfo FInfo{};
};

constexpr int kCell = 4;

// Where image cells were found: their box on the screen.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

// The cells of the current read that show image pixels (see the header).
int ImageCells(const RootReader& screen, const std::vector<std::uint32_t>& before, Box& box)
{
    int found = 0;
    const int w = screen.Width();
    for (int cy = 0; cy + kCell <= screen.Height(); cy += kCell) {
        for (int cx = 0; cx + kCell <= w; cx += kCell) {
            bool grey = true, changed = false, across = false, down = false;
            int level[kCell * kCell], n = 0;
            for (int y = cy; y < cy + kCell && grey; ++y) {
                for (int x = cx; x < cx + kCell; ++x) {
                    const std::uint32_t p = screen.At(x, y) & 0xffffff;
                    const int r = int(p >> 16), g = int((p >> 8) & 255), b = int(p & 255);
                    if (r != g || g != b || r == 0 || r == 255) {
                        grey = false;
                        break;
                    }
                    changed |= p != (before[std::size_t(y) * w + x] & 0xffffff);
                    across |= x > cx && p != (screen.At(x - 1, y) & 0xffffff);
                    down |= y > cy && p != (screen.At(x, y - 1) & 0xffffff);
                    level[n++] = r;
                }
            }
            if (!grey || !changed || !across || !down) continue;
            // No level covers more than half the cell (text on a plain ground does).
            int most = 0;
            for (int i = 0; i < n; ++i) most = std::max(most, int(std::count(level, level + n, level[i])));
            if (most > n / 2) continue;
            ++found;
            box = {std::min(box.left, cx), std::min(box.top, cy), std::max(box.right, cx + kCell),
                   std::max(box.bottom, cy + kCell)};
        }
    }
    return found;
}

// The first viewable top-level window named `title` (any window when empty)
// that is not in `skip`, or 0.
Window ShownWindow(Display* display, Window root, const std::string& title, const std::vector<Window>& skip = {})
{
    Window rootBack = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(display, root, &rootBack, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes{};
        if (std::find(skip.begin(), skip.end(), children[i]) != skip.end()) continue;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        if (title.empty()) {
            found = children[i];
            break;
        }
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name) {
            if (title == name) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

void PressEnter(Display* display, Window window)
{
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.subwindow = None;
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, XStringToKeysym("Return"));
    for (int type : {KeyPress, KeyRelease}) {
        key.type = type;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&key));
    }
    XFlush(display);
}

// /proc/PID/smaps_rollup's fields in KiB.
std::map<std::string, long> Rollup(pid_t pid)
{
    std::map<std::string, long> fields;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos || line.find("kB") == std::string::npos) continue;
        fields[line.substr(0, colon)] = std::atol(line.c_str() + colon + 1);
    }
    return fields;
}

// The X server's resident set outside the shared memory segments its
// clients made (MIT-SHM through System V or memfd), and its Pss, in KiB.
struct ServerMemory {
    long rss = 0, pss = 0;
};

ServerMemory ReadServer(pid_t pid)
{
    ServerMemory m;
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    bool segment = false;
    while (std::getline(in, line)) {
        const std::size_t space = line.find(' '), colon = line.find(':');
        if (line.find('-') < space) {
            // A mapping's first line: "start-end perms offset dev inode  path".
            segment = line.find("/SYSV") != std::string::npos || line.find("/memfd:") != std::string::npos;
            continue;
        }
        if (colon == std::string::npos) continue;
        const std::string key = line.substr(0, colon);
        const long kib = std::atol(line.c_str() + colon + 1);
        if (key == "Rss" && !segment) m.rss += kib;
        if (key == "Pss") m.pss += kib;
    }
    return m;
}

// Processor time of the process in clock ticks.
long CpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && rest >> field; ++k) {
        if (k == 14) utime = std::atol(field.c_str());
        if (k == 15) stime = std::atol(field.c_str());
    }
    return utime + stime;
}

void SayMemory(const char* prefix, pid_t pid)
{
    auto f = Rollup(pid);
    std::printf("%s_rss_kib %ld\n%s_pss_kib %ld\n%s_anon_kib %ld\n%s_shmem_kib %ld\n%s_private_kib %ld\n", prefix,
                f["Rss"], prefix, f["Pss"], prefix, f["Anonymous"], prefix, f["Pss_Shmem"], prefix,
                f["Private_Clean"] + f["Private_Dirty"]);
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = Parse(argc, argv);
    Display* display = XOpenDisplay(nullptr);
    if (!display) Fail("cannot open the display");
    RootReader screen(display);
    screen.Read();
    std::vector<std::uint32_t> before(std::size_t(screen.Width()) * screen.Height());
    for (int y = 0; y < screen.Height(); ++y)
        for (int x = 0; x < screen.Width(); ++x) before[std::size_t(y) * screen.Width() + x] = screen.At(x, y);

    const ServerMemory serverBefore = options.server ? ReadServer(options.server) : ServerMemory{};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const Clock::time_point t0 = Clock::now();
    if (posix_spawnp(&pid, options.program[0], &actions, nullptr, options.program.data(), environ) != 0)
        Fail(std::string("cannot start ") + options.program[0]);
    posix_spawn_file_actions_destroy(&actions);
    const auto end = [&](int code) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::fflush(stdout);
        return code;
    };

    std::vector<Window> answered;
    bool filled = options.fill.empty();
    int last = 0;
    double firstImageMs = -1;
    for (;;) {
        if (MsSince(t0) > options.timeoutS * 1000.0) {
            std::fprintf(stderr, "first_image_probe: nothing within %d s\n", options.timeoutS);
            return end(3);
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) Fail("the program ended");
        if (answered.size() < options.answers.size()) {
            if (Window w = ShownWindow(display, screen.Root(), options.answers[answered.size()], answered)) {
                std::printf("answer%zu_ms %.1f\n", answered.size() + 1, MsSince(t0));
                PressEnter(display, w);
                answered.push_back(w);
            }
        }
        if (!filled) {
            if (Window w = ShownWindow(display, screen.Root(), options.fill)) {
                XMoveResizeWindow(display, w, 0, 0, unsigned(screen.Width()), unsigned(screen.Height()));
                XFlush(display);
                filled = true;
            }
        }
        if (options.idle) {
            if (answered.size() == options.answers.size() && filled &&
                ShownWindow(display, screen.Root(), "", answered))
                break;
        } else {
            screen.Read();
            Box box;
            const int cells = ImageCells(screen, before, box);
            if (options.trace && cells)
                std::fprintf(stderr, "%.1f ms: %d cells in x %d-%d, y %d-%d\n", MsSince(t0), cells, box.left,
                             box.right, box.top, box.bottom);
            if (cells >= options.cells) {
                firstImageMs = MsSince(t0);
                std::printf("first_image_ms %.1f\ncells %d\ncells_before %d\n", firstImageMs, cells, last);
                SayMemory("at_image", pid);
                break;
            }
            last = cells;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    // Idle: processor time and resident set steady over the settle time.
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const int stepMs = 100, steps = std::max(1, options.settleMs / stepMs);
    std::vector<std::pair<long, long>> samples;
    for (;;) {
        if (MsSince(t0) > options.timeoutS * 1000.0) {
            std::fprintf(stderr, "first_image_probe: not idle within %d s\n", options.timeoutS);
            return end(3);
        }
        samples.emplace_back(CpuTicks(pid), Rollup(pid)["Rss"]);
        if (int(samples.size()) > steps) {
            const auto& a = samples[samples.size() - 1 - steps];
            const auto& b = samples.back();
            const double cpuMs = double(b.first - a.first) * 1000.0 / double(ticksPerSecond);
            if (cpuMs < 0.02 * options.settleMs && std::labs(b.second - a.second) < 1024) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(stepMs));
    }
    std::printf("idle_ms %.1f\n", MsSince(t0));
    SayMemory("idle", pid);
    if (options.server) {
        const ServerMemory after = ReadServer(options.server);
        std::printf("server_rss_kib %ld\nserver_pss_kib %ld\n", after.rss - serverBefore.rss,
                    after.pss - serverBefore.pss);
    }
    if (!options.smaps.empty()) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
        std::ofstream(options.smaps) << in.rdbuf();
    }
    return end(0);
}
