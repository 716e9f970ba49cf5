// SPDX-License-Identifier: EUPL-1.2
#include "Worksheet.h"
#include "platform/text/SystemErrors.h"

#include "platform/pictures/Picture.h"
#include "platform/pictures/PictureLookup.h"
#include "platform/text/Cp1252.h"
#include "store/AnswerPlacement.h"
#include "store/Database.h"

#include <QBuffer>
#include <QDir>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSet>
#include <cerrno>

#include <algorithm>
#include <cmath>

namespace wortava::arbeitsblatt {

using store::QuestionTable;

namespace {

constexpr int kDpi = 300;
constexpr double kPageWidthMm = 210.0;
constexpr double kPageHeightMm = 297.0;
constexpr double kMarginMm = 20.0;
constexpr double kTopMm = 16.0;
constexpr double kBottomMm = 18.0;
constexpr double kNumberMm = 10.0;
// The quiz's picture box (193 x 233 px) at about 60 %: its proportions, beside the question.
constexpr double kPictureWidthMm = 30.0;
constexpr double kPictureHeightMm = 36.2;
constexpr QSize kQuizBox(193, 233);
constexpr double kGapMm = 6.0;
constexpr double kTickMm = 4.5;

double mm(double v) {
    return v * kDpi / 25.4;
}

QFont font(double points, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QString key(const QString& question, const QString& correct) {
    // As the results files keep the texts: what Windows-1252 could hold.
    return auswertung::questionKey(fromCp1252(toCp1252(question)), fromCp1252(toCp1252(correct)));
}

// Word wrap, and anywhere when a single word is wider than the line.
int wrapFlags(const QFontMetricsF& fm, const QString& text, double width) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& w : words)
        if (fm.horizontalAdvance(w) > width)
            return Qt::TextWrapAnywhere;
    return Qt::TextWordWrap;
}

double textHeight(QPainter& p, const QFont& f, const QString& text, double width) {
    p.setFont(f);
    const QFontMetricsF fm = p.fontMetrics();
    return fm.boundingRect(QRectF(0, 0, width, 1e6), wrapFlags(fm, text, width), text).height();
}

void drawText(QPainter& p, const QFont& f, const QRectF& box, const QString& text,
              int align = Qt::AlignLeft) {
    p.setFont(f);
    p.drawText(box, align | wrapFlags(p.fontMetrics(), text, box.width()), text);
}

struct Placed {
    SheetQuestion q;
    PlacedAnswers answers;
    bool withPicture = false;
    double textWidth = 0;
    double answerGap = 0; // below the question text
    bool answersStacked = false;
    double height = 0;
};

struct Page {
    bool first = false;
    bool key = false;
    QList<qsizetype> items; // questions, or key lines
};

class SheetPainter {
public:
    SheetPainter(QPdfWriter& w, QPainter& p, const SheetOptions& o, QStringList* notes)
        : writer_(w)
        , p_(p)
        , o_(o)
        , notes_(notes) {}

    void paint(const Sheet& sheet, bool* newPageFirst);

private:
    void layout(const QList<Placed>& placed, QList<Page>& pages);
    void header(const Sheet& sheet, const Page& page, int n, int total, double* y);
    void question(const Placed& item, int number, double y);
    void picture(const QString& name, int number, const QRectF& box);
    void keyPage(const Sheet& sheet, const QList<Placed>& placed, const Page& page, double y);

    QPdfWriter& writer_;
    QPainter& p_;
    const SheetOptions& o_;
    QStringList* notes_;
    const double left_ = mm(kMarginMm);
    const double width_ = mm(kPageWidthMm - 2 * kMarginMm);
    const double bottom_ = mm(kPageHeightMm - kBottomMm);
    const QFont body_ = font(12);
    const QFont small_ = font(9);
    const QFont title_ = font(20, true);
    const QFont keyTitle_ = font(16, true);
    const QFont keyLine_ = font(11);
    double keyLineHeight_ = 0;
    QHash<QString, QImage> drawn_;
};

double firstHeaderMm() {
    return 40.0;
}
double laterHeaderMm() {
    return 10.0;
}

void SheetPainter::layout(const QList<Placed>& placed, QList<Page>& pages) {
    double y = mm(kTopMm + firstHeaderMm());
    pages.append(Page{.first = true, .key = false, .items = {}});
    for (qsizetype i = 0; i < placed.size(); ++i) {
        if (y + placed[i].height > bottom_ && !pages.last().items.isEmpty()) {
            pages.append(Page{.first = false, .key = false, .items = {}});
            y = mm(kTopMm + laterHeaderMm());
        }
        pages.last().items.append(i);
        y += placed[i].height;
    }
    // The key: two columns, on pages of its own.
    p_.setFont(keyLine_);
    keyLineHeight_ = p_.fontMetrics().height() * 1.5;
    const double keyTop = mm(kTopMm) + p_.fontMetrics().height() * 4;
    const qsizetype perPage = 2 * std::max<qsizetype>(1, qsizetype((bottom_ - keyTop) / keyLineHeight_));
    for (qsizetype i = 0; i < placed.size() || i == 0; i += perPage) {
        Page page{.first = false, .key = true, .items = {}};
        for (qsizetype k = i; k < std::min(placed.size(), i + perPage); ++k)
            page.items.append(k);
        pages.append(page);
    }
}

void SheetPainter::header(const Sheet& sheet, const Page& page, int n, int total, double* y) {
    p_.setPen(QPen(Qt::black, mm(0.25)));
    *y = mm(kTopMm);
    if (page.first) {
        p_.setFont(title_);
        const double th = p_.fontMetrics().height();
        drawText(p_, title_, QRectF(left_, *y, width_, th), sheet.title);
        *y += th + mm(5);
        p_.setFont(body_);
        const QFontMetricsF fm = p_.fontMetrics();
        const QString name = QStringLiteral("Name:");
        const QString date = QStringLiteral("Datum: ") + o_.date.toString(QStringLiteral("dd.MM.yyyy"));
        const double nameW = fm.horizontalAdvance(name) + mm(2);
        const double dateW = fm.horizontalAdvance(date);
        p_.drawText(QPointF(left_, *y + fm.ascent()), name);
        const double lineEnd = left_ + width_ - dateW - mm(10);
        p_.drawLine(QPointF(left_ + nameW, *y + fm.ascent() + mm(1)),
                    QPointF(lineEnd, *y + fm.ascent() + mm(1)));
        if (!sheet.pupil.isEmpty())
            p_.drawText(QRectF(left_ + nameW + mm(2), *y, lineEnd - left_ - nameW - mm(2), fm.height()),
                        Qt::AlignLeft | Qt::TextSingleLine,
                        fm.elidedText(sheet.pupil, Qt::ElideRight, lineEnd - left_ - nameW - mm(4)));
        p_.drawText(QPointF(left_ + width_ - dateW, *y + fm.ascent()), date);
        *y += fm.height() + mm(5);
        drawText(p_, body_, QRectF(left_, *y, width_, fm.height() * 2),
                 page.key ? QString() : QStringLiteral("Kreuze bei jeder Frage die richtige Antwort an."));
        *y = mm(kTopMm + firstHeaderMm());
    } else if (!page.key) {
        p_.setFont(small_);
        p_.drawText(QRectF(left_, *y, width_, p_.fontMetrics().height()), Qt::AlignLeft, sheet.title);
        *y = mm(kTopMm + laterHeaderMm());
    }
    p_.setFont(small_);
    const QString footer = QStringLiteral("%1 · Seite %2 von %3").arg(sheet.title).arg(n).arg(total);
    p_.drawText(QRectF(left_, bottom_ + mm(6), width_, p_.fontMetrics().height()), Qt::AlignHCenter, footer);
}

void SheetPainter::picture(const QString& name, int number, const QRectF& box) {
    p_.setPen(QPen(Qt::black, mm(0.2)));
    p_.setBrush(Qt::NoBrush);
    p_.drawRect(box);
    QString why;
    QImage image;
    if (name.isEmpty() || !pictures::isPlainPictureName(name)) {
        why = pictures::missingPictureReason(name);
    } else if (const auto it = drawn_.constFind(name); it != drawn_.constEnd()) {
        image = *it;
    } else {
        const pictures::PictureFile file = pictures::findQuestionPicture(o_.pictureFolder, name);
        if (!file.found) {
            why = pictures::missingPictureReason(name);
        } else {
            pictures::PictureOptions options;
            options.devicePixelRatio = 2.0; // about 300 dpi at the printed size
            options.fitInto = kQuizBox;
            QString error;
            image = pictures::loadPicture(file.path, options, &error);
            if (image.isNull())
                why = QStringLiteral("%1 kann nicht gezeigt werden: %2").arg(file.shown, error);
        }
        if (!image.isNull())
            drawn_.insert(name, image);
    }
    if (image.isNull()) {
        if (notes_)
            notes_->append(QStringLiteral("Frage %1: %2").arg(number).arg(why));
        drawText(p_, small_, box.adjusted(mm(2), mm(2), -mm(2), -mm(2)), QStringLiteral("Bild fehlt"),
                 Qt::AlignCenter);
        return;
    }
    const double scale = box.width() / kQuizBox.width();
    const QSizeF size = image.deviceIndependentSize() * scale;
    const QRectF target(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                        size.width(), size.height());
    p_.drawImage(target, image);
}

void SheetPainter::question(const Placed& item, int number, double y) {
    p_.setPen(Qt::black);
    p_.setFont(body_);
    const QFontMetricsF fm = p_.fontMetrics();
    p_.drawText(QPointF(left_, y + fm.ascent()), QStringLiteral("%1.").arg(number));
    double x = left_ + mm(kNumberMm);
    if (item.withPicture) {
        picture(item.q.picture, number, QRectF(x, y, mm(kPictureWidthMm), mm(kPictureHeightMm)));
        x += mm(kPictureWidthMm + kGapMm);
    }
    const double th = textHeight(p_, body_, item.q.question, item.textWidth);
    drawText(p_, body_, QRectF(x, y, item.textWidth, th), item.q.question);
    double ay = y + th + item.answerGap;
    const auto answer = [&](double ax, const QString& label, const QString& text) {
        p_.setPen(QPen(Qt::black, mm(0.3)));
        const double tick = mm(kTickMm);
        p_.drawRect(QRectF(ax, ay + (fm.height() - tick) / 2, tick, tick));
        const QString shown = label + QStringLiteral(") ") + text;
        const double w =
            item.answersStacked ? item.textWidth - tick - mm(2) : item.textWidth / 2 - tick - mm(4);
        const double h = textHeight(p_, body_, shown, w);
        drawText(p_, body_, QRectF(ax + tick + mm(2), ay, w, h), shown);
        return h;
    };
    const double h1 = answer(x, QStringLiteral("a"), item.answers.first);
    if (item.answersStacked)
        ay += h1 + mm(2);
    answer(item.answersStacked ? x : x + item.textWidth / 2, QStringLiteral("b"), item.answers.second);
    p_.setPen(QPen(QColor(150, 150, 150), mm(0.2)));
    const double line = y + item.height - mm(kGapMm) / 2;
    p_.drawLine(QPointF(left_, line), QPointF(left_ + width_, line));
}

void SheetPainter::keyPage(const Sheet& sheet, const QList<Placed>& placed, const Page& page, double y) {
    p_.setPen(Qt::black);
    p_.setFont(keyTitle_);
    const double th = p_.fontMetrics().height();
    drawText(p_, keyTitle_, QRectF(left_, y, width_, th * 2), QStringLiteral("Lösungen: ") + sheet.title);
    p_.setFont(keyLine_);
    const double top = mm(kTopMm) + p_.fontMetrics().height() * 4;
    const qsizetype perColumn = std::max<qsizetype>(1, qsizetype((bottom_ - top) / keyLineHeight_));
    const double column = width_ / 2;
    for (qsizetype k = 0; k < page.items.size(); ++k) {
        const qsizetype i = page.items[k];
        const Placed& item = placed[i];
        const double x = left_ + (k >= perColumn ? column : 0);
        const double ly = top + double(k % perColumn) * keyLineHeight_;
        const QString text = QStringLiteral("%1.  %2) %3")
                                 .arg(i + 1)
                                 .arg(item.answers.correctFirst ? QStringLiteral("a") : QStringLiteral("b"),
                                      item.answers.correctFirst ? item.answers.first : item.answers.second);
        p_.drawText(QRectF(x, ly, column - mm(4), keyLineHeight_), Qt::AlignLeft | Qt::TextSingleLine,
                    p_.fontMetrics().elidedText(text, Qt::ElideRight, column - mm(4)));
    }
    if (placed.isEmpty())
        drawText(p_, keyLine_, QRectF(left_, top, width_, keyLineHeight_), QStringLiteral("Keine Fragen."));
}

void SheetPainter::paint(const Sheet& sheet, bool* newPageFirst) {
    QList<Placed> placed;
    for (const SheetQuestion& q : sheet.questions) {
        Placed item;
        item.q = q;
        item.answers = placeAnswers(q, o_.draw ? o_.draw() : 0.0f);
        item.withPicture = q.table == QuestionTable::Rechtschreibung;
        item.textWidth = width_ - mm(kNumberMm) - (item.withPicture ? mm(kPictureWidthMm + kGapMm) : 0);
        p_.setFont(body_);
        const QFontMetricsF fm = p_.fontMetrics();
        const double half = item.textWidth / 2 - mm(kTickMm + 4);
        item.answersStacked = fm.horizontalAdvance(QStringLiteral("a) ") + item.answers.first) > half ||
                              fm.horizontalAdvance(QStringLiteral("b) ") + item.answers.second) > half;
        item.answerGap = mm(4);
        const double answerWidth =
            item.answersStacked ? item.textWidth - mm(kTickMm + 2) : item.textWidth / 2 - mm(kTickMm + 4);
        const double a1 = textHeight(p_, body_, QStringLiteral("a) ") + item.answers.first, answerWidth);
        const double a2 = textHeight(p_, body_, QStringLiteral("b) ") + item.answers.second, answerWidth);
        const double answers = item.answersStacked ? a1 + mm(2) + a2 : std::max(a1, a2);
        const double text = textHeight(p_, body_, q.question, item.textWidth) + item.answerGap + answers;
        item.height = std::max(text, item.withPicture ? mm(kPictureHeightMm) : 0.0) + mm(kGapMm);
        // A question longer than a page is cut at the page's end rather than run over the footer.
        item.height = std::min(item.height, bottom_ - mm(kTopMm + laterHeaderMm()));
        placed.append(item);
    }
    QList<Page> pages;
    layout(placed, pages);
    for (int n = 0; n < pages.size(); ++n) {
        if (!*newPageFirst)
            writer_.newPage();
        *newPageFirst = false;
        double y = 0;
        header(sheet, pages[n], n + 1, int(pages.size()), &y);
        if (pages[n].key) {
            keyPage(sheet, placed, pages[n], y);
            continue;
        }
        for (const qsizetype i : pages[n].items) {
            p_.setClipRect(QRectF(0, y, mm(kPageWidthMm), std::min(placed[i].height, bottom_ - y)));
            question(placed[i], int(i) + 1, y);
            p_.setClipping(false);
            y += placed[i].height;
        }
    }
}

} // namespace

QString practiceTitle(const QString& pupil) {
    // A name ending in an s sound takes the apostrophe alone.
    static const QStringList sibilant{QStringLiteral("s"), QStringLiteral("ß"), QStringLiteral("x"),
                                      QStringLiteral("z"), QStringLiteral("ce")};
    const QString lower = pupil.toLower();
    const bool apostrophe =
        std::any_of(sibilant.begin(), sibilant.end(), [&](const QString& e) { return lower.endsWith(e); });
    return pupil + (apostrophe ? QStringLiteral("’") : QStringLiteral("s")) + QStringLiteral(" Übungsblatt");
}

QString tableTitle(QuestionTable table) {
    return QStringLiteral("Arbeitsblatt ") + QLatin1String(auswertung::topicOf(table).displayName);
}

namespace {

QList<SheetQuestion> readTable(const store::Database& db, QuestionTable table, int limit) {
    // The table's name comes from the fixed list, never from outside.
    const QByteArray sql = "SELECT \"Frage\", \"falsche Antwort\", \"richtige Antwort\", \"Bild\" FROM \"" +
                           store::tableName(table).toUtf8() + "\" ORDER BY rowid";
    store::Statement st(db, sql.constData());
    QList<SheetQuestion> out;
    while ((limit < 0 || out.size() < limit) && st.step()) {
        SheetQuestion q;
        q.table = table;
        q.question = st.text(0).value_or(QString());
        q.wrong = st.text(1).value_or(QString());
        q.correct = st.text(2).value_or(QString());
        q.picture = table == QuestionTable::Rechtschreibung ? st.text(3).value_or(QString()) : QString();
        if (!q.question.trimmed().isEmpty() && !q.wrong.isEmpty() && !q.correct.isEmpty())
            out.append(q);
    }
    return out;
}

} // namespace

QList<SheetQuestion> tableQuestions(const QString& databasePath, QuestionTable table, int count) {
    const store::Database db(databasePath, store::OpenMode::ReadOnly);
    return readTable(db, table, count);
}

QList<SheetQuestion> allQuestions(const QString& databasePath) {
    const store::Database db(databasePath, store::OpenMode::ReadOnly);
    QList<SheetQuestion> out;
    for (const QuestionTable t :
         {QuestionTable::Rechtschreibung, QuestionTable::Grammatik, QuestionTable::Zeiten})
        out += readTable(db, t, -1);
    return out;
}

QList<SheetQuestion> practiceQuestions(const auswertung::ClassResults& results, const QString& pupil,
                                       const QList<QuestionTable>& tables, int count,
                                       const QList<SheetQuestion>& database) {
    QHash<QString, SheetQuestion> rows; // by table and key; the first row of a question counts
    const auto rowKey = [](QuestionTable t, const QString& k) { return QString::number(int(t)) + k; };
    for (const SheetQuestion& q : database) {
        const QString k = rowKey(q.table, key(q.question, q.correct));
        if (!rows.contains(k))
            rows.insert(k, q);
    }
    QList<auswertung::QuestionTally> missed;
    for (const auswertung::PupilTopic& p : results.pupils)
        if (p.pupil == pupil && (tables.isEmpty() || tables.contains(p.table)))
            missed += p.missed;
    std::stable_sort(missed.begin(), missed.end(),
                     [](const auto& a, const auto& b) { return a.wrong > b.wrong; });
    QList<SheetQuestion> out;
    for (const auswertung::QuestionTally& t : missed) {
        if (out.size() >= count)
            break;
        const auto it = rows.constFind(rowKey(t.table, auswertung::questionKey(t.question, t.correct)));
        if (it != rows.constEnd()) {
            out.append(*it);
            continue;
        }
        const QString given = t.mostCommonWrong();
        if (given.isEmpty() || given == t.correct)
            continue;
        out.append(SheetQuestion{t.table, t.question, given, t.correct, QString()});
    }
    return out;
}

QStringList pupilsOf(const auswertung::ClassResults& results) {
    QStringList out;
    for (const auswertung::PupilTopic& p : results.pupils)
        if (out.isEmpty() || out.last() != p.pupil)
            out.append(p.pupil);
    out.removeDuplicates();
    return out;
}

PlacedAnswers placeAnswers(const SheetQuestion& q, float draw) {
    if (store::wrongAnswerLeft(store::placementOf(q.table), draw))
        return {q.wrong, q.correct, false};
    return {q.correct, q.wrong, true};
}

bool writeWorksheetPdf(const QString& path, const QList<Sheet>& sheets, const SheetOptions& options,
                       QStringList* notes, QString* error) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(kDpi);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setCreator(QStringLiteral("Wortava"));
        writer.setTitle(sheets.size() == 1 ? sheets.front().title : QStringLiteral("Übungsblätter"));
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("Das PDF kann nicht angelegt werden.");
            return false;
        }
        SheetPainter sheetPainter(writer, painter, options, notes);
        bool first = true;
        for (const Sheet& sheet : sheets)
            sheetPainter.paint(sheet, &first);
        painter.end();
    }
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(buffer.data()) != buffer.size() || !out.commit()) {
        if (error)
            *error = fileErrorText(out, errno);
        return false;
    }
    return true;
}

bool writePracticeSheets(const auswertung::ClassResults& results, const QList<SheetQuestion>& database,
                         const QString& folder, int count, const SheetOptions& options,
                         QMap<QString, QString>* written, QStringList* notes, QString* error) {
    QSet<QString> used;
    for (const QString& pupil : pupilsOf(results)) {
        const QList<SheetQuestion> questions = practiceQuestions(results, pupil, {}, count, database);
        if (questions.isEmpty())
            continue;
        // Pupils type any name; the file gets a clean one, numbered where two clean names meet.
        const QString base = QStringLiteral("uebungsblatt-") + pictures::cleanPictureBaseName(pupil);
        QString name = base + QStringLiteral(".pdf");
        for (int n = 2; used.contains(name.toLower()); ++n)
            name = base + QStringLiteral("-%1.pdf").arg(n);
        used.insert(name.toLower());
        QStringList sheetNotes;
        if (!writeWorksheetPdf(QDir(folder).filePath(name), {Sheet{practiceTitle(pupil), pupil, questions}},
                               options, &sheetNotes, error))
            return false;
        if (notes)
            for (const QString& n : sheetNotes)
                notes->append(name + QStringLiteral(", ") + n);
        written->insert(pupil, name);
    }
    return true;
}

} // namespace wortava::arbeitsblatt
