// SPDX-License-Identifier: EUPL-1.2
// wortava-auswertung's reading of one results file, on any input: the first byte picks the topic and
// whether a question catalog (made from the file's own lines) takes part. Every answer it reports must
// put its line back together exactly, and the rounds and issues must be in line order.
#include "ResultsParser.h"

#include "platform/text/Cp1252.h"

#include <cstdint>
#include <cstdlib>

using namespace wortava;
using namespace wortava::auswertung;

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

void checkFile(const ParsedFile& file, const QList<QStringView>& lines) {
    check(file.pending.isEmpty());
    for (qsizetype i = 1; i < file.issues.size(); ++i)
        check(file.issues[i - 1].line <= file.issues[i].line);
    int lastLine = 0;
    for (const Round& round : file.rounds) {
        check(!round.answers.isEmpty());
        int lastNumber = 0;
        for (const Answer& a : round.answers) {
            check(a.line > lastLine && a.line <= lines.size());
            check(a.number > lastNumber && a.number <= 19);
            check(a.right == (a.given == a.correct));
            lastLine = a.line;
            lastNumber = a.number;
            QStringView line = lines[a.line - 1];
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            const QString head =
                a.question + QStringLiteral(" - ") + a.correct + QStringLiteral(" - ") + a.given +
                (a.right ? QStringLiteral(" -  RICHTIG  - Frage") : QStringLiteral(" -  FALSCH  - Frage"));
            const QString number = QString::number(a.number);
            check(line == head + number || line == head + QLatin1Char(' ') + number);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const auto table = static_cast<store::QuestionTable>(data[0] % 3);
    const bool withCatalog = (data[0] & 0x80) != 0;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString text = fromCp1252(bytes);
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));

    ParsedFile file = parseResults(bytes, table, nullptr);
    QuestionCatalog learned;
    for (const Round& round : file.rounds)
        for (const Answer& a : round.answers)
            learned.add(a.question, a.correct);
    if (withCatalog) {
        // As if the database held every way the file's ambiguous lines can be read, once with the
        // wrong answers known.
        QuestionCatalog database;
        for (const PendingLine& p : file.pending)
            for (const Answer& a : p.candidates)
                database.add(a.question, a.correct, a.right ? std::nullopt : std::optional(a.given));
        file = parseResults(bytes, table, &database);
    }
    resolvePending(file, learned);
    checkFile(file, lines);
    return 0;
}
