// SPDX-License-Identifier: EUPL-1.2
#include "Reports.h"

#include "Plural.h"

#include "Csv.h"

#include <QLocale>
#include <QUrl>
#include <algorithm>

namespace wortava::auswertung {

namespace {

const QLocale& german() {
    static const QLocale l(QLocale::German, QLocale::Germany);
    return l;
}

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

// A cell that begins like a formula would be run by the spreadsheet: a pupil can type any name.
QString textCell(const QString& text) {
    static const QString risky = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && risky.contains(text.front()))
        return csv::field(QLatin1Char('\'') + text, true);
    return csv::field(text, true);
}

QString dateCell(const QDateTime& when) {
    return when.isValid() ? when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString();
}

QString percentText(int part, int whole) {
    const QString p = germanPercent(part, whole);
    return p.isEmpty() ? QStringLiteral("–") : p + QStringLiteral(" %");
}

constexpr const char* kGreen = "#2e7d32";
constexpr const char* kRed = "#c62828";
constexpr const char* kTrack = "#e6e6e6";

QString shortened(const QString& text, int max) {
    return text.size() <= max ? text : text.left(max - 1) + QChar(0x2026);
}

QString pupilChart(const QList<PupilTopic>& rows) {
    const int rowHeight = 28, labelWidth = 200, barWidth = 360, top = 8, width = 940;
    const int height = top + static_cast<int>(rows.size()) * rowHeight + 24;
    QString svg =
        QStringLiteral("<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                       "viewBox=\"0 0 %1 %2\" role=\"img\">\n")
            .arg(width)
            .arg(height);
    // Grid lines first, so the bars cover them and each bar stays one unbroken run of colour.
    const int axisY = top + static_cast<int>(rows.size()) * rowHeight + 4;
    for (int pct : {0, 50, 100}) {
        const int x = labelWidth + barWidth * pct / 100;
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"#888\"/>"
                              "<text x=\"%1\" y=\"%4\" text-anchor=\"middle\" class=\"axis\">%5 %</text>\n")
                   .arg(x)
                   .arg(top)
                   .arg(axisY)
                   .arg(axisY + 16)
                   .arg(pct);
    }
    for (int i = 0; i < rows.size(); ++i) {
        const PupilTopic& p = rows[i];
        const int y = top + i * rowHeight;
        const int rightWidth = p.answers ? qRound(double(barWidth) * p.right / p.answers) : 0;
        svg += QStringLiteral("<g><title>%1</title>").arg(htmlEscape(p.pupil));
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>")
                   .arg(QString::number(labelWidth - 8), QString::number(y + 17),
                        htmlEscape(shortened(p.pupil, 28)));
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"18\" fill=\"%4\"/>")
                   .arg(labelWidth)
                   .arg(y + 3)
                   .arg(barWidth)
                   .arg(QLatin1String(p.answers ? kRed : kTrack));
        if (rightWidth > 0)
            svg += QStringLiteral(
                       "<rect class=\"right\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"18\" fill=\"%4\"/>")
                       .arg(labelWidth)
                       .arg(y + 3)
                       .arg(rightWidth)
                       .arg(QLatin1String(kGreen));
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\">%3 richtig (%4 von %5), letzte Runde %6</text></g>\n")
                   .arg(QString::number(labelWidth + barWidth + 8), QString::number(y + 17),
                        percentText(p.right, p.answers), QString::number(p.right), QString::number(p.answers),
                        percentText(p.lastRoundRight, p.lastRoundAnswers));
    }
    return svg + QStringLiteral("</svg>\n");
}

constexpr const char* kRounds = "#b0bec5";

// The weeks from the first to the last dated round of the class.
QList<QDate> weekRange(const ClassResults& results) {
    QDate first, last;
    for (const PupilTopic& p : results.pupils)
        if (!p.weeks.isEmpty()) {
            if (first.isNull() || p.weeks.firstKey() < first)
                first = p.weeks.firstKey();
            if (last.isNull() || p.weeks.lastKey() > last)
                last = p.weeks.lastKey();
        }
    QList<QDate> out;
    for (QDate d = first; !d.isNull() && d <= last; d = d.addDays(7))
        out.append(d);
    return out;
}

QString undatedText(const WeekTally& undated) {
    if (undated.rounds == 0)
        return {};
    return QStringLiteral("ohne Datum: %1 %2, %3 richtig")
        .arg(undated.rounds)
        .arg(undated.rounds == 1 ? QStringLiteral("Runde") : QStringLiteral("Runden"),
             percentText(undated.right, undated.answers));
}

// Rounds per week as grey bars (left scale), the share of right answers as a dark green line with
// points (right scale, 0 to 100 %): both stay apart when printed in black and white.
QString weekChart(const QMap<QDate, WeekTally>& weeks, const QList<QDate>& range, const WeekTally& undated,
                  int width, int height, const QString& label) {
    const int left = 34, right = 40, top = 10, bottom = undated.rounds ? 36 : 20;
    const int plotW = width - left - right, plotH = height - top - bottom;
    int maxRounds = 1;
    for (const WeekTally& w : weeks)
        maxRounds = std::max(maxRounds, w.rounds);
    QString svg = QStringLiteral("<svg class=\"chart weeks\" xmlns=\"http://www.w3.org/2000/svg\" "
                                 "width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" role=\"img\">"
                                 "<title>%3</title>\n")
                      .arg(width)
                      .arg(height)
                      .arg(htmlEscape(label));
    const int baseY = top + plotH;
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"none\" "
                          "stroke=\"#888\"/>\n")
               .arg(left)
               .arg(top)
               .arg(plotW)
               .arg(plotH);
    svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\" class=\"axis\">%3</text>"
                          "<text x=\"%1\" y=\"%4\" text-anchor=\"end\" class=\"axis\">0</text>"
                          "<text x=\"%5\" y=\"%2\" class=\"axis\">100 %</text>"
                          "<text x=\"%5\" y=\"%4\" class=\"axis\">0 %</text>\n")
               .arg(left - 4)
               .arg(top + 10)
               .arg(maxRounds)
               .arg(baseY)
               .arg(left + plotW + 4);
    const int n = static_cast<int>(range.size());
    if (n > 0) {
        const double step = double(plotW) / n;
        QStringList points;
        QString dots;
        for (int i = 0; i < n; ++i) {
            const WeekTally w = weeks.value(range[i]);
            const double x = left + step * i;
            if (w.rounds > 0) {
                const double h = double(plotH) * w.rounds / maxRounds;
                svg += QStringLiteral("<rect class=\"rounds\" x=\"%1\" y=\"%2\" width=\"%3\" "
                                      "height=\"%4\" fill=\"%5\"><title>%6: %7 Runden, %8 richtig</title>"
                                      "</rect>\n")
                           .arg(x + step * 0.15, 0, 'f', 1)
                           .arg(baseY - h, 0, 'f', 1)
                           .arg(std::max(1.0, step * 0.7), 0, 'f', 1)
                           .arg(h, 0, 'f', 1)
                           .arg(QLatin1String(kRounds), weekName(range[i]))
                           .arg(w.rounds)
                           .arg(percentText(w.right, w.answers));
            }
            if (w.answers > 0) {
                const double px = x + step / 2;
                const double py = baseY - double(plotH) * w.right / w.answers;
                points.append(QStringLiteral("%1,%2").arg(px, 0, 'f', 1).arg(py, 0, 'f', 1));
                dots += QStringLiteral("<circle class=\"share\" cx=\"%1\" cy=\"%2\" r=\"3\" fill=\"%3\"/>")
                            .arg(px, 0, 'f', 1)
                            .arg(py, 0, 'f', 1)
                            .arg(QLatin1String(kGreen));
            }
        }
        if (points.size() > 1)
            svg += QStringLiteral("<polyline points=\"%1\" fill=\"none\" stroke=\"%2\" stroke-width=\"2\"/>")
                       .arg(points.join(QLatin1Char(' ')), QLatin1String(kGreen));
        svg += dots + QLatin1Char('\n');
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"axis\">%3</text>")
                   .arg(left)
                   .arg(baseY + 14)
                   .arg(weekName(range.front()));
        if (n > 1)
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\" class=\"axis\">%3</text>")
                       .arg(left + plotW)
                       .arg(baseY + 14)
                       .arg(weekName(range.back()));
    }
    if (undated.rounds)
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"axis undated\">%3</text>")
                   .arg(left)
                   .arg(baseY + 30)
                   .arg(undatedText(undated));
    return svg + QStringLiteral("</svg>\n");
}

QString weeksPart(const ClassResults& results) {
    const QList<QDate> range = weekRange(results);
    QMap<QDate, WeekTally> classWeeks;
    WeekTally classUndated;
    for (const PupilTopic& p : results.pupils) {
        for (auto it = p.weeks.cbegin(); it != p.weeks.cend(); ++it) {
            WeekTally& w = classWeeks[it.key()];
            w.rounds += it->rounds;
            w.answers += it->answers;
            w.right += it->right;
        }
        classUndated.rounds += p.undated.rounds;
        classUndated.answers += p.undated.answers;
        classUndated.right += p.undated.right;
    }
    QString h = QStringLiteral(
        "<section class=\"verlauf\">\n<h2>Verlauf nach Wochen</h2>\n<p>Graue Balken: Runden je Woche "
        "(linke Skala); grüne Linie: Anteil der richtigen Antworten (rechte Skala). Runden ohne "
        "Eintrag im Rundenbuch haben kein Datum und stehen darunter.</p>\n");
    if (range.isEmpty())
        h += QStringLiteral("<p class=\"note\">Keine Runde hat ein Datum: Die Ergebnisdateien wurden von "
                            "einer älteren Version geschrieben, oder das Rundenbuch fehlt.</p>\n");
    h += QStringLiteral("<h3>Die ganze Klasse</h3>\n") +
         weekChart(classWeeks, range, classUndated, 760, 190, QStringLiteral("Die ganze Klasse"));
    h += QStringLiteral("<div class=\"weekgrid\">\n");
    for (const PupilTopic& p : results.pupils) {
        const QString label = p.pupil + QStringLiteral(" – ") + QLatin1String(topicOf(p.table).displayName);
        h += QStringLiteral("<figure><figcaption>%1</figcaption>\n%2</figure>\n")
                 .arg(htmlEscape(label), weekChart(p.weeks, range, p.undated, 340, 130, label));
    }
    return h + QStringLiteral("</div>\n</section>\n");
}

QString shareBar(double share) {
    const int w = 80;
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"12\" viewBox=\"0 0 %1 12\">"
               "<rect width=\"%1\" height=\"12\" fill=\"%2\"/><rect width=\"%3\" height=\"12\" fill=\"%4\"/>"
               "</svg>")
        .arg(w)
        .arg(QLatin1String(kTrack))
        .arg(qRound(w * share))
        .arg(QLatin1String(kRed));
}

// The pictures the page shows, each embedded once and drawn where needed by reference.
class PicturePage {
public:
    explicit PicturePage(const ReportPictures* pictures)
        : p_(pictures) {}
    bool active() const { return p_ != nullptr; }

    QString cell(const QuestionTally& q) {
        if (q.table != store::QuestionTable::Rechtschreibung)
            return QStringLiteral("<td></td>");
        if (!p_->fromDatabase)
            return QStringLiteral("<td class=\"bild note\">ohne --db unbekannt</td>");
        const auto names = p_->names.constFind(questionKey(q.question, q.correct));
        if (names == p_->names.cend())
            return QStringLiteral("<td class=\"bild note\">nicht in der Datenbank</td>");
        QString html = QStringLiteral("<td class=\"bild\">");
        for (const QString& name : *names) {
            const auto t = p_->thumbnails.constFind(name);
            if (t == p_->thumbnails.cend() || !t->problem.isEmpty()) {
                html += QStringLiteral("<div class=\"note\">%1</div>")
                            .arg(htmlEscape(t == p_->thumbnails.cend() ? name : t->problem));
                continue;
            }
            int& id = ids_[name];
            if (id == 0) {
                id = static_cast<int>(ids_.size());
                defs_ += QStringLiteral("<image id=\"bild-%1\" width=\"%2\" height=\"%3\" "
                                        "href=\"data:image/png;base64,%4\"/>\n")
                             .arg(id)
                             .arg(t->size.width())
                             .arg(t->size.height())
                             .arg(QString::fromLatin1(t->png.toBase64()));
            }
            html += QStringLiteral("<svg width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" role=\"img\">"
                                   "<title>%3</title><use href=\"#bild-%4\"/></svg>"
                                   "<div class=\"bildname\">%5</div>")
                        .arg(t->size.width())
                        .arg(t->size.height())
                        .arg(htmlEscape(t->shown))
                        .arg(id)
                        .arg(htmlEscape(name));
        }
        return html + QStringLiteral("</td>");
    }

    // Placed before the first use; a zero-sized SVG, since references into a hidden one may not draw.
    QString definitions() const {
        if (defs_.isEmpty())
            return {};
        return QStringLiteral(
                   "<svg width=\"0\" height=\"0\" style=\"position:absolute\" aria-hidden=\"true\">"
                   "<defs>\n") +
               defs_ + QStringLiteral("</defs></svg>\n");
    }

private:
    const ReportPictures* p_;
    QHash<QString, int> ids_;
    QString defs_;
};

QString givenAnswers(const QuestionTally& q) {
    QList<std::pair<QString, int>> byCount;
    for (auto it = q.wrongAnswers.cbegin(); it != q.wrongAnswers.cend(); ++it)
        byCount.append({it.key(), it.value()});
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList parts;
    for (qsizetype i = 0; i < byCount.size() && i < 3; ++i)
        parts << htmlEscape(byCount[i].first) +
                     (byCount[i].second > 1 ? QStringLiteral(" (%1×)").arg(byCount[i].second) : QString());
    if (byCount.size() > 3)
        parts << QStringLiteral("…");
    return parts.join(QStringLiteral(", "));
}

// For each pupil the questions missed most often, across the topics.
constexpr int kMissedPerPupil = 5;

QString pupilPart(const ClassResults& results, PicturePage& pictures, const QMap<QString, QString>* sheets) {
    QString h = QStringLiteral("<section>\n<h2>Je Schülerin und Schüler: die häufigsten Fehler</h2>\n"
                               "<p>Die Fragen, die jemand am öftesten falsch beantwortet hat, mit der "
                               "gegebenen Antwort (höchstens %1 je Person).</p>\n<div class=\"pupils\">\n")
                    .arg(kMissedPerPupil);
    for (qsizetype i = 0; i < results.pupils.size();) {
        const QString& pupil = results.pupils[i].pupil;
        QList<QuestionTally> missed;
        for (; i < results.pupils.size() && results.pupils[i].pupil == pupil; ++i)
            missed += results.pupils[i].missed;
        std::stable_sort(missed.begin(), missed.end(), [](const QuestionTally& a, const QuestionTally& b) {
            if (a.wrong != b.wrong)
                return a.wrong > b.wrong;
            return a.shareWrong() > b.shareWrong();
        });
        if (missed.isEmpty()) {
            h += QStringLiteral("<h3>%1</h3>\n<p>Keine Frage falsch beantwortet.</p>\n")
                     .arg(htmlEscape(pupil));
            continue;
        }
        h += QStringLiteral("<div><h3>%1</h3>\n").arg(htmlEscape(pupil));
        if (sheets && sheets->contains(pupil))
            h +=
                QStringLiteral("<p class=\"blatt\"><a href=\"%1\">Übungsblatt zum Ausdrucken (PDF)</a></p>\n")
                    .arg(htmlEscape(QString::fromUtf8(QUrl::toPercentEncoding(sheets->value(pupil)))));
        h += QStringLiteral("<table class=\"pupil\">\n<tr><th>Thema</th>%1<th>Frage</th>"
                            "<th>richtige Antwort</th><th>gegebene Antwort</th><th>falsch</th></tr>\n")
                 .arg(pictures.active() ? QStringLiteral("<th>Bild</th>") : QString());
        for (qsizetype k = 0; k < missed.size() && k < kMissedPerPupil; ++k) {
            const QuestionTally& q = missed[k];
            h += QStringLiteral("<tr><td>%1</td>%2<td>%3</td><td>%4</td><td class=\"given\">%5</td>"
                                "<td class=\"n\">%6 von %7</td></tr>\n")
                     .arg(QLatin1String(topicOf(q.table).displayName),
                          pictures.active() ? pictures.cell(q) : QString(), htmlEscape(q.question),
                          htmlEscape(q.correct), givenAnswers(q), QString::number(q.wrong),
                          QString::number(q.asked));
        }
        h += QStringLiteral("</table></div>\n");
    }
    return h + QStringLiteral("</div>\n</section>\n");
}

} // namespace

QString htmlEscape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            // Control characters (the undefined Windows-1252 bytes among them) are not allowed in HTML.
            if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
                out += QChar(0xFFFD);
            else
                out += c;
        }
    }
    return out;
}

QString germanPercent(int part, int whole) {
    if (whole <= 0)
        return {};
    return german().toString(100.0 * part / whole, 'f', 1);
}

QByteArray classCsv(const ClassResults& results) {
    QString text =
        csv::line({QStringLiteral("Schüler"), QStringLiteral("Thema"), QStringLiteral("Runden"),
                   QStringLiteral("Antworten"), QStringLiteral("richtig"), QStringLiteral("falsch"),
                   QStringLiteral("Anteil richtig (%)"), QStringLiteral("Anteil richtig letzte Runde (%)"),
                   QStringLiteral("letzte Änderung")});
    for (const PupilTopic& p : results.pupils)
        text += csv::line({textCell(p.pupil), QLatin1String(topicOf(p.table).displayName),
                           QString::number(p.rounds), QString::number(p.answers), QString::number(p.right),
                           QString::number(p.wrong()), germanPercent(p.right, p.answers),
                           germanPercent(p.lastRoundRight, p.lastRoundAnswers), dateCell(p.lastChange)});
    return kBom + text.toUtf8();
}

QByteArray questionsCsv(const ClassResults& results) {
    QString text = csv::line({QStringLiteral("Thema"), QStringLiteral("Frage"),
                              QStringLiteral("richtige Antwort"), QStringLiteral("gestellt"),
                              QStringLiteral("falsch beantwortet"), QStringLiteral("Anteil falsch (%)"),
                              QStringLiteral("häufigste falsche Antwort"), QStringLiteral("so oft gegeben")});
    for (const QuestionTally& q : results.questions) {
        int count = 0;
        const QString common = q.mostCommonWrong(&count);
        text +=
            csv::line({QLatin1String(topicOf(q.table).displayName), textCell(q.question), textCell(q.correct),
                       QString::number(q.asked), QString::number(q.wrong), germanPercent(q.wrong, q.asked),
                       count ? textCell(common) : QString(), count ? QString::number(count) : QString()});
    }
    return kBom + text.toUtf8();
}

QByteArray weeksCsv(const ClassResults& results) {
    QString text =
        csv::line({QStringLiteral("Schüler"), QStringLiteral("Thema"), QStringLiteral("Woche"),
                   QStringLiteral("Wochenbeginn"), QStringLiteral("Runden"), QStringLiteral("Antworten"),
                   QStringLiteral("richtig"), QStringLiteral("Anteil richtig (%)")});
    const auto row = [&](const QString& pupil, const QString& topic, const QDate& monday,
                         const WeekTally& w) {
        text += csv::line({pupil, topic, monday.isNull() ? QStringLiteral("ohne Datum") : weekName(monday),
                           monday.isNull() ? QString() : monday.toString(QStringLiteral("dd.MM.yyyy")),
                           QString::number(w.rounds), QString::number(w.answers), QString::number(w.right),
                           germanPercent(w.right, w.answers)});
    };
    QMap<QDate, WeekTally> classWeeks;
    WeekTally classUndated;
    for (const PupilTopic& p : results.pupils) {
        const QString topic = QLatin1String(topicOf(p.table).displayName);
        for (auto it = p.weeks.cbegin(); it != p.weeks.cend(); ++it) {
            row(textCell(p.pupil), topic, it.key(), *it);
            WeekTally& w = classWeeks[it.key()];
            w.rounds += it->rounds;
            w.answers += it->answers;
            w.right += it->right;
        }
        if (p.undated.rounds) {
            row(textCell(p.pupil), topic, QDate(), p.undated);
            classUndated.rounds += p.undated.rounds;
            classUndated.answers += p.undated.answers;
            classUndated.right += p.undated.right;
        }
    }
    // The class last, with an empty pupil column: any text there could be a pupil's name.
    for (auto it = classWeeks.cbegin(); it != classWeeks.cend(); ++it)
        row(QString(), QStringLiteral("Klasse, alle Themen"), it.key(), *it);
    if (classUndated.rounds)
        row(QString(), QStringLiteral("Klasse, alle Themen"), QDate(), classUndated);
    return kBom + text.toUtf8();
}

QByteArray reportHtml(const ClassResults& results, const QString& folderShown, const QDateTime& made,
                      const ReportPictures* pictureSource, const QMap<QString, QString>* sheets) {
    PicturePage pictures(pictureSource);
    QString head;
    QString h;
    head += QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Wortava – Auswertung der Klasse</title>\n<style>\n"
        "body{font-family:sans-serif;margin:24px;color:#222;background:#fff}\n"
        "h1{font-size:1.5em}h2{font-size:1.25em;margin-top:1.6em;border-bottom:1px solid #ccc}\n"
        "table{border-collapse:collapse;margin:8px 0}\n"
        "th,td{border:1px solid #ccc;padding:3px 8px;text-align:left;vertical-align:top}\n"
        "td.n{text-align:right}\n"
        "svg.chart{max-width:100%;height:auto}\n"
        ".chart text{font:13px sans-serif;fill:#222}.chart .axis{font-size:11px;fill:#555}\n"
        ".note{color:#555}\n"
        "td.bild{text-align:center;min-width:72px}td.bild svg{display:block;margin:0 auto}\n"
        ".bildname{font-size:11px;color:#555}td.bild.note,td.bild .note{font-size:12px;max-width:160px}\n"
        "table.pupil td.given{color:#c62828;font-weight:bold}td.n{white-space:nowrap}\n"
        ".pupils{display:flex;flex-wrap:wrap;gap:0 32px}.pupils>div{flex:1 1 420px}\n"
        "table.pupil td.bild svg{width:auto;height:36px}table.pupil .bildname{display:none}\n"
        ".weekgrid{display:flex;flex-wrap:wrap;gap:8px 24px}.weekgrid figure{margin:0;break-inside:avoid}\n"
        "figcaption{font-size:13px;font-weight:bold}svg.weeks{break-inside:avoid}\n"
        "</style>\n</head>\n<body>\n");
    head += QStringLiteral("<h1>Auswertung der Klasse</h1>\n<p class=\"note\">Ordner: %1 · %2 · "
                           "erstellt am %3</p>\n")
                .arg(htmlEscape(folderShown), counted(results.filesRead, "Ergebnisdatei", "Ergebnisdateien"),
                     made.toLocalTime().toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm 'Uhr'")));
    const int skipped = static_cast<int>(std::count_if(results.issues.begin(), results.issues.end(),
                                                       [](const FileIssue& i) { return i.issue.skipped; }));
    if (skipped > 0 || !results.unreadable.isEmpty()) {
        // The lines themselves, so the report alone tells what is missing from its numbers.
        QStringList parts;
        if (skipped > 0)
            parts << (skipped == 1
                          ? QStringLiteral("1 Zeile konnte nicht gelesen werden und fehlt in den Zahlen")
                          : QStringLiteral("%1 Zeilen konnten nicht gelesen werden und fehlen in den Zahlen")
                                .arg(skipped));
        if (!results.unreadable.isEmpty())
            parts << counted(results.unreadable.size(), "Datei war", "Dateien waren") +
                         QStringLiteral(" nicht lesbar");
        h += QStringLiteral("<p class=\"note\">%1:</p>\n<ul class=\"note skipped\">\n")
                 .arg(parts.join(QStringLiteral(", ")));
        for (const FileIssue& fi : results.issues)
            if (fi.issue.skipped)
                h += QStringLiteral("<li>%1, Zeile %2: %3</li>\n")
                         .arg(htmlEscape(fi.file), QString::number(fi.issue.line),
                              htmlEscape(fi.issue.reason));
        for (const QString& u : results.unreadable)
            h += QStringLiteral("<li>%1</li>\n").arg(htmlEscape(u));
        h += QStringLiteral("</ul>\n");
    }
    if (results.period.isSet()) {
        const auto day = [](const QDate& d, const char* open) {
            return d.isNull() ? QString::fromUtf8(open) : d.toString(QStringLiteral("dd.MM.yyyy"));
        };
        h += QStringLiteral("<p class=\"period\">Zeitraum: %1 bis %2. Nicht gezählt: %3 Runden außerhalb, "
                            "%4 Runden ohne Datum.</p>\n")
                 .arg(day(results.period.from, "Anfang"), day(results.period.to, "heute"))
                 .arg(results.outsideLeftOut)
                 .arg(results.undatedLeftOut);
    }
    if (results.pupils.isEmpty())
        h += QStringLiteral("<p>Keine Ergebnisdateien gefunden.</p>\n");

    for (const Topic& t : topics()) {
        QList<PupilTopic> rows;
        for (const PupilTopic& p : results.pupils)
            if (p.table == t.table)
                rows.append(p);
        if (rows.isEmpty())
            continue;
        h += QStringLiteral(
                 "<section>\n<h2>%1</h2>\n<p>Anteil der richtigen Antworten je Schülerin und Schüler "
                 "(grün richtig, rot falsch):</p>\n")
                 .arg(QLatin1String(t.displayName));
        h += pupilChart(rows);

        QList<QuestionTally> worst;
        for (const QuestionTally& q : results.questions)
            if (q.table == t.table && q.wrong > 0 && worst.size() < 10)
                worst.append(q);
        if (worst.isEmpty()) {
            h += QStringLiteral("<p>Keine Frage wurde falsch beantwortet.</p>\n</section>\n");
            continue;
        }
        const bool pictureColumn = pictures.active() && t.table == store::QuestionTable::Rechtschreibung;
        if (pictureColumn && !pictureSource->fromDatabase)
            h += QStringLiteral("<p class=\"note\">Die Bilder der Fragen stehen in der Fragendatenbank: mit "
                                "<code>--db db1.mdb</code> zeigt der Bericht sie.</p>\n");
        h += QStringLiteral("<h3>Die Fragen mit den meisten Fehlern</h3>\n<table>\n<tr>%1<th>Frage</th>"
                            "<th>richtige Antwort</th><th>gestellt</th><th>falsch</th><th>Anteil falsch</th>"
                            "<th>häufigste falsche Antwort</th></tr>\n")
                 .arg(pictureColumn ? QStringLiteral("<th>Bild</th>") : QString());
        for (const QuestionTally& q : worst)
            h += QStringLiteral("<tr>%1<td>%2</td><td>%3</td><td class=\"n\">%4</td><td class=\"n\">%5</td>"
                                "<td class=\"n\">%6 %7</td><td>%8</td></tr>\n")
                     .arg(pictureColumn ? pictures.cell(q) : QString(), htmlEscape(q.question),
                          htmlEscape(q.correct), QString::number(q.asked), QString::number(q.wrong),
                          shareBar(q.shareWrong()), percentText(q.wrong, q.asked),
                          htmlEscape(q.mostCommonWrong()));
        h += QStringLiteral("</table>\n</section>\n");
    }
    if (!results.pupils.isEmpty()) {
        h += pupilPart(results, pictures, sheets);
        h += weeksPart(results);
    }
    h += QStringLiteral("</body>\n</html>\n");
    return (head + pictures.definitions() + h).toUtf8();
}

} // namespace wortava::auswertung
