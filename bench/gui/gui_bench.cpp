// SPDX-License-Identifier: EUPL-1.2
// The GUI benchmark's driver (run it through bench/gui/run, which starts Xvfb and a window manager).
// For each table size it starts wortava and the bare Qt program (bench_gui_baseline) in turn, one
// fresh process per sample, and times from an XTest click or key to the first change of the pixels
// where the answer must appear:
//   switch        menu -> grammar quiz: the click on "Grammatik" to the quiz window painted
//   next question the first verdict box's OK (Return) to the next question painted
//   last answer   the 19th verdict box's OK to the next box painted (the round is stored between)
//   password key  a key in the password box to its asterisk painted
// and prints, per size, "ours/baseline" of the medians and of the worst samples, then the growth
// of ours from 1M to 10M rows. Usage: bench_gui <wortava> <baseline> <data folder> [rows ...];
// PAIRS (default 15) samples per program and size. wortava's copy needs "auswertung" beside it.

#include "../MillionRows.h"

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTimeoutMs = 30000;

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// XTest from xdotool's own library, loaded at run time, so no development package is needed.
using FakeButton = int (*)(Display*, unsigned, Bool, unsigned long);
using FakeKey = int (*)(Display*, unsigned, Bool, unsigned long);
using FakeMotion = int (*)(Display*, int, int, int, unsigned long);

class Desk {
public:
    Desk() {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            die("no X display");
        root_ = DefaultRootWindow(display_);
        // Windows come and go while they are looked at: their errors are expected.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!xtst)
            die("libXtst.so.6 is missing (it comes with xdotool)");
        button_ = reinterpret_cast<FakeButton>(dlsym(xtst, "XTestFakeButtonEvent"));
        key_ = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
        motion_ = reinterpret_cast<FakeMotion>(dlsym(xtst, "XTestFakeMotionEvent"));
        if (!button_ || !key_ || !motion_)
            die("libXtst lacks the XTest calls");
        pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    }

    [[noreturn]] static void die(const char* why) {
        std::fprintf(stderr, "bench_gui: %s\n", why);
        std::exit(1);
    }

    // The viewable client window of that process whose title begins so, or 0.
    Window find(const char* title, long pid, Window other = 0) {
        Window found = 0;
        walk(root_, 0, [&](Window w) {
            if (found || w == other)
                return;
            char* name = nullptr;
            if (XFetchName(display_, w, &name) && name) {
                if (std::strncmp(name, title, std::strlen(title)) == 0 && pidOf(w) == pid && viewable(w))
                    found = w;
                XFree(name);
            }
        });
        return found;
    }

    bool viewable(Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
    }

    // A rectangle of the client area of w, in screen coordinates.
    Rect clientRect(Window w, Rect inside) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, w, root_, 0, 0, &x, &y, &child);
        return {x + inside.x, y + inside.y, inside.w, inside.h};
    }
    Rect whole(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(display_, w, &a);
        return clientRect(w, {0, 0, a.width, a.height});
    }

    // The whole screen, to compare a window that is not there yet with what was in its place.
    struct Shot {
        std::vector<char> bytes;
        int stride = 0;
        int depth = 0; // bytes per pixel
    };
    Shot shoot() {
        XWindowAttributes a{};
        XGetWindowAttributes(display_, root_, &a);
        XImage* image = XGetImage(display_, root_, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        if (!image)
            die("cannot read the screen");
        Shot shot{{image->data, image->data + std::size_t(image->bytes_per_line) * image->height},
                  image->bytes_per_line,
                  image->bits_per_pixel / 8};
        XDestroyImage(image);
        return shot;
    }
    // The rectangle of a shot as grab() returns it (the server pads each line alike).
    static std::vector<char> crop(const Shot& shot, Rect r, std::size_t stride) {
        std::vector<char> out(stride * std::size_t(r.h));
        for (int y = 0; y < r.h; ++y)
            std::memcpy(out.data() + stride * std::size_t(y),
                        shot.bytes.data() + std::size_t(shot.stride) * std::size_t(r.y + y) +
                            std::size_t(r.x) * std::size_t(shot.depth),
                        std::size_t(r.w) * std::size_t(shot.depth));
        return out;
    }
    std::size_t strideOf(Rect r) {
        const std::vector<char> probe = grab(r);
        return r.h ? probe.size() / std::size_t(r.h) : 0;
    }

    std::vector<char> grab(Rect r) {
        XImage* image = XGetImage(display_, root_, r.x, r.y, static_cast<unsigned>(r.w),
                                  static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<char> bytes(image->data,
                                image->data + std::size_t(image->bytes_per_line) * image->height);
        XDestroyImage(image);
        return bytes;
    }

    void click(Rect r) {
        motion_(display_, -1, r.x + r.w / 2, r.y + r.h / 2, 0);
        button_(display_, 1, True, 0);
        button_(display_, 1, False, 0);
        XFlush(display_);
    }
    void key(KeySym sym, KeySym modifier = NoSymbol) {
        const unsigned code = XKeysymToKeycode(display_, sym);
        const unsigned mod = modifier == NoSymbol ? 0 : XKeysymToKeycode(display_, modifier);
        if (mod)
            key_(display_, mod, True, 0);
        key_(display_, code, True, 0);
        key_(display_, code, False, 0);
        if (mod)
            key_(display_, mod, False, 0);
        XFlush(display_);
    }
    void type(const char* text) {
        for (const char* c = text; *c; ++c) {
            const char lower[2] = {static_cast<char>(std::tolower(*c)), 0};
            key(XStringToKeysym(lower), std::isupper(*c) ? XK_Shift_L : NoSymbol);
        }
    }
    void sync() { XSync(display_, False); }

private:
    long pidOf(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(display_, w, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data) {
            if (count == 1)
                pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
            XFree(data);
        }
        return pid;
    }
    // The root's children and theirs: the window manager puts each client in a frame.
    void walk(Window w, int depth, const std::function<void(Window)>& visit) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(display_, w, &rootReturn, &parent, &children, &n))
            return;
        for (unsigned i = 0; i < n; ++i) {
            visit(children[i]);
            if (depth < 2)
                walk(children[i], depth + 1, visit);
        }
        if (children)
            XFree(children);
    }

    Display* display_ = nullptr;
    Window root_ = 0;
    Atom pidAtom_ = 0;
    FakeButton button_ = nullptr;
    FakeKey key_ = nullptr;
    FakeMotion motion_ = nullptr;
};

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Polls until the condition holds; false after the time-out.
bool waitFor(const std::function<bool()>& done, int timeoutMs = kTimeoutMs) {
    const auto t0 = Clock::now();
    while (!done()) {
        if (msSince(t0) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return true;
}

void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Twips of the forms, as pixels at 96 dpi.
constexpr Rect px(int x, int y, int w, int h) {
    return {x / 15, y / 15, w / 15, h / 15};
}
constexpr Rect kNameBox = px(3720, 2760, 2415, 285);
constexpr Rect kPasswordBox = px(3720, 3240, 2415, 285);
constexpr Rect kGrammarButton = px(3960, 5280, 1935, 495);
constexpr Rect kAnswer0 = px(960, 2520, 2055, 495);
// The question and both answers.
constexpr Rect kQuestionStrip = px(960, 1440, 5175, 1575);

enum Action { Switch, NextQuestion, LastAnswer, PasswordKey, kActions };
const char* const kActionNames[] = {"menu -> quiz switch", "next question after the first box",
                                    "a round's last answer", "password key to asterisk"};

using Samples = std::vector<double>[kActions];

struct Program {
    QString path;
    bool hasStartScreen;
};

class Session {
public:
    Session(Desk& screen, const Program& program, const QString& workDir, const QString& home)
        : s_(screen) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(workDir);
        process_.setProgram(program.path);
        process_.start();
        if (!process_.waitForStarted())
            Desk::die("a program did not start");
        pid_ = process_.processId();
        if (program.hasStartScreen) {
            Window start = 0;
            if (!waitFor([&] { return (start = s_.find("Wortava", pid_)) != 0; }))
                Desk::die("no start screen");
            pause(150);
            s_.key(XK_Return);
        }
        if (!waitFor([&] { return (menu_ = s_.find("Menuauswahl", pid_)) != 0; }))
            Desk::die("no menu");
        pause(200);
    }
    ~Session() {
        process_.kill();
        process_.waitForFinished();
        s_.sync();
    }

    // The change of `where` after `input`, in ms; nullopt when it never came.
    std::optional<double> timeChange(Rect where, const std::function<void()>& input) {
        const std::vector<char> before = s_.grab(where);
        const auto t0 = Clock::now();
        input();
        if (!waitFor([&] { return s_.grab(where) != before; }))
            return std::nullopt;
        return msSince(t0);
    }

    // From `input` to a new window of this title painted: its pixels differ from what was in its
    // place before the input.
    std::optional<double> timeNewWindow(const char* title, Window other, const std::function<void()>& input,
                                        Window* found) {
        const Desk::Shot before = s_.shoot();
        const auto t0 = Clock::now();
        input();
        Window w = 0;
        if (!waitFor([&] { return (w = s_.find(title, pid_, other)) != 0; }))
            return std::nullopt;
        *found = w;
        const Rect r = s_.whole(w);
        const std::vector<char> was = Desk::crop(before, r, s_.strideOf(r));
        if (!waitFor([&] { return s_.grab(r) != was; }))
            return std::nullopt;
        return msSince(t0);
    }

    void run(Samples& out) {
        // Password: the access name shows the box; each key's asterisk.
        s_.click(s_.clientRect(menu_, kNameBox));
        s_.type("Schulleiterin");
        pause(150);
        s_.click(s_.clientRect(menu_, kPasswordBox));
        pause(50);
        for (const char* k : {"t", "a", "f"}) {
            if (auto ms = timeChange(s_.clientRect(menu_, kPasswordBox), [&] { s_.type(k); }))
                out[PasswordKey].push_back(*ms);
            pause(150); // a pupil's pause between keys
        }
        // Switch: a pupil's name, then "Grammatik".
        s_.click(s_.clientRect(menu_, kNameBox));
        s_.key(XK_a, XK_Control_L);
        s_.type("gast");
        pause(100);
        Window quiz = 0;
        if (auto ms = timeNewWindow(
                "Grammatik", 0, [&] { s_.click(s_.clientRect(menu_, kGrammarButton)); }, &quiz))
            out[Switch].push_back(*ms);
        else
            return missed("the quiz window");
        pause(150);
        Window box = 0;
        for (int answer = 1; answer <= 19; ++answer) {
            s_.click(s_.clientRect(quiz, kAnswer0));
            if (!waitFor([&] { return (box = s_.find("Wortava", pid_)) != 0; }))
                return missed("a verdict box");
            pause(answer == 1 || answer == 19 ? 150 : 20);
            if (answer == 1) {
                if (auto ms = timeChange(s_.clientRect(quiz, kQuestionStrip), [&] { s_.key(XK_Return); }))
                    out[NextQuestion].push_back(*ms);
            } else if (answer == 19) {
                Window next = 0;
                if (auto ms = timeNewWindow(
                        "Wortava", box, [&] { s_.key(XK_Return); }, &next))
                    out[LastAnswer].push_back(*ms);
                return;
            } else {
                s_.key(XK_Return);
            }
            if (!waitFor([&] { return !s_.viewable(box) || !s_.find("Wortava", pid_); }))
                return missed("the verdict box to close");
            pause(20);
        }
    }

private:
    // A sample that did not come: said, with a screenshot when BENCH_GUI_SHOTS names a folder.
    void missed(const char* what) {
        std::fprintf(stderr, "bench_gui: no %s (pid %ld)\n", what, pid_);
        const QString shots = qEnvironmentVariable("BENCH_GUI_SHOTS");
        if (!shots.isEmpty())
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"),
                               QDir(shots).filePath(QStringLiteral("missed-%1.png").arg(pid_))});
    }

    Desk& s_;
    QProcess process_;
    long pid_ = 0;
    Window menu_ = 0;
};

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double worst(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_gui <wortava> <baseline> <data folder> [rows ...]\n");
        return 2;
    }
    const Program ours{QString::fromLocal8Bit(argv[1]), true};
    const Program base{QString::fromLocal8Bit(argv[2]), false};
    const QString dataRoot = QString::fromLocal8Bit(argv[3]);
    std::vector<int> sizes;
    for (int i = 4; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 1'000'000, 10'000'000};
    const int pairs =
        std::max(1, qEnvironmentVariableIntValue("PAIRS") ? qEnvironmentVariableIntValue("PAIRS") : 15);
    Desk screen;
    QTemporaryDir home;
    std::map<int, Samples> oursBy, baseBy;
    for (int rows : sizes) {
        std::fprintf(stderr, "preparing %d rows ...\n", rows);
        const QString work = benchsupport::cachedDatabaseFolder(dataRoot, rows, benchsupport::Rows::Normal);
        for (int i = 0; i < pairs; ++i) {
            Session(screen, ours, work, home.path()).run(oursBy[rows]);
            Session(screen, base, work, home.path()).run(baseBy[rows]);
        }
        std::printf("%d rows, %d interleaved pairs (ms: ours median/worst, baseline median/worst):\n", rows,
                    pairs);
        for (int a = 0; a < kActions; ++a) {
            const auto& o = oursBy[rows][a];
            const auto& b = baseBy[rows][a];
            const double bm = median(b), bw = worst(b);
            std::printf(
                "  %-34s ours %7.1f / %7.1f  baseline %6.1f / %6.1f  ours/baseline median %5.2f worst "
                "%5.2f  (%zu/%zu samples)\n",
                kActionNames[a], median(o), worst(o), bm, bw, bm > 0 ? median(o) / bm : 0,
                bw > 0 ? worst(o) / bw : 0, o.size(), b.size());
        }
        std::fflush(stdout);
    }
    if (oursBy.count(1'000'000) && oursBy.count(10'000'000)) {
        std::printf("growth of ours 1M -> 10M rows (median 10M / median 1M):\n");
        for (int a = 0; a < kActions; ++a) {
            const double m1 = median(oursBy[1'000'000][a]);
            std::printf("  %-34s %5.2fx\n", kActionNames[a], m1 > 0 ? median(oursBy[10'000'000][a]) / m1 : 0);
        }
    }
    return 0;
}
