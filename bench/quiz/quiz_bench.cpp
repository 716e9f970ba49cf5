// SPDX-License-Identifier: EUPL-1.2
// Every action a pupil or teacher waits for, at table sizes from a thousand to ten million rows:
// the switch from the menu to the quiz, an answer (right after the quiz opened, and later on),
// "zurück" right after the quiz opened, the editor's opening and its paging right after that.
// Each is timed until the events it caused are handled and painted (offscreen), 100 times (the
// answers that end a round, 5 times); the table gives the worst and the median. Goal: 16 ms, one
// frame. Baseline: a bare QMessageBox opened on a click.
//
//     bench_quiz [sizes...]      e.g. bench_quiz 1000 1000000; every size by default
//
// The databases are built once and kept in the build folder (bench-data/), the largest take
// about 15 s to build.

#include "MillionRows.h"
#include "ScriptedMessageBoxes.h"
#include "editor/EditorScreen.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/Screens.h"
#include "platform/random/RandomSource.h"
#include "quiz/QuizScreen.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace wortava;

namespace {

constexpr int kRuns = 100;
constexpr double kGoalMs = 16.0;

// Stands in for the menu: the quiz reads the pupil's name from its box while it loads.
class BenchMenu final : public Screen {
public:
    explicit BenchMenu(AppContext& context)
        : Screen(context, ScreenId::Menu) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtname"));
        box->setText(QStringLiteral("Gast"));
    }
};

using Clock = std::chrono::steady_clock;

// Handles everything the action left behind: closed screens' deletion, showing and painting.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

double timedMs(const std::function<void()>& action) {
    const auto start = Clock::now();
    action();
    settle();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void closeAll() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<Screen*>(w))
            s->close();
    settle();
}

BenchMenu* freshMenu(AppContext& context) {
    closeAll();
    auto* menu = new BenchMenu(context);
    menu->show();
    settle();
    return menu;
}

template <typename T> T* open(AppContext& context, ScreenId id) {
    auto* screen = static_cast<T*>(screenSwitch(freshMenu(context), id));
    settle();
    if (!screen) {
        std::fprintf(stderr, "screen did not open\n");
        std::exit(1);
    }
    return screen;
}

// The worst of the runs, and their median.
struct Worst {
    double ms = 0;
    std::vector<double> all;
    void add(double t) {
        ms = std::max(ms, t);
        all.push_back(t);
    }
    double median() {
        std::sort(all.begin(), all.end());
        return all.empty() ? 0 : all[all.size() / 2];
    }
};

double baselineMessageBox() {
    QPushButton button(QStringLiteral("OK"));
    std::unique_ptr<QMessageBox> box;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Wortava"),
                                            QStringLiteral("Richtig!"), QMessageBox::Ok);
        box->show();
    });
    button.show();
    settle();
    Worst worst;
    for (int i = 0; i < kRuns; ++i) {
        worst.add(timedMs([&] { button.click(); }));
        box.reset();
        settle();
    }
    return worst.ms;
}

struct Cell {
    double worst, median;
};

struct Row {
    QString label;
    std::vector<Cell> ms; // one per column
};

const char* const kColumns[] = {
    "switch",      "answer, just opened",     "answer", "round's last answer", "zurück, just opened",
    "editor open", "editor page, just opened"};

Row measure(AppContext& context, const QString& label, const QString& dbFolder, ScriptedMessageBoxes& boxes) {
    context.workingFolder = dbFolder;
    Worst switchTo, answerFirst, answer, roundEnd, backFirst, editorOpen, editorPage;
    for (int i = 0; i < kRuns; ++i) {
        BenchMenu* menu = freshMenu(context);
        switchTo.add(timedMs([&] { screenSwitch(menu, ScreenId::Gramm); }));
    }
    for (int i = 0; i < kRuns; ++i) {
        auto* quiz = open<quiz::QuizScreen>(context, ScreenId::Gramm);
        answerFirst.add(timedMs([&] { quiz->cmdantwort[i % 2]->click(); }));
        boxes.clear();
    }
    for (int i = 0; i < kRuns; ++i) {
        auto* quiz = open<quiz::QuizScreen>(context, ScreenId::Gramm);
        backFirst.add(timedMs([&] { quiz->cmdback->click(); }));
    }
    {
        // Answers 19, 38, ... end a round: they write the results file, which waits for the disk
        // (fsync), and replay.
        auto* quiz = open<quiz::QuizScreen>(context, ScreenId::Gramm);
        for (int i = 0; i < kRuns * 19 / 18; ++i) {
            (i % 19 == 18 ? roundEnd : answer).add(timedMs([&] { quiz->cmdantwort[i % 2]->click(); }));
            boxes.clear();
        }
    }
    for (int i = 0; i < kRuns; ++i) {
        BenchMenu* menu = freshMenu(context);
        editorOpen.add(timedMs([&] { screenSwitch(menu, ScreenId::Editor); }));
    }
    for (int i = 0; i < kRuns; ++i) {
        auto* editor = open<EditorScreen>(context, ScreenId::Editor);
        editorPage.add(timedMs([&] { editor->cmdvor->click(); }));
        editorPage.add(timedMs([&] { editor->cmdvor->click(); }));
        editorPage.add(timedMs([&] { editor->cmdzuruck->click(); }));
    }
    closeAll();
    std::vector<Cell> cells;
    for (Worst* w : {&switchTo, &answerFirst, &answer, &roundEnd, &backFirst, &editorOpen, &editorPage})
        cells.push_back({w->ms, w->median()});
    return {label, cells};
}

// The offscreen platform warns on every raise() and size hint; that noise would bury the results.
QtMessageHandler previousHandler = nullptr;

void quietRaise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.contains(QLatin1String("does not support")) && previousHandler)
        previousHandler(type, context, message);
}

struct Size {
    int rows;
    benchsupport::Rows kind;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(quietRaise);

    using benchsupport::Rows;
    std::vector<Size> sizes = {{1'000, Rows::Normal},     {100'000, Rows::Normal},   {255'000, Rows::Normal},
                               {750'000, Rows::Short},    {1'000'000, Rows::Normal}, {1'000'000, Rows::Gaps},
                               {10'000'000, Rows::Normal}};
    if (argc > 1) {
        std::vector<Size> chosen;
        for (int i = 1; i < argc; ++i)
            for (const Size& s : sizes)
                if (QByteArray(argv[i]).toInt() == s.rows)
                    chosen.push_back(s);
        sizes = chosen;
    }

    QTemporaryDir programDir;
    QDir(programDir.path()).mkpath(QStringLiteral("auswertung"));
    ScriptedMessageBoxes boxes;
    AppContext context;
    context.setMessageBoxes(&boxes);
    context.makeRandom = [] { return std::make_unique<ClockRandomSource>(); };
    context.programFolder = programDir.path();
    context.screens.setFactory(ScreenId::Menu, [](wortava::AppContext& c) { return new BenchMenu(c); });
    context.screens.setFactory(
        ScreenId::Gramm, [](wortava::AppContext& c) { return new quiz::QuizScreen(c, quiz::kGrammar); });
    context.screens.setFactory(ScreenId::Editor, [](wortava::AppContext& c) { return new EditorScreen(c); });

    const double baseline = baselineMessageBox();
    std::vector<Row> rows;
    for (const Size& s : sizes) {
        const QString folder =
            benchsupport::cachedDatabaseFolder(QStringLiteral(WORTAVA_BENCH_DATA), s.rows, s.kind);
        QString label = QString::number(s.rows);
        if (s.kind != Rows::Normal)
            label += QStringLiteral(" (%1)").arg(QLatin1String(benchsupport::rowsName(s.kind)));
        rows.push_back(measure(context, label, folder, boxes));
        std::fprintf(stderr, "measured %s\n", qPrintable(label));
    }

    std::printf("Worst of %d runs in ms (ours/baseline, the baseline a bare QMessageBox opened on a click: "
                "worst of %d %.2f ms) / median in ms. Goal: worst within %.0f ms.\n\n",
                kRuns, kRuns, baseline, kGoalMs);
    std::printf("| rows |");
    for (const char* c : kColumns)
        std::printf(" %s |", c);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < std::size(kColumns); ++i)
        std::printf("---|");
    std::printf("\n");
    bool met = true;
    for (const Row& r : rows) {
        std::printf("| %s |", qPrintable(r.label));
        for (const Cell& c : r.ms) {
            std::printf(" %.1f (%.2f) / %.2f |", c.worst, c.worst / baseline, c.median);
            met = met && c.worst <= kGoalMs;
        }
        std::printf("\n");
    }
    std::printf("\nEvery action within %.0f ms: %s\n", kGoalMs, met ? "yes" : "no");
    return 0;
}
