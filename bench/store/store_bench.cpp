// SPDX-License-Identifier: EUPL-1.2
// Opening a question table and moving in it, at a million rows, beside a raw sqlite3 loop over
// the same key column (what a cursor that read every key would pay). Fixed iteration counts keep
// the run short; the database is built once in the build folder (bench-data/).

#include "MillionRows.h"
#include "Ratio.h"
#include "store/Questions.h"
#include "store/RecordCursor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>
#include <sqlite3.h>

using namespace wortava::store;

namespace {

constexpr int kRows = benchsupport::kMillionRows;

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
         {"CursorOpenToFirstRecord/iterations:50/real_time", "RawKeyLoop/iterations:10/real_time"}});
    benchmark::Shutdown();
    return 0;
}
