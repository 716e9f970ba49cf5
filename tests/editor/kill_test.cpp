// SPDX-License-Identifier: EUPL-1.2
#include "editor_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <unistd.h>

using editortest::Row;
using editortest::tagged;

namespace {

// Every change the writer reported as committed must be in the file after it was killed, whole:
// a write is one statement, one transaction.
TEST(EditorKillTest, CommittedChangesSurviveSigkillAtRandomMoments) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::vector<Row> fixed = {tagged(1, "fest1"), tagged(2, "fest2")};
    const QString path = editortest::makeDatabase(dir.path(), fixed, {tagged(1, "rs")}, {});

    std::mt19937 random(20261218);
    // Rows written by the writer: id → Frage, or nullopt once deleted.
    std::map<std::int64_t, std::optional<QString>> expected;
    int killedInsideATransaction = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const QString tag = QStringLiteral("r%1").arg(round);
        QProcess writer;
        writer.start(QStringLiteral(KILL_WRITER), {path, tag});
        ASSERT_TRUE(writer.waitForStarted());
        const int wanted = std::uniform_int_distribution<int>(1, 40)(random);
        QByteArray output;
        while (output.count('\n') < wanted && writer.waitForReadyRead(20000))
            output += writer.readAllStandardOutput();
        ASSERT_GE(output.count('\n'), wanted) << writer.readAllStandardError().toStdString();
        ::usleep(std::uniform_int_distribution<unsigned>(0, 3000)(random));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished());
        output += writer.readAllStandardOutput();

        std::int64_t last = 0;
        int inserts = 0;
        std::optional<QString> lastText;
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() < 2)
                continue; // the empty piece after the last line end
            const std::int64_t id = parts[1].toLongLong();
            inserts += parts[0] == "i" ? 1 : 0;
            if (parts[0] == "d") {
                expected[id] = std::nullopt;
            } else {
                ASSERT_EQ(parts.size(), 3) << line.toStdString();
                expected[id] = QString::fromUtf8(parts[2]);
            }
            last = id;
            lastText = expected[id];
        }

        // A journal left behind means the kill struck inside a transaction.
        if (QFileInfo(path + QStringLiteral("-journal")).size() > 0)
            ++killedInsideATransaction;
        ASSERT_EQ(editortest::integrityCheck(path), "ok");
        const std::vector<Row> rows = editortest::readTable(path, "grammatik");
        ASSERT_GE(rows.size(), fixed.size());
        EXPECT_EQ(std::vector<Row>(rows.begin(), rows.begin() + 2), fixed);
        EXPECT_EQ(editortest::readTable(path, "rechtschreibung"), std::vector<Row>{tagged(1, "rs")});

        std::map<std::int64_t, Row> found;
        for (std::size_t i = 2; i < rows.size(); ++i) {
            const Row& r = rows[i];
            // All five boxes got the same text: a torn write would mix old and new columns.
            for (const auto& column : r.columns)
                EXPECT_EQ(column, r.columns[0]) << "row " << r.id;
            found[r.id] = r;
        }
        // The insert in flight may have committed before its report; it may reuse the row id of
        // the record deleted last.
        const QString nextInsert = QStringLiteral("%1-%2").arg(tag).arg(inserts);
        std::int64_t inFlightInsert = 0;
        for (auto& [id, row] : found) {
            if (row.columns[0] == nextInsert) {
                EXPECT_EQ(inFlightInsert, 0) << "row " << id;
                inFlightInsert = id;
                expected[id] = nextInsert;
            } else {
                EXPECT_EQ(expected.count(id), 1u) << "row " << id << " was never reported";
            }
        }
        for (auto& [id, text] : expected) {
            if (id == inFlightInsert)
                continue;
            const auto it = found.find(id);
            if (id == last) {
                // The change in flight on the last record may or may not have committed.
                const bool asReported = it == found.end() ? !text : it->second.columns[0] == text;
                const bool inFlight =
                    it == found.end() || (lastText && it->second.columns[0] == *lastText + QLatin1Char('*'));
                EXPECT_TRUE(asReported || inFlight) << "row " << id;
                text = it == found.end() ? std::nullopt : it->second.columns[0];
                continue;
            }
            if (!text)
                EXPECT_EQ(it, found.end()) << "row " << id << " was deleted";
            else if (it == found.end())
                ADD_FAILURE() << "committed row " << id << " is missing";
            else
                EXPECT_EQ(it->second.columns[0], text) << "row " << id;
        }
    }
    RecordProperty("killed_inside_a_transaction", killedInsideATransaction);
}

} // namespace
