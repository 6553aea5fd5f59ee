// The benchmark's probe: starts one program and measures it from outside over X11.
//
//   vorl_bench_probe [options] -- program [arguments...]
//
// Start-up is the time from the program's exec to the first poll that finds its window
// mapped and its first full frame on the screen (XGetImage on the window):
//   --known   the frame is known: the background colour at sample points all over the
//             window, and at least --min-text pixels of the text colour in the masthead box
//   --generic the frame is whatever the window settles on: the first moment after which
//             every frame seen is not blank and differs from the settled one in at most
//             0.5 % of its pixels (so that a blinking cursor does not count)
// Then, in this order and each only when asked for: memory after --settle ms idle, CPU
// time over --idle s, focus changes by XTest Tab presses (--focus N), launches by XTest
// clicks on the first option (--launch N, with the started program's timestamps in
// --stamp), CPU time over --idle-after s once that input has stopped. Results are "key value..."
// lines on stdout; errors go to stderr with a nonzero exit status. Every wait has a deadline.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
};

struct Options {
    bool known = false;
    Rgb background{40, 70, 100};
    Rgb text{220, 219, 217};
    Rgb highlight{213, 231, 248};
    int mastheadX = 150, mastheadY = 30, mastheadW = 400, mastheadH = 26;
    int minText = 0;
    int width = 0, height = 0; // expected client size; 0: any
    std::string stdinFile = "/dev/null";
    std::string logFile = "/dev/null";
    std::string stampFile;
    std::string dumpPrefix; // writes the frames that decided the start-up time, as PPM
    int settleMs = 1000;
    double idleS = 0;
    double idleAfterS = 0;
    int focusChanges = 0;
    int launches = 0;
    double timeoutS = 20;
    std::vector<char*> argv;
};

// The deadline of one step (a start reaching exec, a focus taking effect, a click
// starting its program): each takes milliseconds, far more on a crowded machine.
const int64_t kStepNs = 20000000000LL;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "vorl_bench_probe: %s\n", message.c_str());
    std::fflush(stdout);
    std::exit(1);
}

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double Ms(int64_t ns) {
    return ns / 1e6;
}

void SleepUs(long us) {
    timespec ts{us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

Rgb ParseRgb(const char* text) {
    Rgb c;
    if (std::sscanf(text, "%d,%d,%d", &c.r, &c.g, &c.b) != 3)
        Fail(std::string("not a colour r,g,b: ") + text);
    return c;
}

// ---------------------------------------------------------------- the program

pid_t g_child = 0;

// A field of /proc/PID/status in kB, or -1.
long StatusKib(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t len = std::strlen(key);
    while (std::getline(in, line)) {
        if (line.compare(0, len, key) == 0 && line.size() > len && line[len] == ':')
            return std::atol(line.c_str() + len + 1);
    }
    return -1;
}

// utime + stime of a process in seconds; with children, also cutime + cstime (the
// processes it waited for).
double CpuSeconds(pid_t pid, bool children = false) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = all.rfind(')');
    if (close == std::string::npos)
        Fail("cannot read /proc/PID/stat");
    // After the command name: state is field 3, utime 14, stime 15.
    std::istringstream fields(all.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    long cutime = 0, cstime = 0;
    for (int i = 3; i <= 17 && fields >> f; ++i) {
        if (i == 14)
            utime = std::atol(f.c_str());
        if (i == 15)
            stime = std::atol(f.c_str());
        if (i == 16)
            cutime = std::atol(f.c_str());
        if (i == 17)
            cstime = std::atol(f.c_str());
    }
    if (children)
        return double(cutime + cstime) / double(sysconf(_SC_CLK_TCK));
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Time on a CPU of all the process's live threads, in ms, to the nanosecond
// (/proc/PID/task/TID/schedstat), where /proc/PID/stat counts in clock ticks.
double CpuMsFine(pid_t pid) {
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d)
        return -1;
    double total = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        double ns = 0;
        if (in >> ns)
            total += ns / 1e6;
    }
    closedir(d);
    return total;
}

void CheckAlive() {
    int status = 0;
    const pid_t r = waitpid(g_child, &status, WNOHANG);
    if (r == g_child) {
        g_child = 0;
        Fail("the program ended early (status " + std::to_string(status) + ")");
    }
}

// Forks and execs the program in a process group of its own; the exec time is taken in
// the child right before execve and handed back through a shared page.
int64_t Spawn(const Options& opt) {
    void* page =
        mmap(NULL, sizeof(int64_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        Fail("mmap failed");
    volatile int64_t* shared = static_cast<volatile int64_t*>(page);
    *shared = 0;
    const pid_t pid = fork();
    if (pid < 0)
        Fail("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        const int in = open(opt.stdinFile.c_str(), O_RDONLY);
        const int out = open(opt.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (in < 0 || out < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        *shared = NowNs();
        execvp(opt.argv[0], opt.argv.data());
        _exit(127);
    }
    g_child = pid;
    setpgid(pid, pid);
    const int64_t deadline = NowNs() + kStepNs;
    while (*shared == 0 && NowNs() < deadline)
        SleepUs(20);
    const int64_t t = *shared;
    munmap(page, sizeof(int64_t));
    if (t == 0)
        Fail("the child did not reach exec");
    return t;
}

// Ends the program's process group: SIGTERM, then SIGKILL for what is left.
void StopChild() {
    const pid_t pid = g_child;
    if (pid <= 0)
        return;
    g_child = 0;
    kill(-pid, SIGTERM);
    const int64_t deadline = NowNs() + 3000000000LL;
    while (NowNs() < deadline && waitpid(pid, NULL, WNOHANG) != pid)
        SleepUs(2000);
    kill(-pid, SIGKILL);
    waitpid(pid, NULL, WNOHANG);
}

// ---------------------------------------------------------------- X11

Display* g_dpy = NULL;
Window g_root = 0;

int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

struct Image {
    XImage* img = NULL;
    Image() = default;
    explicit Image(XImage* i) : img(i) {}
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& o) noexcept : img(o.img) { o.img = NULL; }
    Image& operator=(Image&& o) noexcept {
        std::swap(img, o.img);
        return *this;
    }
    ~Image() {
        if (img)
            XDestroyImage(img);
    }
    explicit operator bool() const { return img != NULL; }
    Rgb At(int x, int y) const {
        const unsigned long p = XGetPixel(img, x, y);
        return Rgb{int((p & img->red_mask) >> Shift(img->red_mask)),
                   int((p & img->green_mask) >> Shift(img->green_mask)),
                   int((p & img->blue_mask) >> Shift(img->blue_mask))};
    }
    static int Shift(unsigned long mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    }
};

Image Grab(Window w, int x, int y, int width, int height) {
    return Image(XGetImage(g_dpy, w, x, y, unsigned(width), unsigned(height), AllPlanes, ZPixmap));
}

std::set<Window> TopLevels() {
    std::set<Window> result;
    Window root = 0, parent = 0, *children = NULL;
    unsigned n = 0;
    if (XQueryTree(g_dpy, g_root, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i)
            result.insert(children[i]);
        if (children)
            XFree(children);
    }
    return result;
}

bool HasWmState(Window w) {
    static const Atom wmState = XInternAtom(g_dpy, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = NULL;
    const int r = XGetWindowProperty(g_dpy, w, wmState, 0, 2, False, AnyPropertyType, &type,
                                     &format, &count, &after, &data);
    if (data)
        XFree(data);
    return r == Success && type != None;
}

// The client window inside a window manager's frame (the one with WM_STATE).
Window FindClient(Window w, int depth) {
    if (HasWmState(w))
        return w;
    if (depth == 0)
        return 0;
    Window root = 0, parent = 0, *children = NULL;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(g_dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; ++i)
            found = FindClient(children[i], depth - 1);
        if (children)
            XFree(children);
    }
    return found;
}

struct Target {
    Window window = 0;
    int width = 0, height = 0;
};

// The program's window: the largest viewable client among the top-level windows that
// were not there before it started (an override-redirect window is its own client).
Target FindTarget(const std::set<Window>& before) {
    Target best;
    for (Window top : TopLevels()) {
        if (before.count(top))
            continue;
        XWindowAttributes a;
        if (!XGetWindowAttributes(g_dpy, top, &a) || a.map_state != IsViewable)
            continue;
        const Window client = a.override_redirect ? top : FindClient(top, 3);
        if (!client)
            continue;
        XWindowAttributes c;
        if (!XGetWindowAttributes(g_dpy, client, &c) || c.map_state != IsViewable)
            continue;
        if (c.width * c.height > best.width * best.height)
            best = Target{client, c.width, c.height};
    }
    return best;
}

bool Refresh(Target& t) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(g_dpy, t.window, &a) || a.map_state != IsViewable)
        return false;
    t.width = a.width;
    t.height = a.height;
    return true;
}

// ---------------------------------------------------------------- first frame

struct Frame {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool Blank() const {
        return pixels.empty() || std::all_of(pixels.begin(), pixels.end(),
                                             [&](uint32_t p) { return p == pixels[0]; });
    }
    bool Near(const Frame& o) const {
        if (width != o.width || height != o.height)
            return false;
        size_t diff = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            diff += pixels[i] != o.pixels[i];
        return diff * 200 <= pixels.size();
    }
};

Frame ReadFrame(const Image& img) {
    Frame f;
    f.width = img.img->width;
    f.height = img.img->height;
    f.pixels.resize(size_t(f.width) * size_t(f.height));
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            f.pixels[size_t(y) * size_t(f.width) + size_t(x)] =
                uint32_t(XGetPixel(img.img, x, y) & 0xffffff);
    return f;
}

void WritePpm(const std::string& path, const Frame& f) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        Fail("cannot write " + path);
    std::fprintf(out, "P6\n%d %d\n255\n", f.width, f.height);
    for (uint32_t p : f.pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, out);
    }
    std::fclose(out);
}

bool KnownFrameThere(const Options& opt, const Target& t) {
    if ((opt.width && t.width != opt.width) || (opt.height && t.height != opt.height))
        return false;
    if (t.width < 16 || t.height < 16)
        return false;
    const int bandH = std::min(t.height, opt.mastheadY + opt.mastheadH + 4);
    Image band = Grab(t.window, 0, 0, t.width, bandH);
    Image bottom = Grab(t.window, 0, t.height - 4, t.width, 1);
    if (!band || !bottom)
        return false;
    const int w = t.width;
    if (band.At(4, 4) != opt.background || band.At(w - 5, 4) != opt.background ||
        bottom.At(4, 0) != opt.background || bottom.At(w / 2, 0) != opt.background ||
        bottom.At(w - 5, 0) != opt.background)
        return false;
    int count = 0;
    for (int y = opt.mastheadY; y < std::min(bandH, opt.mastheadY + opt.mastheadH); ++y)
        for (int x = opt.mastheadX; x < std::min(w, opt.mastheadX + opt.mastheadW); ++x)
            count += band.At(x, y) == opt.text;
    return count >= opt.minText;
}

// Waits for the known frame; returns the time it was seen.
int64_t WaitKnownFrame(const Options& opt, const std::set<Window>& before, Target& t,
                       int64_t deadline) {
    while (NowNs() < deadline) {
        CheckAlive();
        if (!t.window || !Refresh(t))
            t = FindTarget(before);
        if (t.window && KnownFrameThere(opt, t)) {
            const int64_t now = NowNs();
            if (!opt.dumpPrefix.empty()) {
                Image img = Grab(t.window, 0, 0, t.width, t.height);
                if (img)
                    WritePpm(opt.dumpPrefix + "-first.ppm", ReadFrame(img));
            }
            return now;
        }
        SleepUs(250);
    }
    Fail("no known frame before the deadline");
}

// Watches the window until it has not changed for settleMs; returns the first-frame time.
int64_t WaitSettledFrame(const Options& opt, const std::set<Window>& before, Target& t,
                         int64_t deadline) {
    std::vector<Frame> frames;                 // distinct frames, in the order first seen
    std::vector<std::pair<int64_t, int>> seen; // poll time, frame index
    int64_t lastChange = 0;
    while (NowNs() < deadline) {
        CheckAlive();
        if (!t.window || !Refresh(t))
            t = FindTarget(before);
        if (t.window) {
            Image img = Grab(t.window, 0, 0, t.width, t.height);
            const int64_t now = NowNs();
            if (img) {
                Frame f = ReadFrame(img);
                if (frames.empty() || f.width != frames.back().width ||
                    f.height != frames.back().height || f.pixels != frames.back().pixels) {
                    frames.push_back(std::move(f));
                    lastChange = now;
                }
                seen.emplace_back(now, int(frames.size()) - 1);
                if (!frames.back().Blank() && now - lastChange >= int64_t(opt.settleMs) * 1000000)
                    break;
            }
        }
        SleepUs(500);
    }
    if (frames.empty() || frames.back().Blank() ||
        NowNs() - lastChange < int64_t(opt.settleMs) * 1000000)
        Fail("the window did not settle before the deadline");
    const Frame& last = frames.back();
    std::vector<bool> near(frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        near[i] = !frames[i].Blank() && frames[i].Near(last);
    size_t first = seen.size();
    while (first > 0 && near[size_t(seen[first - 1].second)])
        --first;
    std::printf("frames %zu\n", frames.size());
    if (!opt.dumpPrefix.empty()) {
        WritePpm(opt.dumpPrefix + "-first.ppm", frames[size_t(seen[first].second)]);
        WritePpm(opt.dumpPrefix + "-last.ppm", last);
        if (first > 0)
            WritePpm(opt.dumpPrefix + "-before.ppm", frames[size_t(seen[first - 1].second)]);
    }
    return seen[first].first;
}

// ---------------------------------------------------------------- focus changes

bool HasFocus(Window client) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(g_dpy, &focus, &revert);
    for (Window w = focus; w && w != g_root;) {
        if (w == client)
            return true;
        Window root = 0, parent = 0, *children = NULL;
        unsigned n = 0;
        if (!XQueryTree(g_dpy, w, &root, &parent, &children, &n))
            return false;
        if (children)
            XFree(children);
        w = parent;
    }
    return false;
}

// Asks the window manager to activate the window, as a pager does, and waits for focus.
void Activate(Window client) {
    if (HasFocus(client))
        return;
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = client;
    ev.xclient.message_type = XInternAtom(g_dpy, "_NET_ACTIVE_WINDOW", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 2;
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(g_dpy, g_root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    XFlush(g_dpy);
    const int64_t deadline = NowNs() + kStepNs;
    while (!HasFocus(client)) {
        if (NowNs() > deadline)
            Fail("the window did not get the keyboard focus");
        SleepUs(2000);
    }
}

const int kColumn = 34; // inside every option's rounded highlight, left of icon and label

// Rows of the column strip in the highlight colour: the longest run, as [top, bottom).
std::pair<int, int> HighlightRun(const Options& opt, const Image& strip) {
    std::pair<int, int> best{0, 0};
    int start = -1;
    for (int y = 0; y <= strip.img->height; ++y) {
        const bool on = y < strip.img->height && strip.At(0, y) == opt.highlight;
        if (on && start < 0)
            start = y;
        if (!on && start >= 0) {
            if (y - start > best.second - best.first)
                best = {start, y};
            start = -1;
        }
    }
    return best;
}

void Key(KeyCode code, bool press) {
    XTestFakeKeyEvent(g_dpy, code, press, CurrentTime);
    XFlush(g_dpy);
}

struct Layout {
    std::vector<int> middles; // the middle row of each option's highlight
};

// Tabs through the options once, untimed, to find where each highlight is drawn.
Layout Calibrate(const Options& opt, const Target& t, KeyCode tab) {
    Layout layout;
    std::pair<int, int> first{0, 0}, previous{0, 0};
    for (int i = 0; i < 6; ++i) {
        Key(tab, true);
        Key(tab, false);
        const int64_t deadline = NowNs() + kStepNs;
        std::pair<int, int> run{0, 0};
        while (true) {
            Image strip = Grab(t.window, kColumn, 0, 1, t.height);
            if (!strip)
                Fail("cannot read the window");
            run = HighlightRun(opt, strip);
            if (run.second - run.first >= 4 && run != previous)
                break;
            if (NowNs() > deadline)
                Fail("Tab showed no new highlight");
            SleepUs(1000);
        }
        if (i > 0 && run == first)
            break; // back at the first option
        if (i == 0)
            first = run;
        layout.middles.push_back((run.first + run.second) / 2);
        previous = run;
        SleepUs(20000);
    }
    return layout;
}

void MeasureFocus(const Options& opt, const Target& t) {
    Activate(t.window);
    const KeyCode tab = XKeysymToKeycode(g_dpy, XK_Tab);
    const Layout layout = Calibrate(opt, t, tab);
    const int n = int(layout.middles.size());
    if (n < 2)
        Fail("fewer than two options to move the focus between");
    std::printf("options %d\n", n);
    const int top = *std::min_element(layout.middles.begin(), layout.middles.end());
    const int bottom = *std::max_element(layout.middles.begin(), layout.middles.end());
    // After calibration the first option has the focus again.
    int current = 0;
    std::vector<double> latencies;
    const double cpu0 = CpuSeconds(g_child);
    for (int k = 0; k < opt.focusChanges; ++k) {
        const int next = (current + 1) % n;
        const int64_t t0 = NowNs();
        Key(tab, true);
        int64_t t1 = 0;
        while (true) {
            Image strip = Grab(t.window, kColumn, top, 1, bottom - top + 1);
            if (!strip)
                Fail("cannot read the window");
            if (strip.At(0, layout.middles[size_t(next)] - top) == opt.highlight &&
                strip.At(0, layout.middles[size_t(current)] - top) != opt.highlight) {
                t1 = NowNs();
                break;
            }
            if (NowNs() - t0 > kStepNs)
                Fail("a focus change did not show before the deadline");
            SleepUs(100);
        }
        Key(tab, false);
        latencies.push_back(Ms(t1 - t0));
        current = next;
        SleepUs(5000);
    }
    const double cpu1 = CpuSeconds(g_child);
    std::printf("focus_changes %d\n", opt.focusChanges);
    std::printf("focus_cpu_ms %.4f\n", (cpu1 - cpu0) * 1000.0 / opt.focusChanges);
    std::printf("focus_ms");
    for (double v : latencies)
        std::printf(" %.3f", v);
    std::printf("\n");
    // Leave the focus on the first option, where the launch clicks go.
    while (current != 0) {
        Key(tab, true);
        Key(tab, false);
        current = (current + 1) % n;
        SleepUs(20000);
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------- launches

struct Stamp {
    long pid = 0;
    int64_t mono = 0;
};

std::vector<Stamp> ReadStamps(const std::string& path) {
    std::vector<Stamp> stamps;
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream lines(all);
    std::string line;
    size_t used = 0;
    while (std::getline(lines, line)) {
        used += line.size() + 1;
        if (used > all.size())
            break; // a line without its newline is not complete yet
        Stamp s;
        long long mono = 0, real = 0;
        if (std::sscanf(line.c_str(), "%ld %lld %lld", &s.pid, &mono, &real) == 3) {
            s.mono = mono;
            stamps.push_back(s);
        }
    }
    return stamps;
}

// Gone from /proc: ended and reaped by its parent.
bool Reaped(long pid) {
    struct stat st;
    return stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0;
}

void MeasureLaunch(const Options& opt, const Target& t) {
    if (opt.stampFile.empty())
        Fail("--launch needs --stamp");
    // The first option's middle, found the same way as for the focus changes.
    Image strip = Grab(t.window, kColumn, 0, 1, t.height);
    if (!strip)
        Fail("cannot read the window");
    std::pair<int, int> run = HighlightRun(opt, strip);
    const int y = run.second > run.first ? (run.first + run.second) / 2 : 130;
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(g_dpy, t.window, g_root, kColumn, y, &rx, &ry, &child);
    std::vector<double> latencies, reaps;
    for (int k = 0; k < opt.launches; ++k) {
        // Two presses close in time and place make a double click: every other click
        // is 20 px to the right, so that each one is a single press.
        XTestFakeMotionEvent(g_dpy, -1, rx + (k % 2) * 20, ry, CurrentTime);
        XFlush(g_dpy);
        SleepUs(k == 0 ? 100000 : 20000);
        const size_t before = ReadStamps(opt.stampFile).size();
        const int64_t t0 = NowNs();
        XTestFakeButtonEvent(g_dpy, 1, True, CurrentTime);
        XFlush(g_dpy);
        XTestFakeButtonEvent(g_dpy, 1, False, CurrentTime);
        XFlush(g_dpy);
        std::vector<Stamp> stamps;
        while ((stamps = ReadStamps(opt.stampFile)).size() <= before) {
            if (NowNs() - t0 > kStepNs)
                Fail("a click started nothing before the deadline");
            CheckAlive();
            SleepUs(100);
        }
        const Stamp& s = stamps[before];
        latencies.push_back(Ms(s.mono - t0));
        // The next click is refused while the last one's program is still known to run.
        while (!Reaped(s.pid)) {
            if (NowNs() - t0 > kStepNs)
                Fail("a started program was not reaped before the deadline");
            SleepUs(200);
        }
        reaps.push_back(Ms(NowNs() - s.mono));
    }
    std::printf("launch_ms");
    for (double v : latencies)
        std::printf(" %.3f", v);
    std::printf("\nreap_ms");
    for (double v : reaps)
        std::printf(" %.3f", v);
    std::printf("\n");
    std::fflush(stdout);
}

Options Parse(int argc, char** argv) {
    Options opt;
    int i = 1;
    auto value = [&](const char* name) -> const char* {
        if (i + 1 >= argc)
            Fail(std::string(name) + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        } else if (a == "--known") {
            opt.known = true;
        } else if (a == "--generic") {
            opt.known = false;
        } else if (a == "--background") {
            opt.background = ParseRgb(value("--background"));
        } else if (a == "--text") {
            opt.text = ParseRgb(value("--text"));
        } else if (a == "--highlight") {
            opt.highlight = ParseRgb(value("--highlight"));
        } else if (a == "--masthead") {
            if (std::sscanf(value("--masthead"), "%d,%d,%d,%d", &opt.mastheadX, &opt.mastheadY,
                            &opt.mastheadW, &opt.mastheadH) != 4)
                Fail("--masthead takes x,y,width,height");
        } else if (a == "--min-text") {
            opt.minText = std::atoi(value("--min-text"));
        } else if (a == "--size") {
            if (std::sscanf(value("--size"), "%dx%d", &opt.width, &opt.height) != 2)
                Fail("--size takes WIDTHxHEIGHT");
        } else if (a == "--stdin") {
            opt.stdinFile = value("--stdin");
        } else if (a == "--log") {
            opt.logFile = value("--log");
        } else if (a == "--stamp") {
            opt.stampFile = value("--stamp");
        } else if (a == "--dump") {
            opt.dumpPrefix = value("--dump");
        } else if (a == "--settle") {
            opt.settleMs = std::atoi(value("--settle"));
        } else if (a == "--idle") {
            opt.idleS = std::atof(value("--idle"));
        } else if (a == "--idle-after") {
            opt.idleAfterS = std::atof(value("--idle-after"));
        } else if (a == "--focus") {
            opt.focusChanges = std::atoi(value("--focus"));
        } else if (a == "--launch") {
            opt.launches = std::atoi(value("--launch"));
        } else if (a == "--timeout") {
            opt.timeoutS = std::atof(value("--timeout"));
        } else {
            Fail("unknown option " + a);
        }
    }
    for (; i < argc; ++i)
        opt.argv.push_back(argv[i]);
    if (opt.argv.empty())
        Fail("no program given");
    opt.argv.push_back(NULL);
    if ((opt.focusChanges || opt.launches) && !opt.known)
        Fail("focus changes and launches need --known");
    return opt;
}

void OnAlarm(int) {
    // The whole run's deadline: never leave the program behind.
    if (g_child > 0)
        kill(-g_child, SIGKILL);
    const char msg[] = "vorl_bench_probe: the run's deadline passed\n";
    if (write(2, msg, sizeof msg - 1) < 0) {
    }
    _exit(3);
}

} // namespace

int main(int argc, char** argv) {
    const Options opt = Parse(argc, argv);
    g_dpy = XOpenDisplay(NULL);
    if (!g_dpy)
        Fail("cannot open the display");
    XSetErrorHandler(IgnoreErrors);
    g_root = DefaultRootWindow(g_dpy);
    int ev = 0, err = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(g_dpy, &ev, &err, &major, &minor))
        Fail("the X server has no XTEST");

    const int budget = int(opt.timeoutS + opt.idleS + opt.idleAfterS + opt.settleMs / 1000.0 +
                           opt.focusChanges * 0.1 + opt.launches * 1.0) +
                       60;
    std::signal(SIGALRM, OnAlarm);
    alarm(unsigned(budget));

    // Keep the pointer away from the window, in the screen's bottom right corner.
    const int sw = DisplayWidth(g_dpy, DefaultScreen(g_dpy));
    const int sh = DisplayHeight(g_dpy, DefaultScreen(g_dpy));
    XTestFakeMotionEvent(g_dpy, -1, sw - 2, sh - 2, CurrentTime);
    XSync(g_dpy, False);

    const std::set<Window> before = TopLevels();
    const int64_t exec = Spawn(opt);
    const int64_t deadline = exec + int64_t(opt.timeoutS * 1e9);
    Target target;
    const int64_t shown = opt.known ? WaitKnownFrame(opt, before, target, deadline)
                                    : WaitSettledFrame(opt, before, target, deadline);
    // Its own threads to the nanosecond, and what the processes it started and waited
    // for used, in clock ticks.
    const double startupCpu = CpuMsFine(g_child) + CpuSeconds(g_child, true) * 1000.0;
    std::printf("pid %d\n", int(g_child));
    std::printf("startup_ms %.3f\n", Ms(shown - exec));
    std::printf("startup_cpu_ms %.1f\n", startupCpu);
    std::printf("window %dx%d\n", target.width, target.height);
    std::fflush(stdout);

    // Memory once it has been idle for a while after its first frame.
    const int64_t settled = shown + int64_t(opt.settleMs) * 1000000;
    while (NowNs() < settled) {
        CheckAlive();
        SleepUs(10000);
    }
    std::printf("hwm_kib %ld\n", StatusKib(g_child, "VmHWM"));
    std::printf("rss_kib %ld\n", StatusKib(g_child, "VmRSS"));
    std::fflush(stdout);

    if (opt.idleS > 0) {
        const double cpu0 = CpuSeconds(g_child);
        const int64_t end = NowNs() + int64_t(opt.idleS * 1e9);
        while (NowNs() < end) {
            CheckAlive();
            SleepUs(50000);
        }
        std::printf("idle_cpu_s %.3f\n", CpuSeconds(g_child) - cpu0);
        std::fflush(stdout);
    }
    if (opt.focusChanges > 0)
        MeasureFocus(opt, target);
    if (opt.launches > 0)
        MeasureLaunch(opt, target);
    if (opt.idleAfterS > 0 && (opt.focusChanges > 0 || opt.launches > 0)) {
        // Idle again once the input has stopped: nothing it did may leave work behind.
        SleepUs(200000);
        const double cpu0 = CpuSeconds(g_child);
        const int64_t end = NowNs() + int64_t(opt.idleAfterS * 1e9);
        while (NowNs() < end) {
            CheckAlive();
            SleepUs(50000);
        }
        std::printf("idle_after_cpu_s %.3f\n", CpuSeconds(g_child) - cpu0);
        std::fflush(stdout);
    }
    CheckAlive();
    StopChild();
    XCloseDisplay(g_dpy);
    return 0;
}
