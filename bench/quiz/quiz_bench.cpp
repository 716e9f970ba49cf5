// The two steps a pupil waits for, on a grammar table of a million rows: the switch from the
// menu to the quiz screen, and one answer (the message boxes scripted, so nothing blocks). Goal:
// each within 16 ms, one frame, at the worst of 100 runs; the counter max_ms reports that worst.

#include "MillionRows.h"
#include "platform/MessageBoxes.h"
#include "platform/RandomSource.h"
#include "platform/Screens.h"
#include "quiz/QuizScreen.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>

using namespace wortava;

namespace {

constexpr int kRuns = 100;

// Stands in for the menu: the quiz reads the pupil's name from its box while it loads.
class BenchMenu final : public Screen {
public:
    BenchMenu()
        : Screen(ScreenId::Menu) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtname"));
        box->setText(QStringLiteral("Gast"));
    }
};

struct Setup {
    QTemporaryDir programDir, workDir;
    ScriptedMessageBoxes boxes;

    Setup() {
        QDir(programDir.path()).mkpath(QStringLiteral("auswertung"));
        benchsupport::makeMillionRowDatabase(workDir.path());

        services().messageBoxes = &boxes;
        services().makeRandom = [] { return std::make_unique<ClockRandomSource>(); };
        services().programFolder = programDir.path();
        services().workingFolder = workDir.path();
        ScreenRegistry::setFactory(ScreenId::Menu, [] { return new BenchMenu; });
        ScreenRegistry::setFactory(ScreenId::Gramm, [] { return new quiz::QuizScreen(quiz::kGrammar); });
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void closeAll() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<Screen*>(w))
            s->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(benchmark::State& state, double worst) {
    state.counters["max_ms"] = worst * 1000.0;
}

void MenuToGrammarQuiz(benchmark::State& state) {
    setup();
    double worst = 0;
    for (auto _ : state) {
        auto* menu = new BenchMenu;
        menu->show();
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        Screen* quiz = screenSwitch(menu, ScreenId::Gramm);
        const double t = secondsSince(start);
        if (!quiz)
            state.SkipWithError("the grammar quiz did not open");
        state.SetIterationTime(t);
        worst = std::max(worst, t);
        closeAll();
    }
    report(state, worst);
}
BENCHMARK(MenuToGrammarQuiz)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every run is one answer; runs 19, 38, ... end a round, write the results file and replay.
void AnswerStep(benchmark::State& state) {
    setup();
    auto* menu = new BenchMenu;
    menu->show();
    auto* quiz = static_cast<quiz::QuizScreen*>(screenSwitch(menu, ScreenId::Gramm));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!quiz) {
        state.SkipWithError("the grammar quiz did not open");
        return;
    }
    // The pupil reads the first question before answering; by then a large table's keys are in.
    benchmark::DoNotOptimize(quiz->cursor().recordCount());
    QCoreApplication::processEvents();
    double worst = 0;
    int index = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        quiz->cmdantwort[index]->click();
        const double t = secondsSince(start);
        state.SetIterationTime(t);
        worst = std::max(worst, t);
        index = 1 - index;
        setup().boxes.clear();
    }
    report(state, worst);
    closeAll();
}
BENCHMARK(AnswerStep)->Iterations(kRuns)->UseManualTime()->Unit(benchmark::kMillisecond);

// The offscreen platform warns on every raise(); that noise would bury the results.
QtMessageHandler previousHandler = nullptr;

void quietRaise(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.contains(QLatin1String("does not support raise()")) && previousHandler)
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(quietRaise);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
