// SPDX-License-Identifier: EUPL-1.2
#include "ClassResults.h"
#include "platform/text/Files.h"
#include "platform/text/SystemErrors.h"

#include "platform/text/Cp1252.h"
#include "store/Database.h"
#include "store/ResultsFormat.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace wortava::auswertung {

using store::QuestionTable;

namespace {

// Far beyond years of rounds (about 2 KB each); a bigger file is not a results file.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

int topicRank(QuestionTable t) {
    for (int i = 0; i < topics().size(); ++i)
        if (topics()[i].table == t)
            return i;
    return 0;
}

// Opened without blocking and checked to be a plain file after opening, so a pipe or device put
// in place of a results file cannot make the read hang.
std::optional<QByteArray> readRegularFile(const QString& path, QString* why) {
    RegularFile opened = openRegularFile(path, O_RDONLY);
    if (!opened.handle.isOpen() && !opened.notRegular) {
        *why = systemErrorText(opened.error);
        return std::nullopt;
    }
    if (opened.notRegular || opened.info.st_size > kMaxFileSize) {
        *why = QStringLiteral("keine gewöhnliche Datei oder größer als 64 MB");
        return std::nullopt;
    }
    QFile f;
    if (!f.open(opened.handle.get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *why = fileErrorText(f, errno);
        return std::nullopt;
    }
    opened.handle.release(); // the file closes it now
    const QByteArray bytes = f.read(kMaxFileSize);
    if (f.error() != QFileDevice::NoError) {
        *why = fileErrorText(f, errno);
        return std::nullopt;
    }
    return bytes;
}

struct ReadFile {
    QString name;
    ResultsFileName id;
    QDateTime lastChange;
    ParsedFile parsed;
    QByteArray bytes; // until the journal has dated the rounds
};

int rightIn(const Round& r) {
    return static_cast<int>(
        std::count_if(r.answers.begin(), r.answers.end(), [](const Answer& a) { return a.right; }));
}

} // namespace

QDate weekStart(const QDate& day) {
    return day.addDays(1 - day.dayOfWeek());
}

QString weekName(const QDate& monday) {
    int year = 0;
    const int week = monday.weekNumber(&year);
    return QStringLiteral("KW %1/%2").arg(week).arg(year);
}

QString journalFileName(const QString& resultsFileName) {
    return store::results::journalName(resultsFileName);
}

void applyJournal(QByteArrayView journal, const QString& resultsFileName, QByteArrayView results,
                  QList<Round>& rounds, QList<Issue>& issues) {
    QList<qint64> lineStart{0};
    for (qsizetype i = 0; i < results.size(); ++i)
        if (results[i] == '\n')
            lineStart.append(i + 1);
    QList<qint64> roundAt;
    for (const Round& r : rounds)
        roundAt.append(r.answers.isEmpty() ? -1 : lineStart.value(r.answers.front().line - 1, -1));

    const QString text = QString::fromUtf8(journal);
    QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    const bool endsWithNewline = text.endsWith(QLatin1Char('\n'));
    if (endsWithNewline || text.isEmpty())
        lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        QStringView line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const auto bad = [&](const QString& why) { issues.append({lineNo, why}); };
        if (i == lines.size() - 1 && !endsWithNewline) {
            bad(QStringLiteral("letzte Zeile ohne Zeilenende, unvollständig"));
            continue;
        }
        const QList<QStringView> f = line.split(QLatin1Char('\t'));
        if (f.size() != 6) {
            bad(QStringLiteral("keine Zeile des Rundenbuchs"));
            continue;
        }
        const QDateTime when = QDateTime::fromString(f[0].toString(), Qt::ISODate);
        // The offset says which day it was where the round was played.
        if (!when.isValid() || (when.timeSpec() != Qt::OffsetFromUTC && when.timeSpec() != Qt::UTC)) {
            bad(QStringLiteral("Zeitangabe „%1“ ungültig").arg(f[0]));
            continue;
        }
        if (f[1] != resultsFileName) {
            bad(QStringLiteral("nennt eine andere Ergebnisdatei „%1“").arg(f[1]));
            continue;
        }
        bool ok[4] = {};
        const qint64 offset = f[2].toLongLong(&ok[0]);
        const qint64 length = f[3].toLongLong(&ok[1]);
        const int right = f[4].toInt(&ok[2]);
        const int wrong = f[5].toInt(&ok[3]);
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || offset < 0 || length < 2 || right < 0 || wrong < 0) {
            bad(QStringLiteral("Zahlen ungültig"));
            continue;
        }
        if (offset + length > results.size() || (offset > 0 && results[offset - 1] != '\n') ||
            results.sliced(offset + length - 2, 2) != QByteArrayView("\r\n")) {
            bad(QStringLiteral("die Runde ab Byte %1 gibt es in der Ergebnisdatei nicht mehr (gekürzt oder "
                               "geändert)")
                    .arg(offset));
            continue;
        }
        QList<int> hit;
        int foundRight = 0, foundWrong = 0;
        // The rounds are in file order: a few steps from the first at or after the offset.
        for (auto r =
                 static_cast<int>(std::lower_bound(roundAt.begin(), roundAt.end(), offset) - roundAt.begin());
             r < rounds.size() && roundAt[r] < offset + length; ++r)
            if (roundAt[r] >= offset) {
                hit.append(r);
                foundRight += rightIn(rounds[r]);
                foundWrong += static_cast<int>(rounds[r].answers.size()) - rightIn(rounds[r]);
            }
        if (hit.isEmpty() || foundRight != right || foundWrong != wrong) {
            bad(QStringLiteral("passt nicht zur Ergebnisdatei (%1 richtig und %2 falsch genannt, dort %3 und "
                               "%4)")
                    .arg(right)
                    .arg(wrong)
                    .arg(foundRight)
                    .arg(foundWrong));
            continue;
        }
        if (!rounds[hit.front()].date.isNull()) {
            bad(QStringLiteral("die Runde ab Byte %1 steht schon in einer früheren Zeile").arg(offset));
            continue;
        }
        for (int r : hit)
            rounds[r].date = when.date();
    }
}

QString QuestionTally::mostCommonWrong(int* count) const {
    QString best;
    int bestCount = 0;
    for (auto it = wrongAnswers.cbegin(); it != wrongAnswers.cend(); ++it)
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    if (count)
        *count = bestCount;
    return best;
}

double QuestionTally::misleadScore() const {
    if (asked == 0)
        return 0.0;
    const double z = 1.96;
    const double n = asked;
    const double p = shareWrong();
    const double centre = p + z * z / (2 * n);
    const double spread = z * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    return (centre - spread) / (1 + z * z / n);
}

QMap<QuestionTable, QuestionCatalog> loadCatalogs(const QString& databasePath) {
    const store::Database db(databasePath, store::OpenMode::ReadOnly);
    QMap<QuestionTable, QuestionCatalog> out;
    for (const Topic& t : topics()) {
        // The table name comes from the fixed set only.
        const QByteArray sql =
            QStringLiteral("SELECT \"Frage\", \"richtige Antwort\", \"falsche Antwort\" FROM \"%1\"")
                .arg(store::tableName(t.table))
                .toUtf8();
        store::Statement st(db, sql.constData());
        QuestionCatalog& catalog = out[t.table];
        // The results file holds what Windows-1252 could keep of each text.
        const auto asWritten = [](const std::optional<QString>& v) {
            return fromCp1252(toCp1252(v.value_or(QString())));
        };
        while (st.step())
            catalog.add(asWritten(st.text(0)), asWritten(st.text(1)), asWritten(st.text(2)));
    }
    return out;
}

QString questionKey(const QString& question, const QString& correct) {
    return question + QChar(0) + correct;
}

QMap<QString, QStringList> loadPictureNames(const QString& databasePath) {
    const store::Database db(databasePath, store::OpenMode::ReadOnly);
    store::Statement st(db, "SELECT \"Frage\", \"richtige Antwort\", \"Bild\" FROM \"rechtschreibung\"");
    QMap<QString, QStringList> out;
    while (st.step()) {
        const std::optional<QString> bild = st.text(2);
        if (!bild)
            continue;
        // Keyed as the results file holds the texts: what Windows-1252 could keep.
        const QString key = questionKey(fromCp1252(toCp1252(st.text(0).value_or(QString()))),
                                        fromCp1252(toCp1252(st.text(1).value_or(QString()))));
        QStringList& names = out[key];
        if (!names.contains(*bild))
            names.append(*bild);
    }
    return out;
}

namespace {

// Every results file of the folder, parsed; what cannot be read goes to out->unreadable.
QList<ReadFile> readFiles(const QString& folder, const QMap<QuestionTable, QuestionCatalog>* database,
                          const Progress& progress, ClassResults* out) {
    // QDir::Files without QDir::System leaves out pipes and devices, which could block a read.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    QList<QFileInfo> candidates;
    for (const QFileInfo& info : entries)
        if (parseResultsFileName(info.fileName()))
            candidates.append(info);

    QList<ReadFile> files;
    for (int i = 0; i < candidates.size(); ++i) {
        const QFileInfo& info = candidates[i];
        const ResultsFileName id = *parseResultsFileName(info.fileName());
        QString why;
        const std::optional<QByteArray> bytes = readRegularFile(info.absoluteFilePath(), &why);
        if (!bytes) {
            out->unreadable.append(info.fileName() + QStringLiteral(": ") + why);
        } else {
            const QuestionCatalog* catalog =
                database && database->contains(id.table) ? &database->find(id.table).value() : nullptr;
            files.append(
                {info.fileName(), id, info.lastModified(), parseResults(*bytes, id.table, catalog), *bytes});
        }
        if (progress)
            progress(i + 1, static_cast<int>(candidates.size()));
    }
    return files;
}

// Dates the rounds from each file's journal, then leaves out the rounds outside the period.
void dateRounds(const QString& folder, QList<ReadFile>& files, const Period& period, ClassResults* out) {
    for (ReadFile& f : files) {
        const QString journalName = journalFileName(f.name);
        const QFileInfo journalInfo(QDir(folder).filePath(journalName));
        if (journalInfo.exists()) {
            QString why;
            if (const std::optional<QByteArray> journal = readRegularFile(journalInfo.filePath(), &why)) {
                ++out->journalsRead;
                QList<Issue> issues;
                applyJournal(*journal, f.name, f.bytes, f.parsed.rounds, issues);
                for (const Issue& issue : issues)
                    out->issues.append({journalName, issue});
            } else {
                out->unreadable.append(journalName + QStringLiteral(": ") + why);
            }
        }
        f.bytes.clear();
        if (period.isSet())
            f.parsed.rounds.removeIf([&](const Round& r) {
                if (period.contains(r.date))
                    return false;
                ++(r.date.isNull() ? out->undatedLeftOut : out->outsideLeftOut);
                return true;
            });
    }
}

// Counts per pupil and topic, per question and per pupil's missed question.
void tally(const QList<ReadFile>& files, ClassResults* out) {
    QMap<QString, int> pupilIndex; // pupil + '\0' + topic
    QMap<QString, int> questionIndex;
    QList<QHash<QString, int>> missedIndex; // per pupil row: question key -> row of missed
    QMap<QString, QDateTime> lastRoundFrom;
    for (const ReadFile& f : files) {
        for (const Issue& issue : f.parsed.issues)
            out->issues.append({f.name, issue});
        const QString pk = f.id.pupil + QChar(0) + QString::number(topicRank(f.id.table));
        if (!pupilIndex.contains(pk)) {
            pupilIndex.insert(pk, static_cast<int>(out->pupils.size()));
            PupilTopic p;
            p.pupil = f.id.pupil;
            p.table = f.id.table;
            out->pupils.append(p);
            missedIndex.append(QHash<QString, int>());
        }
        const int pupilRow = pupilIndex[pk];
        PupilTopic& p = out->pupils[pupilRow];
        QHash<QString, int>& missed = missedIndex[pupilRow];
        for (const Round& r : f.parsed.rounds) {
            ++p.rounds;
            WeekTally& week = r.date.isNull() ? p.undated : p.weeks[weekStart(r.date)];
            ++week.rounds;
            week.answers += static_cast<int>(r.answers.size());
            week.right += rightIn(r);
            for (const Answer& a : r.answers) {
                ++p.answers;
                p.right += a.right ? 1 : 0;
                const QString qk =
                    QString::number(topicRank(f.id.table)) + QChar(0) + a.question + QChar(0) + a.correct;
                if (!questionIndex.contains(qk)) {
                    questionIndex.insert(qk, static_cast<int>(out->questions.size()));
                    QuestionTally q;
                    q.table = f.id.table;
                    q.question = a.question;
                    q.correct = a.correct;
                    out->questions.append(q);
                }
                QuestionTally& q = out->questions[questionIndex[qk]];
                ++q.asked;
                if (!a.right) {
                    ++q.wrong;
                    ++q.wrongAnswers[a.given];
                }
                auto m = missed.find(qk);
                if (m == missed.end()) {
                    m = missed.insert(qk, static_cast<int>(p.missed.size()));
                    QuestionTally t;
                    t.table = f.id.table;
                    t.question = a.question;
                    t.correct = a.correct;
                    p.missed.append(t);
                }
                QuestionTally& t = p.missed[m.value()];
                ++t.asked;
                if (!a.right) {
                    ++t.wrong;
                    ++t.wrongAnswers[a.given];
                }
            }
        }
        // Two files of one pupil and topic (letter case of the suffix): the newer one has the last round.
        if (!f.parsed.rounds.isEmpty() &&
            (!lastRoundFrom.contains(pk) || f.lastChange >= lastRoundFrom[pk])) {
            const Round& last = f.parsed.rounds.back();
            p.lastRoundAnswers = static_cast<int>(last.answers.size());
            p.lastRoundRight = static_cast<int>(std::count_if(last.answers.begin(), last.answers.end(),
                                                              [](const Answer& a) { return a.right; }));
            lastRoundFrom[pk] = f.lastChange;
        }
        if (!p.lastChange.isValid() || f.lastChange > p.lastChange)
            p.lastChange = f.lastChange;
    }
}

// Pupils by name, questions by how much they mislead; per pupil only what went wrong.
void sortResults(ClassResults* out) {
    // Per pupil only what went wrong, most often wrong first, then the larger share.
    for (PupilTopic& p : out->pupils) {
        p.missed.removeIf([](const QuestionTally& t) { return t.wrong == 0; });
        std::stable_sort(p.missed.begin(), p.missed.end(),
                         [](const QuestionTally& a, const QuestionTally& b) {
                             if (a.wrong != b.wrong)
                                 return a.wrong > b.wrong;
                             return a.shareWrong() > b.shareWrong();
                         });
    }

    QCollator collator{QLocale(QLocale::German, QLocale::Germany)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true); // "Gast2" before "Gast10"
    std::stable_sort(out->pupils.begin(), out->pupils.end(), [&](const PupilTopic& a, const PupilTopic& b) {
        if (const int c = collator.compare(a.pupil, b.pupil))
            return c < 0;
        if (a.pupil != b.pupil)
            return a.pupil < b.pupil;
        return topicRank(a.table) < topicRank(b.table);
    });
    std::stable_sort(out->questions.begin(), out->questions.end(),
                     [&](const QuestionTally& a, const QuestionTally& b) {
                         if (a.misleadScore() != b.misleadScore())
                             return a.misleadScore() > b.misleadScore();
                         if (a.wrong != b.wrong)
                             return a.wrong > b.wrong;
                         if (topicRank(a.table) != topicRank(b.table))
                             return topicRank(a.table) < topicRank(b.table);
                         if (const int c = collator.compare(a.question, b.question))
                             return c < 0;
                         return a.correct < b.correct;
                     });
}

} // namespace

ClassResults readResultsFolder(const QString& folder, const QMap<QuestionTable, QuestionCatalog>* database,
                               const Progress& progress, const Period& period) {
    ClassResults out;
    out.period = period;
    QList<ReadFile> files = readFiles(folder, database, progress, &out);
    out.filesRead = static_cast<int>(files.size());

    // Lines that split in several ways may be settled by what the other lines of the class say.
    QMap<QuestionTable, QuestionCatalog> learned;
    for (const ReadFile& f : files)
        for (const Round& r : f.parsed.rounds)
            for (const Answer& a : r.answers)
                learned[f.id.table].add(a.question, a.correct);
    for (ReadFile& f : files)
        resolvePending(f.parsed, learned[f.id.table]);

    dateRounds(folder, files, period, &out);
    tally(files, &out);
    sortResults(&out);
    return out;
}

} // namespace wortava::auswertung
