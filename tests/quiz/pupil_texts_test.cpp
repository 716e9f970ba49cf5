// SPDX-License-Identifier: EUPL-1.2
// What a pupil reads when a quiz cannot start: a sentence for them, then the detail for the adult.
#include "quiz_fixture.h"

#include "quiz/PupilTexts.h"
#include "store/Database.h"

using namespace wortava;
using quiztest::QuizFixture;

namespace {

// Opens quizzes on question databases that cannot be used and checks the one message that appears.
// The parameterised test puts something unusable, or nothing, at the database's path and tries all
// three quizzes on it; two further tests cover a table without questions and a database locked by
// someone else. The recorded boxes are cleared before an attempt, so the list afterwards holds
// that attempt's message alone. The lock is the case where the pupil's sentence stands by itself,
// with no part for the teacher.
const QString kCannotStart = QStringLiteral(
    "Die Übung kann gerade nicht starten. Bitte sag deiner Lehrerin oder deinem Lehrer Bescheid.\n\n"
    "Für die Lehrkraft: ");

struct BrokenDatabase {
    const char* what;
    // Receives the path where the database is expected and leaves there whatever the case needs;
    // for "missing" it does nothing.
    void (*make)(const QString& path);
    // "{ordner}" stands for the work folder, a temporary one whose path is known only at run time.
    const char* adultDetail;
};

class PupilFailure : public QuizFixture, public ::testing::WithParamInterface<BrokenDatabase> {};

TEST_P(PupilFailure, ThePupilSentenceComesFirstAndTheAdultDetailAfterIt) {
    const QString path = QDir(workDir.path()).filePath("db1.mdb");
    GetParam().make(path);
    const QString detail =
        QString::fromUtf8(GetParam().adultDetail)
            .replace("{ordner}", QDir::toNativeSeparators(QDir(workDir.path()).absolutePath()));
    for (ScreenId id : {ScreenId::Rechtschr, ScreenId::Gramm, ScreenId::Zeiten}) {
        boxes.clear();
        EXPECT_EQ(openQuiz(id), nullptr);
        // Comparing the whole list also proves that there was exactly one box.
        EXPECT_EQ(boxes.texts(), QStringList{kCannotStart + detail});
        // The same menu object is still open: a failed start neither closes nor replaces it.
        EXPECT_EQ(context.screens.find(ScreenId::Menu), menu);
    }
}

// `what` also becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Quiz, PupilFailure,
    ::testing::Values(
        BrokenDatabase{"missing", [](const QString&) {},
                       "Die Fragendatenbank „db1.mdb“ wurde im Arbeitsordner „{ordner}“ nicht gefunden."},
        BrokenDatabase{"folder", [](const QString& p) { QDir().mkpath(p); },
                       "„db1.mdb“ im Arbeitsordner ist ein Ordner und keine Fragendatenbank."},
        BrokenDatabase{"empty", [](const QString& p) { testsupport::writeFile(p, {}); },
                       "Die Fragendatenbank „db1.mdb“ ist leer."},
        BrokenDatabase{"garbage", [](const QString& p) { testsupport::writeFile(p, QByteArray(4096, 'x')); },
                       "Die Datei „db1.mdb“ ist keine Fragendatenbank oder ist beschädigt."}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(QuizFixture, AnEmptyTableIsNamedAsTheMenuNamesIt) {
    // Without rows the tables exist but are empty, so the database itself opens and only the
    // questions are missing.
    testsupport::makeQuestionDb(workDir.path());
    boxes.clear();
    EXPECT_EQ(openQuiz(ScreenId::Gramm), nullptr);
    ASSERT_EQ(boxes.texts().size(), 1);
    const QString text = boxes.texts()[0];
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Für „Grammatik“ gibt es noch keine Fragen. Bitte sag deiner Lehrerin oder deinem Lehrer Bescheid.")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\n\nFür die Lehrkraft: In der Tabelle „grammatik“")));
    boxes.clear();
    EXPECT_EQ(openQuiz(ScreenId::Zeiten), nullptr);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("Für „Zeitformen“ gibt es noch keine Fragen.")));
}

TEST_F(QuizFixture, ABusyDatabaseAsksThePupilToWaitInTheirOwnWords) {
    const QString path = testsupport::makeQuestionDb(workDir.path(), {testsupport::row("G?", "das", "die")});
    store::Database holder(path, store::OpenMode::ReadWrite);
    // Takes the exclusive lock at once, without waiting for a first write, and holds it until the
    // ROLLBACK below.
    holder.exec("BEGIN EXCLUSIVE");
    boxes.clear();
    EXPECT_EQ(openQuiz(ScreenId::Gramm), nullptr);
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral(
                  "Die Fragen werden gerade bearbeitet. Warte kurz und klicke dann noch einmal.")});
    // Nothing was changed; this only gives up the lock, so that the same click can succeed.
    holder.exec("ROLLBACK");
    boxes.clear();
    draws->push(0.2f);
    EXPECT_NE(openQuiz(ScreenId::Gramm), nullptr) << "once the editor is done, the click works";
}

} // namespace
