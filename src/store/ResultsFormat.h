// SPDX-License-Identifier: EUPL-1.2
// The results files' format, once: the quiz writes it, wortava-auswertung reads it. Kept as the older
// program wrote it (Windows-1252, CR LF); a pupil's round is a block of these lines.
#pragma once

#include <QLatin1StringView>
#include <QString>

namespace wortava::store::results {

// "Frage: - Richtige Antwort: - gegebene Antwort:" opens a pupil's first round after the quiz opened.
inline constexpr char kHeaderLine[] = "Frage: - Richtige Antwort: - gegebene Antwort:";
inline constexpr char kLineEnd[] = "\r\n";
// Between question, right answer, given answer, verdict and number.
inline constexpr char kSeparator[] = " - ";
// The verdict between two separators, with its own blanks: " -  RICHTIG  - Frage 7".
inline constexpr char kRight[] = " RICHTIG ";
inline constexpr char kWrong[] = " FALSCH ";
// Before the answer's number; the blank after it is the quiz variant's rule for wrong answers.
inline constexpr char kNumberWord[] = "Frage";

// The end of a line after the given answer, up to the number.
inline QString verdictTail(bool right) {
    return QLatin1StringView(kSeparator) + QLatin1StringView(right ? kRight : kWrong) +
           QLatin1StringView(kSeparator) + QLatin1StringView(kNumberWord);
}

// The pupil's name is followed by one of these to name the results file of a topic.
inline constexpr char kSpellingSuffix[] = "_rechtschreibung.txt";
inline constexpr char kGrammarSuffix[] = "_Grammatik.txt";
inline constexpr char kTensesSuffix[] = "_zeitformen.txt";

// The round journal beside a results file: "Lena_Grammatik.txt" has "Lena_Grammatik.log".
inline QString journalName(const QString& resultsName) {
    if (resultsName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return resultsName.chopped(4) + QStringLiteral(".log");
    return resultsName + QStringLiteral(".log");
}

} // namespace wortava::store::results
