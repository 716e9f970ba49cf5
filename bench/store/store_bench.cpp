// Opening a question table and moving in it, at a million rows, beside a raw sqlite3 loop over
// the same key column (the floor any cursor that reads the keys has to pay).

#include "MillionRows.h"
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
    static QTemporaryDir dir;
    static const QString path = benchsupport::makeMillionRowDatabase(dir.path());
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
BENCHMARK(RawKeyLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open with every key read, as the raw loop does.
void CursorOpen(benchmark::State& state) {
    const QString path = database();
    for (auto _ : state) {
        RecordCursor cursor;
        cursor.open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
        benchmark::DoNotOptimize(cursor.recordCount());
    }
}
BENCHMARK(CursorOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// Open until the first record is current: what a screen waits for before it shows.
void CursorOpenToFirstRecord(benchmark::State& state) {
    const QString path = database();
    for (auto _ : state) {
        auto cursor = std::make_unique<RecordCursor>();
        cursor->open(path, OpenMode::ReadOnly, QuestionTable::Grammatik);
        benchmark::DoNotOptimize(cursor->fields(ColFrage));
        state.PauseTiming();
        cursor.reset(); // waits for the background key load
        state.ResumeTiming();
    }
}
BENCHMARK(CursorOpenToFirstRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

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
BENCHMARK(SeekAndRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
