// SPDX-License-Identifier: EUPL-1.2
#include "ResultsParser.h"

#include "platform/text/Cp1252.h"

#include <gtest/gtest.h>

using namespace wortava;
using namespace wortava::auswertung;
using store::QuestionTable;

namespace {

const QByteArray kHeader = "Frage: - Richtige Antwort: - gegebene Antwort:\r\n";

// The worked example of the results format: spelling, Gast, answers 1-3 and 19 as documented,
// 4-18 of the same form.
QByteArray workedExample() {
    QByteArray b = kHeader;
    b += "\r\nWie hei\xDF"
         "t das Tier auf dem Bild? - Schmetterling - Schmetterling -  RICHTIG  - Frage 1";
    b += "\r\nWelches Wort ist richtig geschrieben? - Fahrrad - Farrad -  FALSCH  - Frage2";
    b += "\r\nWas siehst du auf dem Bild? - Hund - Hund -  RICHTIG  - Frage 3";
    for (int n = 4; n <= 18; ++n)
        b += "\r\nFrage " + QByteArray::number(n) + " - A - A -  RICHTIG  - Frage " + QByteArray::number(n);
    b += "\r\nWie schreibt man den Gegenstand? - Lampe - Lamppe -  FALSCH  - Frage19";
    return b + "\r\n";
}

QByteArray replayBlock(int answers) {
    QByteArray b;
    for (int n = 1; n <= answers; ++n)
        b += "\r\nQ" + QByteArray::number(n) + " - R - R -  RICHTIG  - Frage " + QByteArray::number(n);
    return b + "\r\n";
}

ParsedFile parse(const QByteArray& bytes, QuestionTable t = QuestionTable::Rechtschreibung,
                 const QuestionCatalog* db = nullptr) {
    ParsedFile f = parseResults(bytes, t, db);
    resolvePending(f, QuestionCatalog());
    return f;
}

} // namespace

TEST(ResultsParser, WorkedExampleGivesOneRoundOfNineteen) {
    const ParsedFile f = parse(workedExample());
    EXPECT_TRUE(f.issues.isEmpty());
    ASSERT_EQ(f.rounds.size(), 1);
    const Round& r = f.rounds[0];
    EXPECT_TRUE(r.afterHeader);
    ASSERT_EQ(r.answers.size(), 19);
    EXPECT_EQ(r.answers[0].question, QStringLiteral("Wie heißt das Tier auf dem Bild?"));
    EXPECT_EQ(r.answers[0].correct, QStringLiteral("Schmetterling"));
    EXPECT_TRUE(r.answers[0].right);
    EXPECT_EQ(r.answers[0].line, 3);
    EXPECT_EQ(r.answers[1].given, QStringLiteral("Farrad"));
    EXPECT_FALSE(r.answers[1].right);
    EXPECT_EQ(r.answers[1].number, 2);
    EXPECT_EQ(r.answers[18].correct, QStringLiteral("Lampe"));
    EXPECT_EQ(r.answers[18].given, QStringLiteral("Lamppe"));
    EXPECT_EQ(r.answers[18].number, 19);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(r.answers[i].number, i + 1);
}

TEST(ResultsParser, ReplaysAndReopeningsMakeSeparateRounds) {
    // Opening, a replay, a short round (an answer failed: a gap), then a new opening.
    QByteArray b = kHeader + replayBlock(19) + replayBlock(19);
    b += "\r\nQ1 - R - R -  RICHTIG  - Frage 1\r\nQ3 - R - X -  FALSCH  - Frage3\r\n";
    b += kHeader + replayBlock(19);
    const ParsedFile f = parse(b);
    EXPECT_TRUE(f.issues.isEmpty());
    ASSERT_EQ(f.rounds.size(), 4);
    EXPECT_TRUE(f.rounds[0].afterHeader);
    EXPECT_FALSE(f.rounds[1].afterHeader);
    EXPECT_FALSE(f.rounds[2].afterHeader);
    EXPECT_TRUE(f.rounds[3].afterHeader);
    EXPECT_EQ(f.rounds[1].answers.front().number, 1);
    ASSERT_EQ(f.rounds[2].answers.size(), 2);
    EXPECT_EQ(f.rounds[2].answers[1].number, 3);
    EXPECT_EQ(f.rounds[3].answers.size(), 19);
}

TEST(ResultsParser, BlankBeforeTheNumberFollowsTheTopic) {
    const QByteArray joined = kHeader + "\r\nQ - R - X -  FALSCH  - Frage1\r\n";
    const QByteArray spaced = kHeader + "\r\nQ - R - X -  FALSCH  - Frage 1\r\n";
    EXPECT_TRUE(parse(joined, QuestionTable::Rechtschreibung).issues.isEmpty());
    EXPECT_TRUE(parse(joined, QuestionTable::Zeiten).issues.isEmpty());
    EXPECT_TRUE(parse(spaced, QuestionTable::Grammatik).issues.isEmpty());
    // The other way round is reported, and still counted: the verdict word is unambiguous.
    for (const auto& [bytes, table] :
         {std::pair{spaced, QuestionTable::Rechtschreibung}, std::pair{joined, QuestionTable::Grammatik}}) {
        const ParsedFile f = parse(bytes, table);
        ASSERT_EQ(f.issues.size(), 1);
        EXPECT_FALSE(f.issues[0].skipped);
        EXPECT_EQ(f.issues[0].line, 3);
        ASSERT_EQ(f.rounds.size(), 1);
        EXPECT_EQ(f.rounds[0].answers.size(), 1);
    }
}

TEST(ResultsParser, NullColumnsAndLineFeedOnlyFiles) {
    // A null question gives a line that begins with " - "; a null correct answer an empty middle.
    QByteArray b = kHeader + "\r\n - R - R -  RICHTIG  - Frage 1\r\nQ -  - X -  FALSCH  - Frage2\r\n";
    ParsedFile f = parse(b);
    EXPECT_TRUE(f.issues.isEmpty());
    ASSERT_EQ(f.rounds.size(), 1);
    ASSERT_EQ(f.rounds[0].answers.size(), 2);
    EXPECT_EQ(f.rounds[0].answers[0].question, QString());
    EXPECT_EQ(f.rounds[0].answers[1].correct, QString());
    EXPECT_EQ(f.rounds[0].answers[1].given, QStringLiteral("X"));

    // A copy whose line ends were converted still reads the same.
    b.replace("\r\n", "\n");
    f = parse(b);
    EXPECT_TRUE(f.issues.isEmpty());
    ASSERT_EQ(f.rounds.size(), 1);
    EXPECT_EQ(f.rounds[0].answers.size(), 2);
}

// Texts that contain " - " themselves.
struct SplitCase {
    const char* name;
    QString question, correct, wrong, given;
    bool okWithoutDatabase;
};

TEST(ResultsParser, TextsWithSeparatorsSplitWithAndWithoutTheDatabase) {
    const QList<SplitCase> cases = {
        {"right answer, dash in the question", "Was passt: er geht - er ging?", "ging", "gang", "ging", true},
        {"right answer, dash in the answer", "Welches Wort?", "Fahr - rad", "Far - rad", "Fahr - rad", true},
        {"right answer, dashes everywhere", "a - b", "c - d", "e - f", "c - d", true},
        {"wrong answer, dash in the question", "Was passt: er geht - er ging?", "ging", "gang", "gang",
         false},
        {"wrong answer, dash in the given answer", "Welches Wort?", "Fahrrad", "Far - rad", "Far - rad",
         false},
        {"wrong answer, overlapping dashes", "a - - b", "c", "d", "d", false},
        {"wrong answer, null question", "", "c - d", "e", "e", false},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool right = c.given == c.correct;
        const QString line = c.question + " - " + c.correct + " - " + c.given +
                             (right ? " -  RICHTIG  - Frage 4" : " -  FALSCH  - Frage4");
        const LineSplit plain = splitAnswerLine(line, QuestionTable::Rechtschreibung, nullptr);
        ASSERT_NE(plain.kind, LineSplit::Damaged) << plain.reason.toStdString();
        EXPECT_EQ(plain.kind == LineSplit::Ok, c.okWithoutDatabase);

        QuestionCatalog db;
        db.add(c.question, c.correct, c.wrong);
        db.add("Unrelated", "x", "y");
        const LineSplit exact = splitAnswerLine(line, QuestionTable::Rechtschreibung, &db);
        ASSERT_EQ(exact.kind, LineSplit::Ok);
        EXPECT_EQ(exact.candidates[0].question, c.question);
        EXPECT_EQ(exact.candidates[0].correct, c.correct);
        EXPECT_EQ(exact.candidates[0].given, c.given);
        EXPECT_EQ(exact.candidates[0].number, 4);
    }
}

TEST(ResultsParser, AmbiguousLinesAreReportedOrSettledByOtherLines) {
    const QByteArray wrong = "\r\nWas passt: er geht - er ging? - ging - gang -  FALSCH  - Frage2";
    const QByteArray b = kHeader + "\r\nQ - R - R -  RICHTIG  - Frage 1" + wrong + "\r\n";

    // Alone, the line could be split three ways: reported with its line number, not counted.
    ParsedFile f = parse(b);
    ASSERT_EQ(f.issues.size(), 1);
    EXPECT_EQ(f.issues[0].line, 4);
    EXPECT_TRUE(f.issues[0].skipped);
    EXPECT_TRUE(f.issues[0].reason.contains(QStringLiteral("mehrdeutig")));
    ASSERT_EQ(f.rounds.size(), 1);
    EXPECT_EQ(f.rounds[0].answers.size(), 1);

    // A right answer to the same question elsewhere tells where the question ends.
    QuestionCatalog learned;
    learned.add(QStringLiteral("Was passt: er geht - er ging?"), QStringLiteral("ging"));
    f = parseResults(b, QuestionTable::Rechtschreibung, nullptr);
    resolvePending(f, learned);
    EXPECT_TRUE(f.issues.isEmpty());
    ASSERT_EQ(f.rounds[0].answers.size(), 2);
    EXPECT_EQ(f.rounds[0].answers[1].question, QStringLiteral("Was passt: er geht - er ging?"));
    EXPECT_EQ(f.rounds[0].answers[1].line, 4);

    // A database whose own rows allow two splits does not settle it either.
    QuestionCatalog twoWays;
    twoWays.add(QStringLiteral("Was passt: er geht - er ging?"), QStringLiteral("ging"),
                QStringLiteral("gang"));
    twoWays.add(QStringLiteral("Was passt: er geht"), QStringLiteral("er ging? - ging"),
                QStringLiteral("gang"));
    f = parse(b, QuestionTable::Rechtschreibung, &twoWays);
    ASSERT_EQ(f.issues.size(), 1);
    EXPECT_TRUE(f.issues[0].reason.contains(QStringLiteral("mehrdeutig")));
}

TEST(ResultsParser, QuestionsChangedSinceStillSplitByTheirShape) {
    QuestionCatalog db;
    db.add(QStringLiteral("Anders"), QStringLiteral("x"), QStringLiteral("y"));
    const LineSplit s =
        splitAnswerLine(QStringLiteral("Alt - Hund - Hunt -  FALSCH  - Frage3"), QuestionTable::Zeiten, &db);
    ASSERT_EQ(s.kind, LineSplit::Ok);
    EXPECT_EQ(s.candidates[0].question, QStringLiteral("Alt"));
}

TEST(ResultsParser, DamagedLinesAreReportedWithTheirLineAndSkipped) {
    const QList<std::pair<QByteArray, const char*>> damaged = {
        {"Q - R - R -  RICHTIG  - Frage", "keine gültige Fragenummer"},
        {"Q - R - R -  RICHTIG  - Frage 0", "keine gültige Fragenummer"},
        {"Q - R - R -  RICHTIG  - Frage 07", "keine gültige Fragenummer"},
        {"Q - R - R -  RICHTIG  - Frage 20", "nicht zwischen 1 und 19"},
        {"Q - R - R -  RICHTIG  - Frage 123", "keine gültige Fragenummer"},
        {"Q - R - R - RICHTIG - Frage 5", "RICHTIG"},
        {"Q - R - R -  VIELLEICHT  - Frage 5", "RICHTIG"},
        {"Q - R - X -  RICHTIG  - Frage 5", "nicht die richtige"},
        {"Q - R -  FALSCH  - Frage5", "nicht in Frage"},
        {"R -  RICHTIG  - Frage 5", "nicht in Frage"},
        {"irgendein Text", "keine gültige Fragenummer"},
    };
    for (const auto& [line, reason] : damaged) {
        SCOPED_TRACE(line.constData());
        const QByteArray b = kHeader + "\r\nQ - R - R -  RICHTIG  - Frage 1\r\n" + line +
                             "\r\nQ - R - R -  RICHTIG  - Frage 6\r\n";
        const ParsedFile f = parse(b);
        ASSERT_EQ(f.issues.size(), 1);
        EXPECT_EQ(f.issues[0].line, 4);
        EXPECT_TRUE(f.issues[0].skipped);
        EXPECT_TRUE(f.issues[0].reason.contains(QString::fromUtf8(reason)))
            << f.issues[0].reason.toStdString();
        ASSERT_EQ(f.rounds.size(), 1);
        EXPECT_EQ(f.rounds[0].answers.size(), 2); // the lines around it still count
    }
}

TEST(ResultsParser, ALongLineFullOfSeparatorsIsReportedNotCopiedEveryWay) {
    // 40 separators make 780 ways to split; each would copy the 200,000 characters of the line.
    const QByteArray damaged =
        QByteArray("x - ").repeated(40) + QByteArray(200000, 'y') + " -  FALSCH  - Frage2";
    const QByteArray b = kHeader + "\r\nQ - R - R -  RICHTIG  - Frage 1\r\n" + damaged +
                         "\r\nQ3 - a - b - a - b -  RICHTIG  - Frage 3\r\n";
    const ParsedFile f = parse(b);
    ASSERT_EQ(f.issues.size(), 1);
    EXPECT_EQ(f.issues[0].line, 4);
    EXPECT_TRUE(f.issues[0].skipped);
    EXPECT_TRUE(f.issues[0].reason.contains(QStringLiteral("zu viele Arten")))
        << f.issues[0].reason.toStdString();
    ASSERT_EQ(f.rounds.size(), 1);
    ASSERT_EQ(f.rounds[0].answers.size(), 2);
    EXPECT_EQ(f.rounds[0].answers[1].correct, QStringLiteral("a - b"));

    // A single line is split every way it can be, however long.
    const LineSplit s = splitAnswerLine(QString::fromLatin1(damaged), QuestionTable::Grammatik, nullptr);
    EXPECT_EQ(s.kind, LineSplit::Ambiguous);
    EXPECT_EQ(s.candidates.size(), 780);
}

TEST(ResultsParser, BrokenStructureIsReportedNotGuessed) {
    // Cut off while being written: the last line has no line end.
    ParsedFile f = parse(kHeader + "\r\nQ - R - R -  RICHTIG  - Frage 1\r\nQ - R - R -  RICHTIG  - Frage 1");
    ASSERT_EQ(f.issues.size(), 1);
    EXPECT_EQ(f.issues[0].line, 4);
    EXPECT_TRUE(f.issues[0].skipped);
    EXPECT_EQ(f.rounds[0].answers.size(), 1);

    // Numbers that start again without an empty line: counted as two rounds, and said so.
    f = parse(kHeader + "\r\nQ - R - R -  RICHTIG  - Frage 1\r\nQ - R - R -  RICHTIG  - Frage 2\r\n"
                        "Q - R - R -  RICHTIG  - Frage 1\r\n");
    ASSERT_EQ(f.issues.size(), 1);
    EXPECT_FALSE(f.issues[0].skipped);
    EXPECT_EQ(f.issues[0].line, 5);
    EXPECT_EQ(f.rounds.size(), 2);

    // Answer lines straight after the header.
    f = parse(kHeader + "Q - R - R -  RICHTIG  - Frage 1\r\n");
    ASSERT_EQ(f.issues.size(), 1);
    EXPECT_FALSE(f.issues[0].skipped);
    ASSERT_EQ(f.rounds.size(), 1);
    EXPECT_TRUE(f.rounds[0].afterHeader);

    // Nothing but headers and empty lines: no rounds, nothing to report.
    for (const QByteArray& empty : {QByteArray(), kHeader, kHeader + "\r\n\r\n" + kHeader}) {
        f = parse(empty);
        EXPECT_TRUE(f.rounds.isEmpty());
        EXPECT_TRUE(f.issues.isEmpty());
    }
}

TEST(ResultsParser, ArbitraryBytesNeverBreakTheParser) {
    // Undefined Windows-1252 bytes, NULs, lone CRs and a very long line of separators.
    static const char odd[] = "\r\n\x81\x00\x9D - R - R -  RICHTIG  - Frage 1\r\n\r\r\n";
    QByteArray b = kHeader + QByteArray(odd, sizeof odd - 1);
    b.append(QByteArray(3, '\0'));
    for (int i = 0; i < 5000; ++i)
        b += " - ";
    b += " -  FALSCH  - Frage2\r\n";
    const ParsedFile f = parse(b);
    ASSERT_EQ(f.rounds.size(), 1);
    EXPECT_EQ(f.rounds[0].answers[0].correct, QStringLiteral("R"));
    EXPECT_FALSE(f.issues.isEmpty());
}

TEST(ResultsFileName, TopicAndPupilFromTheName) {
    const auto g = parseResultsFileName(QStringLiteral("Anna_Grammatik.txt"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->pupil, QStringLiteral("Anna"));
    EXPECT_EQ(g->table, QuestionTable::Grammatik);
    const auto z = parseResultsFileName(QStringLiteral("C_x_zeitformen.txt"));
    ASSERT_TRUE(z);
    EXPECT_EQ(z->pupil, QStringLiteral("C_x"));
    EXPECT_EQ(z->table, QuestionTable::Zeiten);
    EXPECT_TRUE(parseResultsFileName(QStringLiteral("Ben_RECHTSCHREIBUNG.TXT")));
    for (const char* other : {"_Grammatik.txt", "Anna_Grammatik.txt~", "notizen.txt", "Anna_zeiten.txt"})
        EXPECT_FALSE(parseResultsFileName(QString::fromLatin1(other))) << other;
}
