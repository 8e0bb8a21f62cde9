// How long a click waits for its answer, seen from outside the program as a user sees it.
// Starts its own X server (Xvfb), the virtual meter and the program as separate processes,
// chooses the port in the port window, then clicks the PC sampling interval ("2 sec") again
// and again and times each click until the X server maps the input box's window. The box is
// closed with Escape before the next click. Clicks fall at spread-out moments of the poll.
// Two runs: the meter answering every poll, and the meter silent ("No COM").
// Target: with the meter answering, the 90th percentile stays within 20 ms and within three
// times the silent meter's.
// Arguments: [clicks per run] (default 24). BENCH_PANEL and BENCH_VMETER name other builds
// of the program and the virtual meter to measure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A child process that is stopped (SIGTERM, then SIGKILL) when it goes out of scope.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Starts argv[0] with the environment plus `extraEnv` ("NAME=value"); a quiet child's
    // standard output goes to /dev/null.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
               bool quiet = false)
    {
        std::vector<std::string> env(extraEnv);
        for (char** e = environ; *e; ++e) {
            const std::string entry(*e);
            const std::string name = entry.substr(0, entry.find('='));
            if (std::none_of(extraEnv.begin(), extraEnv.end(),
                             [&](const std::string& x) { return x.compare(0, name.size() + 1, name + "=") == 0; }))
                env.push_back(entry);
        }
        std::vector<char*> args, envp;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (quiet)
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            pid_ = -1;
            std::fprintf(stderr, "cannot start %s\n", argv[0].c_str());
            return false;
        }
        return true;
    }

    bool running()
    {
        if (pid_ <= 0)
            return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 300 && running(); ++i)
            Sleep(10);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

// Starts Xvfb on a display number it chooses itself; the number, or nothing.
std::optional<int> StartXServer(Child& server)
{
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    const bool started = server.start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                                       "-nolisten", "tcp"});
    close(fds[1]);
    std::string text;
    char c = 0;
    pollfd p{fds[0], POLLIN, 0};
    while (started && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        text += c;
    close(fds[0]);
    if (text.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return std::nullopt;
    }
    return std::stoi(text);
}

// The events of interest on the root window: top-level windows mapped and unmapped.
class Screen {
public:
    explicit Screen(Display* d) : d_(d), root_(DefaultRootWindow(d))
    {
        XSelectInput(d_, root_, SubstructureNotifyMask);
        int error = 0;
        hasFixes_ = XFixesQueryExtension(d_, &fixesEvent_, &error);
        if (hasFixes_)
            XFixesSelectCursorInput(d_, root_, XFixesDisplayCursorNotifyMask);
        int major = 0, minor = 0, opcode = 0;
        hasTest_ = XTestQueryExtension(d_, &opcode, &major, &minor, &error);
        XSync(d_, False);
    }

    bool usable() const { return hasFixes_ && hasTest_; }

    std::string name(Window w)
    {
        XTextProperty p{};
        std::string n;
        if (XGetWMName(d_, w, &p) && p.value) {
            n.assign(reinterpret_cast<const char*>(p.value), p.nitems);
            XFree(p.value);
        }
        return n;
    }

    // The next top-level window mapped (tooltips and menus, which bypass the window manager,
    // are passed over) within `ms`; 0 when none.
    Window nextMapped(int ms)
    {
        XEvent e;
        return waitFor(ms, [&](const XEvent& ev) { return ev.type == MapNotify && !ev.xmap.override_redirect; }, e)
                   ? e.xmap.window
                   : 0;
    }

    // Waits for a mapped top-level window with the given title.
    Window mappedNamed(const std::string& title, int ms)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const int left = static_cast<int>(Ms(end - Clock::now()));
            if (left <= 0)
                return 0;
            if (const Window w = nextMapped(left); w && name(w) == title)
                return w;
        }
    }

    bool unmapped(Window w, int ms)
    {
        XEvent e;
        return waitFor(ms,
                       [&](const XEvent& ev) {
                           return (ev.type == UnmapNotify && ev.xunmap.window == w) ||
                                  (ev.type == DestroyNotify && ev.xdestroywindow.window == w);
                       },
                       e);
    }

    void drain()
    {
        XSync(d_, False);
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
        }
    }

    void moveTo(int x, int y)
    {
        XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
        XFlush(d_);
    }

    void click()
    {
        XTestFakeButtonEvent(d_, 1, True, CurrentTime);
        XTestFakeButtonEvent(d_, 1, False, CurrentTime);
        XFlush(d_);
    }

    // Gives `w` the keyboard, as a window manager would, and types the key.
    void key(Window w, KeySym sym)
    {
        XSetInputFocus(d_, w, RevertToPointerRoot, CurrentTime);
        const KeyCode code = XKeysymToKeycode(d_, sym);
        XTestFakeKeyEvent(d_, code, True, CurrentTime);
        XTestFakeKeyEvent(d_, code, False, CurrentTime);
        XFlush(d_);
    }

    // Moves the pointer and returns the cursor shown there once the program has had up to
    // `settleMs` to change it.
    unsigned long cursorAt(int x, int y, int settleMs)
    {
        drain();
        moveTo(x, y);
        XEvent e;
        waitFor(settleMs, [&](const XEvent& ev) { return ev.type == fixesEvent_ + XFixesCursorNotify; }, e);
        return cursorSerial();
    }

    unsigned long cursorSerial()
    {
        XFixesCursorImage* image = XFixesGetCursorImage(d_);
        const unsigned long serial = image ? image->cursor_serial : 0;
        if (image)
            XFree(image);
        return serial;
    }

    bool geometry(Window w, int& x, int& y, int& width, int& height)
    {
        XWindowAttributes a{};
        if (!XGetWindowAttributes(d_, w, &a))
            return false;
        Window child = 0;
        XTranslateCoordinates(d_, w, root_, 0, 0, &x, &y, &child);
        width = a.width;
        height = a.height;
        return true;
    }

private:
    template <class Match>
    bool waitFor(int ms, Match match, XEvent& e)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            while (XPending(d_)) {
                XNextEvent(d_, &e);
                if (match(e))
                    return true;
            }
            const int left = static_cast<int>(Ms(end - Clock::now()));
            if (left <= 0)
                return false;
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            poll(&p, 1, left);
        }
    }

    Display* d_;
    Window root_;
    bool hasFixes_ = false, hasTest_ = false;
    int fixesEvent_ = 0;
};

// Finds the middle of the PC sampling interval from outside: it is the lowest control of the
// main window that shows the pointing hand. The pointer is moved over the lower part of the
// window, row by row from the bottom, until the cursor differs from the window's usual one;
// then the label's edges are found with more time for each step, so that a program slow to
// change its cursor cannot shift them.
std::optional<std::pair<int, int>> FindSampleLabel(Screen& screen, Window panel)
{
    int x = 0, y = 0, w = 0, h = 0;
    if (!screen.geometry(panel, x, y, w, h))
        return std::nullopt;
    constexpr int Quick = 15, Careful = 60;
    const unsigned long usual = screen.cursorAt(x + 3, y + h - 3, Careful); // the window's margin
    auto hand = [&](int px, int py, int settle) { return screen.cursorAt(px, py, settle) != usual; };
    for (int py = y + h - 4; py > y + h / 2; py -= 4) {
        for (int px = x + 4; px < x + w - 4; px += 6) {
            if (!hand(px, py, Quick) || !hand(px, py, Careful))
                continue;
            int left = px, right = px, top = py, bottom = py;
            while (left - 2 > x && hand(left - 2, py, Careful))
                left -= 2;
            while (right + 2 < x + w && hand(right + 2, py, Careful))
                right += 2;
            const int cx = (left + right) / 2;
            while (top - 2 > y && hand(cx, top - 2, Careful))
                top -= 2;
            while (bottom + 2 < y + h && hand(cx, bottom + 2, Careful))
                bottom += 2;
            const int cy = (top + bottom) / 2;
            if (hand(cx, cy, Careful))
                return std::make_pair(cx, cy);
        }
    }
    return std::nullopt;
}

struct Figures {
    double median = 0, p90 = 0, worst = 0;
    int answered = 0, asked = 0;
};

Figures Summarise(std::vector<double> ms, int asked)
{
    Figures f;
    f.asked = asked;
    f.answered = static_cast<int>(ms.size());
    if (ms.empty())
        return f;
    std::sort(ms.begin(), ms.end());
    auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * (ms.size() - 1) + 0.5))]; };
    f.median = at(0.5);
    f.p90 = at(0.9);
    f.worst = ms.back();
    return f;
}

struct Setup {
    std::string panel, vmeter, runtime;
    int display = 0;
};

// One run: the meter (with `meterArgs`), the program on it, `clicks` clicks on "2 sec".
std::optional<Figures> Run(const Setup& s, const char* what, const std::vector<std::string>& meterArgs, int clicks)
{
    const std::string displayName = ":" + std::to_string(s.display);
    Display* d = XOpenDisplay(displayName.c_str());
    if (!d) {
        std::fprintf(stderr, "cannot open display %s\n", displayName.c_str());
        return std::nullopt;
    }
    struct Closer {
        Display* d;
        ~Closer() { XCloseDisplay(d); }
    } closer{d};
    Screen screen(d);
    if (!screen.usable()) {
        std::fprintf(stderr, "the X server lacks XTEST or XFIXES\n");
        return std::nullopt;
    }

    const std::string runtimeEnv = "XDG_RUNTIME_DIR=" + s.runtime;
    const fs::path link = fs::path(s.runtime) / "radozodi/ports/com1";
    fs::remove(link);
    Child meter, program;
    std::vector<std::string> meterArgv{s.vmeter, "--com", "1", "--pace"};
    meterArgv.insert(meterArgv.end(), meterArgs.begin(), meterArgs.end());
    if (!meter.start(meterArgv, {runtimeEnv, "QT_QPA_PLATFORM=offscreen"}, true))
        return std::nullopt;
    for (int i = 0; i < 500 && !fs::exists(link); ++i)
        Sleep(10);
    if (!fs::exists(link)) {
        std::fprintf(stderr, "the virtual meter did not register COM1\n");
        return std::nullopt;
    }

    if (!program.start({s.panel}, {runtimeEnv, "DISPLAY=" + displayName, "QT_QPA_PLATFORM=xcb"}))
        return std::nullopt;
    const Window port = screen.mappedNamed("Port Selection", 15000);
    if (!port) {
        std::fprintf(stderr, "the port window did not show\n");
        return std::nullopt;
    }
    Sleep(300);
    // The port window's focus starts on its first button, "COM1": two Tabs lead to "OK", and
    // the space bar presses it (COM1 is chosen in the box already).
    for (KeySym k : {XK_Tab, XK_Tab, XK_space}) {
        screen.key(port, k);
        Sleep(50);
    }
    const Window panel = screen.mappedNamed("Panel   V7.2", 10000);
    if (!panel) {
        std::fprintf(stderr, "the main window did not show\n");
        return std::nullopt;
    }
    // Readings flow (or, for a silent meter, the panel has given up and shows "No COM").
    Sleep(3000);
    const auto label = FindSampleLabel(screen, panel);
    if (!label) {
        std::fprintf(stderr, "the PC sampling interval was not found on the main window\n");
        return std::nullopt;
    }

    std::printf("%s: \"2 sec\" found at %d,%d\n", what, label->first, label->second);
    std::vector<double> times;
    for (int i = 0; i < clicks; ++i) {
        // Away from the label and back, as a hand would come: no tooltip is left standing.
        screen.moveTo(label->first, label->second - 60);
        // Spread the clicks over the poll's cycle: 300 ms in steps of 37 ms (prime to it).
        Sleep(250 + (i * 37) % 300);
        screen.moveTo(label->first, label->second);
        Sleep(40);
        screen.drain();
        const auto t0 = Clock::now();
        screen.click();
        const Window box = screen.nextMapped(5000);
        const auto t1 = Clock::now();
        if (!box) {
            std::fprintf(stderr, "%s: click %d brought no window within 5 s\n", what, i + 1);
            continue;
        }
        times.push_back(Ms(t1 - t0));
        Sleep(50);
        screen.key(box, XK_Escape);
        if (!screen.unmapped(box, 3000)) {
            std::fprintf(stderr, "%s: the input box did not close on Escape\n", what);
            return std::nullopt;
        }
    }
    if (!program.running() || !meter.running())
        std::fprintf(stderr, "%s: a process ended during the run\n", what);
    return Summarise(times, clicks);
}

void Print(const char* what, const Figures& f)
{
    std::printf("%-8s click to window: median %6.1f ms, p90 %6.1f ms, worst %6.1f ms (%d of %d clicks answered)\n",
                what, f.median, f.p90, f.worst, f.answered, f.asked);
}

std::string Beside(const char* env, const std::string& self, const char* name)
{
    if (const char* given = std::getenv(env))
        return given;
    return (fs::path(self).parent_path().parent_path() / name).string();
}

} // namespace

int main(int argc, char* argv[])
{
    const int clicks = argc > 1 ? std::max(1, std::atoi(argv[1])) : 24;
    const std::string self = fs::canonical("/proc/self/exe").string();
    Setup s;
    s.panel = Beside("BENCH_PANEL", self, "radozodi-panel");
    s.vmeter = Beside("BENCH_VMETER", self, "radozodi-vmeter");
    for (const std::string& p : {s.panel, s.vmeter}) {
        if (!fs::exists(p)) {
            std::fprintf(stderr, "not found: %s\n", p.c_str());
            return 1;
        }
    }
    char dir[] = "/tmp/radozodi-bench-XXXXXX";
    if (!mkdtemp(dir))
        return 1;
    s.runtime = dir;
    struct Cleanup {
        std::string dir;
        ~Cleanup()
        {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{dir};

    Child server;
    const std::optional<int> display = StartXServer(server);
    if (!display)
        return 1;
    s.display = *display;

    const std::optional<Figures> live = Run(s, "live", {}, clicks);
    const std::optional<Figures> silent = Run(s, "silent", {"--fault", "silent"}, clicks);
    if (!live || !silent)
        return 1;
    Print("live", *live);
    Print("silent", *silent);
    const double bound = std::min(20.0, 3.0 * silent->p90);
    const bool met = live->answered == live->asked && live->p90 <= bound;
    std::printf("target: live p90 <= 20 ms and <= 3 x silent p90 (%.1f ms): %s\n", bound, met ? "met" : "MISSED");
    return 0;
}
