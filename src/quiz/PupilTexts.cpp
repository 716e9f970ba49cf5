// SPDX-License-Identifier: EUPL-1.2
#include "quiz/PupilTexts.h"

#include "store/Questions.h"

namespace wortava::quiz {

namespace {

QString withDetail(const QString& pupil, const QString& detail) {
    QString text = pupil + QLatin1Char(' ') + QString::fromUtf16(kAskTheTeacher);
    if (!detail.isEmpty())
        text += QStringLiteral("\n\n") + QString::fromUtf16(kForTheTeacher) + detail;
    return text;
}

} // namespace

QString pupilStoreFailure(const store::StoreError& error, bool opening) {
    // Someone is saving in the editor: waiting is all it takes, no adult is needed.
    if (error.kind() == store::StoreError::Kind::Busy)
        return QStringLiteral("Die Fragen werden gerade bearbeitet. Warte kurz und klicke dann noch einmal.");
    return withDetail(opening ? QStringLiteral("Die Übung kann gerade nicht starten.")
                              : QStringLiteral("Hier ist gerade etwas schiefgegangen."),
                      error.message());
}

QString pupilNoQuestions(const QuizVariant& variant) {
    return withDetail(
        QStringLiteral("Für „%1“ gibt es noch keine Fragen.").arg(QString::fromUtf8(variant.title)),
        store::noQuestionsText(variant.rules.table));
}

} // namespace wortava::quiz
