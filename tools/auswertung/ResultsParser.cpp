// SPDX-License-Identifier: EUPL-1.2
#include "ResultsParser.h"

#include "platform/text/Cp1252.h"
#include "store/ResultsFormat.h"

#include <algorithm>
#include <limits>

namespace wortava::auswertung {

using store::QuestionTable;

const QList<Topic>& topics() {
    static const QList<Topic> all = {
        {QuestionTable::Rechtschreibung, store::results::kSpellingSuffix, "Rechtschreibung"},
        {QuestionTable::Grammatik, store::results::kGrammarSuffix, "Grammatik"},
        {QuestionTable::Zeiten, store::results::kTensesSuffix, "Zeitformen"},
    };
    return all;
}

const Topic& topicOf(QuestionTable table) {
    for (const Topic& t : topics())
        if (t.table == table)
            return t;
    return topics().front();
}

std::optional<ResultsFileName> parseResultsFileName(const QString& fileName) {
    // Case-blind: copies over a file share or a stick may change the letter case of a suffix.
    for (const Topic& t : topics()) {
        const QLatin1String suffix(t.suffix);
        if (fileName.size() > suffix.size() && fileName.endsWith(suffix, Qt::CaseInsensitive))
            return ResultsFileName{fileName.chopped(suffix.size()), t.table};
    }
    return std::nullopt;
}

namespace {

const QString kSep = QString::fromLatin1(store::results::kSeparator);
const QString kRight = store::results::verdictTail(true);
const QString kWrong = store::results::verdictTail(false);
constexpr int kMaxNumber = 19;
// More separators than any real line has; bounds the pairs tried on a damaged one.
constexpr int kMaxSeparators = 64;
// Every way a line splits holds a copy of the line, so the ways beyond the first that a file may keep
// are bounded by its size: a long damaged line full of " - " cannot take all memory.
constexpr qsizetype kExtraSplitsPerChar = 8;
constexpr qsizetype kExtraSplitsSpare = 1 << 20;

QString key(const QString& a, const QString& b) {
    return a + QChar(0) + b;
}

} // namespace

void QuestionCatalog::add(const QString& question, const QString& correct,
                          const std::optional<QString>& wrong) {
    const QString k = key(question, correct);
    pairs_.insert(k);
    if (wrong) {
        wrongKnown_.insert(k);
        withWrong_.insert(key(k, *wrong));
    }
}

bool QuestionCatalog::supports(const Answer& a) const {
    const QString k = key(a.question, a.correct);
    if (!pairs_.contains(k))
        return false;
    if (a.right || !wrongKnown_.contains(k))
        return true;
    return withWrong_.contains(key(k, a.given));
}

bool isHeaderLine(QStringView line) {
    return line == QLatin1String(store::results::kHeaderLine);
}

namespace {

// The separators before the correct and before the given answer, for every split of `rest` that
// fits: a right answer repeats the correct answer as the given one; a wrong one differs from it.
QList<std::pair<qsizetype, qsizetype>> waysToSplit(QStringView rest, const QList<qsizetype>& seps,
                                                   bool right) {
    QList<std::pair<qsizetype, qsizetype>> ways;
    for (qsizetype i = 0; i < seps.size(); ++i) {
        for (qsizetype j = i + 1; j < seps.size(); ++j) {
            if (seps[j] < seps[i] + kSep.size())
                continue;
            const QStringView correct = rest.sliced(seps[i] + kSep.size(), seps[j] - seps[i] - kSep.size());
            const QStringView given = rest.sliced(seps[j] + kSep.size());
            if ((given == correct) == right)
                ways.append({seps[i], seps[j]});
        }
    }
    return ways;
}

// `extraChars`: what the copies of the ways beyond the first may still take.
LineSplit split(QStringView line, QuestionTable table, const QuestionCatalog* catalog,
                qsizetype& extraChars) {
    LineSplit out;
    qsizetype end = line.size();
    while (end > 0 && line[end - 1].isDigit() && line[end - 1].unicode() < 0x80)
        --end;
    const QStringView digits = line.sliced(end);
    if (digits.isEmpty() || digits.size() > 2 || digits.front() == QLatin1Char('0')) {
        out.reason = QStringLiteral("keine gültige Fragenummer am Zeilenende");
        return out;
    }
    const int number = digits.toInt();
    if (number < 1 || number > kMaxNumber) {
        out.reason =
            QStringLiteral("Fragenummer %1 liegt nicht zwischen 1 und %2").arg(number).arg(kMaxNumber);
        return out;
    }
    const bool blank = end > 0 && line[end - 1] == QLatin1Char(' ');
    if (blank)
        --end;
    const QStringView head = line.first(end);
    bool right = false;
    if (head.endsWith(kRight))
        right = true;
    else if (!head.endsWith(kWrong)) {
        out.reason = QStringLiteral("kein „RICHTIG“ oder „FALSCH“ vor der Fragenummer");
        return out;
    }
    const QStringView rest = head.chopped((right ? kRight : kWrong).size());

    // Grammar writes "Frage 7" for every answer; the other topics join wrong ones ("Frage7").
    const bool expectBlank = right || table == QuestionTable::Grammatik;
    if (blank != expectBlank)
        out.note = expectBlank
                       ? QStringLiteral("„Frage%1“ ohne Leerzeichen, bei diesem Thema unüblich").arg(number)
                       : QStringLiteral("„Frage %1“ mit Leerzeichen, bei diesem Thema unüblich").arg(number);

    QList<qsizetype> seps;
    for (qsizetype from = 0;;) {
        const qsizetype at = rest.indexOf(kSep, from);
        if (at < 0)
            break;
        seps.append(at);
        if (seps.size() > kMaxSeparators) {
            out.reason = QStringLiteral("zu viele „ - “ in der Zeile");
            return out;
        }
        from = at + 1; // separators may overlap: "a - - b"
    }

    const QList<std::pair<qsizetype, qsizetype>> ways = waysToSplit(rest, seps, right);
    if (seps.size() < 2) {
        out.reason = QStringLiteral("lässt sich nicht in Frage, richtige und gegebene Antwort teilen");
        return out;
    }
    const qsizetype extra = (ways.size() - 1) * (rest.size() - 2 * kSep.size());
    if (ways.size() > 1 && extra > extraChars) {
        out.reason =
            QStringLiteral("lässt sich auf zu viele Arten in Frage, richtige und gegebene Antwort teilen");
        return out;
    }
    if (ways.size() > 1)
        extraChars -= extra;
    QList<Answer> candidates;
    for (const auto& [i, j] : ways) {
        Answer a;
        a.question = rest.first(i).toString();
        a.correct = rest.sliced(i + kSep.size(), j - i - kSep.size()).toString();
        a.given = rest.sliced(j + kSep.size()).toString();
        a.right = right;
        a.number = number;
        candidates.append(a);
    }
    if (candidates.isEmpty()) {
        out.reason = right
                         ? QStringLiteral("„RICHTIG“, aber die gegebene Antwort ist nicht die richtige")
                         : QStringLiteral("lässt sich nicht in Frage, richtige und gegebene Antwort teilen");
        return out;
    }
    if (catalog && !catalog->isEmpty()) {
        QList<Answer> known;
        for (const Answer& a : candidates)
            if (catalog->supports(a))
                known.append(a);
        // Nothing known: the question may have been changed since; the line's own shape decides.
        if (!known.isEmpty())
            candidates = known;
    }
    out.kind = candidates.size() == 1 ? LineSplit::Ok : LineSplit::Ambiguous;
    out.candidates = candidates;
    return out;
}

} // namespace

LineSplit splitAnswerLine(QStringView line, QuestionTable table, const QuestionCatalog* catalog) {
    qsizetype unbounded = std::numeric_limits<qsizetype>::max();
    return split(line, table, catalog, unbounded);
}

ParsedFile parseResults(QByteArrayView bytes, QuestionTable table, const QuestionCatalog* catalog) {
    ParsedFile out;
    const QString text = fromCp1252(bytes);
    qsizetype extraChars = kExtraSplitsPerChar * text.size() + kExtraSplitsSpare;
    QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    const bool endsWithNewline = text.endsWith(QLatin1Char('\n'));
    if (endsWithNewline || text.isEmpty())
        lines.removeLast();

    Round current;
    int currentLines = 0; // answer lines of the open block, pending ones included
    int lastNumber = 0;
    bool inBlock = false;
    bool headerPending = false;
    const auto close = [&] {
        if (currentLines > 0)
            out.rounds.append(current);
        current = Round{};
        currentLines = 0;
        lastNumber = 0;
        inBlock = false;
    };
    const auto open = [&] {
        close();
        current.afterHeader = headerPending;
        headerPending = false;
        inBlock = true;
    };

    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        QStringView line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (i == lines.size() - 1 && !endsWithNewline) {
            // The program ends every line; one without an end was cut off while being written.
            if (!line.isEmpty())
                out.issues.append({lineNo, QStringLiteral("letzte Zeile ohne Zeilenende, unvollständig")});
            continue;
        }
        if (line.isEmpty()) {
            open();
            continue;
        }
        if (isHeaderLine(line)) {
            close();
            headerPending = true;
            continue;
        }
        const LineSplit ways = split(line, table, catalog, extraChars);
        if (ways.kind == LineSplit::Damaged) {
            out.issues.append({lineNo, ways.reason});
            continue;
        }
        const int number = ways.candidates.front().number;
        if (!inBlock) {
            out.issues.append(
                {lineNo, QStringLiteral("Antwortzeile ohne Leerzeile davor, als neue Runde gezählt"), false});
            open();
        } else if (number <= lastNumber) {
            out.issues.append({lineNo,
                               QStringLiteral("Fragenummer %1 nach %2 ohne Leerzeile, als neue Runde gezählt")
                                   .arg(number)
                                   .arg(lastNumber),
                               false});
            open();
        }
        if (!ways.note.isEmpty())
            out.issues.append({lineNo, ways.note + QStringLiteral(", gezählt"), false});
        lastNumber = number;
        ++currentLines;
        QList<Answer> candidates = ways.candidates;
        for (Answer& a : candidates)
            a.line = lineNo;
        if (ways.kind == LineSplit::Ok)
            current.answers.append(candidates.front());
        else
            out.pending.append({static_cast<int>(out.rounds.size()), candidates});
    }
    close();
    return out;
}

void resolvePending(ParsedFile& file, const QuestionCatalog& learned) {
    for (const PendingLine& p : file.pending) {
        QList<Answer> known;
        for (const Answer& a : p.candidates)
            if (learned.supports(a))
                known.append(a);
        if (known.size() == 1) {
            QList<Answer>& answers = file.rounds[p.roundIndex].answers;
            const auto at = std::lower_bound(answers.begin(), answers.end(), known.front().line,
                                             [](const Answer& a, int line) { return a.line < line; });
            answers.insert(at, known.front());
            continue;
        }
        QStringList ways;
        for (const Answer& a : known.isEmpty() ? p.candidates : known)
            ways.append(QStringLiteral("„%1“ / „%2“").arg(a.question, a.correct));
        file.issues.append({p.candidates.front().line,
                            QStringLiteral("mehrdeutig, Frage und richtige Antwort könnten sein: %1")
                                .arg(ways.join(QStringLiteral(" oder ")))});
    }
    file.pending.clear();
    file.rounds.removeIf([](const Round& r) { return r.answers.isEmpty(); });
    std::stable_sort(file.issues.begin(), file.issues.end(),
                     [](const Issue& a, const Issue& b) { return a.line < b.line; });
}

} // namespace wortava::auswertung
