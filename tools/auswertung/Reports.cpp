#include "Reports.h"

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
        "</style>\n</head>\n<body>\n");
    head +=
        QStringLiteral("<h1>Auswertung der Klasse</h1>\n<p class=\"note\">Ordner: %1 · %2 Ergebnisdateien · "
                       "erstellt am %3</p>\n")
            .arg(htmlEscape(folderShown), QString::number(results.filesRead),
                 made.toLocalTime().toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm 'Uhr'")));
    const int skipped = static_cast<int>(std::count_if(results.issues.begin(), results.issues.end(),
                                                       [](const FileIssue& i) { return i.issue.skipped; }));
    if (skipped > 0 || !results.unreadable.isEmpty())
        h += QStringLiteral(
                 "<p class=\"note\">%1 Zeilen konnten nicht gelesen werden und fehlen in den Zahlen, "
                 "%2 Dateien waren nicht lesbar. Die Einzelheiten stehen in der Ausgabe des Programms.</p>\n")
                 .arg(skipped)
                 .arg(results.unreadable.size());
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
    if (!results.pupils.isEmpty())
        h += pupilPart(results, pictures, sheets);
    h += QStringLiteral("</body>\n</html>\n");
    return (head + pictures.definitions() + h).toUtf8();
}

} // namespace wortava::auswertung
