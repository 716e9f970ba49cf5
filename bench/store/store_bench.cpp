// SPDX-License-Identifier: EUPL-1.2
// Opening a question table and moving in it, at a million rows, beside a raw sqlite3 loop over
// the same key column (what a cursor that read every key would pay); and at 1M and 10M rows the
// row count as the program gets it (kept in the database) beside SQLite's count(*), and the first
// delete with the memory it takes. Fixed iteration counts keep the run short; the databases are
// built once in the build folder (bench-data/).

#include "MillionRows.h"
#include "Ratio.h"
#include "store/Database.h"
#include "store/Questions.h"
#include "store/RecordCursor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace wortava::store;

namespace {

constexpr int kRows = benchsupport::kMillionRows;

QString databaseOf(int rows) {
    return QDir(benchsupport::cachedDatabaseFolder(QStringLiteral(WORTAVA_BENCH_DATA), rows,
                                                   benchsupport::Rows::Normal))
        .filePath(QStringLiteral("db1.mdb"));
}

// As the program leaves a table after its first opening: the count kept by triggers.
QString settledDatabase(int rows) {
    const QString path = databaseOf(rows);
    RecordCursor cursor;
    cursor.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
    cursor.waitForBackground();
    return path;
}

long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// What waiting for the count would cost the window: SQLite reads every page of the table.
void CountStar(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(settledDatabase(static_cast<int>(state.range(0))));
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM \"grammatik\"", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}
BENCHMARK(CountStar)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// Open until the record count is known, with the count kept in the database.
void CursorOpenKeptCount(benchmark::State& state) {
    const QString path = settledDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RecordCursor cursor;
        cursor.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
        benchmark::DoNotOptimize(cursor.recordCount());
    }
}
BENCHMARK(CursorOpenKeptCount)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);

// The first delete after opening and the move to the next record; the row is put back unmeasured.
// Its counter is the growth of the peak memory over all iterations.
void FirstDelete(benchmark::State& state) {
    const QString path = settledDatabase(static_cast<int>(state.range(0)));
    const long before = maxRssKb();
    for (auto _ : state) {
        RecordCursor cursor;
        cursor.open(path, OpenMode::ReadWrite, QuestionTable::Grammatik);
        const std::optional<QString> frage = cursor.fields(ColFrage);
        const std::optional<QString> falsch = cursor.fields(ColFalsch);
        const std::optional<QString> richtig = cursor.fields(ColRichtig);
        const std::optional<QString> grad = cursor.fields(ColSchwierigkeit);
        const std::int64_t key = cursor.fields(ColKey)->toLongLong();
        cursor.deleteCurrent();
        cursor.moveNext();
        benchmark::DoNotOptimize(cursor.fields(ColFrage));
        state.PauseTiming();
        Database db(path, OpenMode::ReadWrite);
        Statement put(db, "INSERT INTO \"grammatik\" (rowid, \"Frage\", \"falsche Antwort\", "
                          "\"richtige Antwort\", \"Schwierigkeitsgrad\") VALUES (?, ?, ?, ?, ?)");
        put.bind(1, key);
        put.bind(2, frage);
        put.bind(3, falsch);
        put.bind(4, richtig);
        put.bind(5, grad);
        put.step();
        state.ResumeTiming();
    }
    state.counters["peak_rss_growth_kB"] = static_cast<double>(maxRssKb() - before);
}
BENCHMARK(FirstDelete)
    ->Arg(1'000'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

const QString& database() {
    static const QString path = QDir(benchsupport::cachedDatabaseFolder(QStringLiteral(WORTAVA_BENCH_DATA),
                                                                        kRows, benchsupport::Rows::Normal))
                                    .filePath(QStringLiteral("db1.mdb"));
    return path;
}

void RawKeyLoop(benchmark::State& state) {
    const QByteArray path = QFile::encodeName(database());
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT rowid FROM \"grammatik\" ORDER BY rowid", -1, &stmt, nullptr);
        std::vector<std::int64_t> keys;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(stmt, 0));
        benchmark::DoNotOptimize(keys.data());
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
}
BENCHMARK(RawKeyLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Open until the record count is known, which every draw of a question needs.
void CursorOpen(benchmark::State& state) {
    const QString path = database();
    for (auto _ : state) {
        RecordCursor cursor;
        cursor.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
        benchmark::DoNotOptimize(cursor.recordCount());
    }
}
BENCHMARK(CursorOpen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// Open until the first record is current: what a screen waits for before it shows.
void CursorOpenToFirstRecord(benchmark::State& state) {
    const QString path = database();
    for (auto _ : state) {
        auto cursor = std::make_unique<RecordCursor>();
        cursor->open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
        benchmark::DoNotOptimize(cursor->fields(ColFrage));
        state.PauseTiming();
        cursor.reset(); // stops the background count
        state.ResumeTiming();
    }
}
BENCHMARK(CursorOpenToFirstRecord)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void SeekAndRead(benchmark::State& state) {
    RecordCursor cursor;
    cursor.open(database(), OpenMode::ReadOnly, QuestionTable::Grammatik);
    std::mt19937 random(42);
    std::uniform_int_distribution<std::int32_t> position(1, kRows);
    for (auto _ : state) {
        cursor.setAbsolutePosition(position(random));
        benchmark::DoNotOptimize(cursor.fields(ColRichtig));
    }
}
BENCHMARK(SeekAndRead)->Unit(benchmark::kMicrosecond)->Iterations(20000);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(
        {{"CursorOpen/iterations:10/real_time", "RawKeyLoop/iterations:10/real_time"},
         {"CursorOpenToFirstRecord/iterations:50/real_time", "RawKeyLoop/iterations:10/real_time"},
         {"CursorOpenKeptCount/1000000/iterations:20/real_time", "CountStar/1000000/iterations:10/real_time"},
         {"CursorOpenKeptCount/10000000/iterations:20/real_time",
          "CountStar/10000000/iterations:10/real_time"}});
    benchmark::Shutdown();
    return 0;
}
