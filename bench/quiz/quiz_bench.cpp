// SPDX-License-Identifier: EUPL-1.2
// Every action a pupil or teacher waits for, at 1k, 1M and 10M rows (or the sizes named): the switch
// from the menu to the quiz; the first answer right after the quiz opened, and within it the next
// question from the moment the verdict box closed; later answers and a round's last one; "zurück"
// right after the quiz opened; the editor's opening, its paging and "Datensatz löschen" right after
// that. Each run is timed until the events it caused are handled and painted (offscreen), 100 times,
// each followed by one run of the baseline, a bare QMessageBox opened on a click, so that both see
// the same machine. Printed: worst and median of both, ours/baseline, and the growth 1M -> 10M.
// Goal: 16 ms, one frame, and a growth of at most 1.2.
//
//     bench_quiz [sizes...]      e.g. bench_quiz 1000 1000000; 1000 1000000 10000000 by default
//
// The databases are built once and kept in the build folder (bench-data/), the largest take
// about 15 s to build; each is opened once before it is measured, as the program leaves a table
// after its first opening (the row count kept in the database). A measured delete is undone after
// each run.

#include "MillionRows.h"
#include "ScriptedMessageBoxes.h"
#include "editor/EditorScreen.h"
#include "platform/AppContext.h"
#include "platform/MessageBoxes.h"
#include "platform/Screens.h"
#include "platform/random/RandomSource.h"
#include "quiz/QuizScreen.h"
#include "store/RecordCursor.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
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

// Answers every box with its first button, as the scripted boxes do, and notes when it closed:
// the moment the pupil's click on "OK" would have ended it.
class BenchBoxes final : public MessageBoxes {
public:
    MessageAnswer show(QWidget*, const QString&, const QString&, MessageButtons buttons) override {
        closed = Clock::now();
        return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
    }
    Clock::time_point closed;
};

double sinceMs(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Series {
    std::vector<double> all;
    double worst() const { return all.empty() ? 0 : *std::max_element(all.begin(), all.end()); }
    double median() const {
        std::vector<double> sorted = all;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
};

// One action and its baseline, measured in turns: ours, then the bare box, then ours again.
class Baseline {
public:
    Baseline()
        : button_(QStringLiteral("OK")) {
        QObject::connect(&button_, &QPushButton::clicked, [&] {
            box_ = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("Wortava"),
                                                 QStringLiteral("Richtig!"), QMessageBox::Ok);
            box_->show();
        });
    }
    double once() {
        button_.show();
        settle();
        const double ms = timedMs([&] { button_.click(); });
        box_.reset();
        button_.hide();
        settle();
        return ms;
    }

private:
    QPushButton button_;
    std::unique_ptr<QMessageBox> box_;
};

struct Action {
    Series ours, base;
};

enum Column {
    Switch,
    AnswerFirst,
    NextAfterFirstBox,
    Answer,
    RoundEnd,
    BackFirst,
    EditorOpen,
    EditorPage,
    EditorDelete,
    ColumnCount
};

const char* const kColumns[ColumnCount] = {"menu → quiz",
                                           "first answer, just opened",
                                           "next question after the first box",
                                           "later answer",
                                           "round's last answer",
                                           "zurück, just opened",
                                           "editor open",
                                           "vorwärts>> / <<zurück, just opened",
                                           "Datensatz löschen, just opened"};

struct Row {
    QString label;
    std::vector<Action> actions;
};

// Puts the first record back after a measured delete, so that every run finds the same table.
class FirstRecord {
public:
    explicit FirstRecord(const QString& path)
        : path_(path) {
        const store::Database db(path, store::OpenMode::ReadOnly);
        store::Statement first(db,
                               "SELECT rowid, \"Frage\", \"falsche Antwort\", \"richtige Antwort\", "
                               "\"Schwierigkeitsgrad\", \"Bild\" FROM \"grammatik\" ORDER BY rowid LIMIT 1");
        first.step();
        key_ = first.int64(0);
        for (int i = 0; i < 5; ++i)
            values_[static_cast<std::size_t>(i)] = first.text(i + 1);
    }
    void restore() const {
        store::Database db(path_, store::OpenMode::ReadWrite);
        store::Statement put(
            db, "INSERT OR IGNORE INTO \"grammatik\" (rowid, \"Frage\", \"falsche Antwort\", "
                "\"richtige Antwort\", \"Schwierigkeitsgrad\", \"Bild\") VALUES (?, ?, ?, ?, ?, ?)");
        put.bind(1, key_);
        for (int i = 0; i < 5; ++i)
            put.bind(i + 2, values_[static_cast<std::size_t>(i)]);
        put.step();
    }

private:
    QString path_;
    std::int64_t key_ = 0;
    std::array<std::optional<QString>, 5> values_;
};

Row measure(AppContext& context, const QString& label, const QString& dbFolder, BenchBoxes& boxes,
            Baseline& baseline) {
    context.workingFolder = dbFolder;
    std::vector<Action> a(ColumnCount);
    const auto timed = [&](Column column, const std::function<void()>& action) {
        a[column].ours.all.push_back(timedMs(action));
        a[column].base.all.push_back(baseline.once());
    };
    for (int i = 0; i < kRuns; ++i) {
        BenchMenu* menu = freshMenu(context);
        timed(Switch, [&] { screenSwitch(menu, ScreenId::Gramm); });
    }
    for (int i = 0; i < kRuns; ++i) {
        auto* quiz = open<quiz::QuizScreen>(context, ScreenId::Gramm);
        const auto start = Clock::now();
        quiz->cmdantwort[i % 2]->click();
        settle();
        a[AnswerFirst].ours.all.push_back(sinceMs(start));
        a[NextAfterFirstBox].ours.all.push_back(sinceMs(boxes.closed));
        a[AnswerFirst].base.all.push_back(baseline.once());
        a[NextAfterFirstBox].base.all.push_back(a[AnswerFirst].base.all.back());
    }
    for (int i = 0; i < kRuns; ++i) {
        auto* quiz = open<quiz::QuizScreen>(context, ScreenId::Gramm);
        timed(BackFirst, [&] { quiz->cmdback->click(); });
    }
    {
        // Answers 19, 38, ... end a round: they write the results file, which waits for the disk
        // (fsync), and replay.
        auto* quiz = open<quiz::QuizScreen>(context, ScreenId::Gramm);
        for (int i = 0; i < kRuns * 19 / 18; ++i)
            timed(i % 19 == 18 ? RoundEnd : Answer, [&] { quiz->cmdantwort[i % 2]->click(); });
    }
    for (int i = 0; i < kRuns; ++i) {
        BenchMenu* menu = freshMenu(context);
        timed(EditorOpen, [&] { screenSwitch(menu, ScreenId::Editor); });
    }
    for (int i = 0; i < kRuns; ++i) {
        auto* editor = open<EditorScreen>(context, ScreenId::Editor);
        timed(EditorPage, [&] { editor->cmdvor->click(); });
        timed(EditorPage, [&] { editor->cmdvor->click(); });
        timed(EditorPage, [&] { editor->cmdzuruck->click(); });
    }
    {
        const FirstRecord first(QDir(dbFolder).filePath(QStringLiteral("db1.mdb")));
        // The day's backup is made before the first change; it is not what is measured here.
        open<EditorScreen>(context, ScreenId::Editor)->cmdloeschen->click();
        closeAll();
        first.restore();
        for (int i = 0; i < kRuns; ++i) {
            auto* editor = open<EditorScreen>(context, ScreenId::Editor);
            timed(EditorDelete, [&] { editor->cmdloeschen->click(); });
            closeAll();
            first.restore();
        }
    }
    closeAll();
    return {label, a};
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

// The table as the program leaves it after its first opening: the row count kept by triggers.
void openOnce(const QString& folder) {
    store::RecordCursor cursor;
    cursor.open(QDir(folder).filePath(QStringLiteral("db1.mdb")), store::OpenMode::ReadWrite,
                store::QuestionTable::Grammatik);
    cursor.waitForBackground();
}

void printTable(const std::vector<Row>& rows) {
    std::printf("| rows | action | ours worst / median (ms) | baseline worst / median (ms) | "
                "ours/baseline worst / median |\n|---|---|---|---|---|\n");
    for (const Row& r : rows)
        for (int c = 0; c < ColumnCount; ++c) {
            const Action& x = r.actions[static_cast<std::size_t>(c)];
            std::printf("| %s | %s | %.1f / %.2f | %.1f / %.2f | %.2f / %.2f |\n", qPrintable(r.label),
                        kColumns[c], x.ours.worst(), x.ours.median(), x.base.worst(), x.base.median(),
                        x.ours.worst() / x.base.worst(), x.ours.median() / x.base.median());
        }
}

void printGrowth(const std::vector<Row>& rows, const QString& from, const QString& to) {
    const Row* a = nullptr;
    const Row* b = nullptr;
    for (const Row& r : rows) {
        if (r.label == from)
            a = &r;
        if (r.label == to)
            b = &r;
    }
    if (!a || !b)
        return;
    std::printf("\nGrowth %s → %s rows (goal ≤ 1.2), ours worst / median:\n\n| action | worst | median |\n"
                "|---|---|---|\n",
                qPrintable(from), qPrintable(to));
    for (int c = 0; c < ColumnCount; ++c) {
        const Action& x = a->actions[static_cast<std::size_t>(c)];
        const Action& y = b->actions[static_cast<std::size_t>(c)];
        std::printf("| %s | %.2f | %.2f |\n", kColumns[c], y.ours.worst() / x.ours.worst(),
                    y.ours.median() / x.ours.median());
    }
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(quietRaise);

    using benchsupport::Rows;
    const std::vector<Size> all = {
        {1'000, Rows::Normal},     {100'000, Rows::Normal}, {255'000, Rows::Normal},   {750'000, Rows::Short},
        {1'000'000, Rows::Normal}, {1'000'000, Rows::Gaps}, {10'000'000, Rows::Normal}};
    std::vector<Size> sizes = {all[0], all[4], all[6]};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            for (const Size& s : all)
                if (QByteArray(argv[i]).toInt() == s.rows)
                    sizes.push_back(s);
    }

    QTemporaryDir programDir;
    QDir(programDir.path()).mkpath(QStringLiteral("auswertung"));
    BenchBoxes boxes;
    AppContext context;
    context.setMessageBoxes(&boxes);
    context.makeRandom = [] { return std::make_unique<ClockRandomSource>(); };
    context.programFolder = programDir.path();
    context.screens.setFactory(ScreenId::Menu, [](wortava::AppContext& c) { return new BenchMenu(c); });
    context.screens.setFactory(
        ScreenId::Gramm, [](wortava::AppContext& c) { return new quiz::QuizScreen(c, quiz::kGrammar); });
    context.screens.setFactory(ScreenId::Editor, [](wortava::AppContext& c) { return new EditorScreen(c); });

    Baseline baseline;
    std::vector<Row> rows;
    for (const Size& s : sizes) {
        const QString folder =
            benchsupport::cachedDatabaseFolder(QStringLiteral(WORTAVA_BENCH_DATA), s.rows, s.kind);
        openOnce(folder);
        QString label = QString::number(s.rows);
        if (s.kind != Rows::Normal)
            label += QStringLiteral(" (%1)").arg(QLatin1String(benchsupport::rowsName(s.kind)));
        rows.push_back(measure(context, label, folder, boxes, baseline));
        std::fprintf(stderr, "measured %s\n", qPrintable(label));
    }

    std::printf("Each action %d times, each run followed by the baseline (a bare QMessageBox opened on a "
                "click), until its events are handled and painted. Goal: ours within %.0f ms.\n\n",
                kRuns, kGoalMs);
    printTable(rows);
    printGrowth(rows, QStringLiteral("1000000"), QStringLiteral("10000000"));
    bool met = true;
    for (const Row& r : rows)
        for (const Action& x : r.actions)
            met = met && x.ours.worst() <= kGoalMs;
    std::printf("\nEvery action within %.0f ms: %s\n", kGoalMs, met ? "yes" : "no");
    return 0;
}
