// SPDX-License-Identifier: EUPL-1.2
#include "QuestionTransfer.h"

#include "Csv.h"
#include "platform/text/Cp1252.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QSet>
#include <QStringDecoder>

namespace wortava::fragen {

using store::QuestionTable;

namespace {

// Moves question rows between a database table and CSV bytes, in UTF-8 or Windows-1252. Export
// goes from readRows to encodeCsv, import from decodeCsv to writeRows, and both sides share Row,
// whose five values follow the order of kVisibleColumns. Decoding reports the first fault as a
// Problem and returns no rows at all, so a caller never holds half a file. Writing runs in one
// transaction and can leave out questions that are already there, which it recognises by a key
// built from the row's texts.
const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

QString columnName(int visible) {
    // Two steps: the position in the header row gives the store's column number, and that gives
    // the name. The names in the CSV header are therefore the database's own.
    return QLatin1String(
        store::kColumnNames[static_cast<std::size_t>(kVisibleColumns[static_cast<std::size_t>(visible)])]);
}

// Undefined in Windows-1252; Windows maps them to control characters nobody types.
bool undefinedIn1252(unsigned char b) {
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    // Stateless makes a letter cut off at the end an error instead of input to be continued.
    // ConvertInitialBom keeps a leading mark as a character, so it is not silently dropped from
    // the start of a field.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // decode() converts only when its result is assigned to a QString; hasError() would tell
    // nothing before that.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The index of the first byte beyond ASCII when the whole text is valid UTF-8, else -1.
qsizetype firstUtf8Letter(const QByteArray& bytes) {
    qsizetype first = -1;
    for (qsizetype i = 0; i < bytes.size() && first < 0; ++i)
        if (static_cast<unsigned char>(bytes[i]) >= 0x80)
            first = i;
    // Pure ASCII also gives -1, since it reads the same in both encodings. So does text with a
    // high byte that is not valid UTF-8, as real Windows-1252 text with umlauts usually is.
    return first >= 0 && decodeUtf8(bytes).has_value() ? first : -1;
}

// The word around byte i, for an example of what the wrong encoding would store.
QByteArray wordAround(const QByteArray& bytes, qsizetype i) {
    // All stops are ASCII, and the bytes of a longer UTF-8 letter are 0x80 or above, so a stop
    // never falls inside a letter.
    const auto isStop = [](char c) { return c == ';' || c == '"' || c == '\r' || c == '\n' || c == ' '; };
    qsizetype from = i;
    // At most 40 bytes are taken on either side, which keeps the message short when the text has
    // no stops.
    while (from > 0 && i - from < 40 && !isStop(bytes[from - 1]))
        --from;
    qsizetype to = i;
    while (to < bytes.size() && to - i < 40 && !isStop(bytes[to]))
        ++to;
    return bytes.mid(from, to - from);
}

std::optional<QString> decodeField(const QByteArray& bytes, Encoding encoding, QString* why) {
    if (bytes.contains('\0')) {
        *why = QStringLiteral("enthält ein Nullzeichen");
        return std::nullopt;
    }
    if (encoding == Encoding::Utf8) {
        std::optional<QString> text = decodeUtf8(bytes);
        if (!text)
            *why = QStringLiteral("ist kein gültiges UTF-8 (stammt die Datei aus einem älteren Programm? "
                                  "Dann mit --encoding windows-1252 importieren)");
        return text;
    }
    // Checked before converting, because afterwards the byte could no longer be named in the
    // message.
    for (char c : bytes)
        if (undefinedIn1252(static_cast<unsigned char>(c))) {
            *why = QStringLiteral("enthält das Byte 0x%1, das in Windows-1252 nicht belegt ist")
                       .arg(QString::number(static_cast<unsigned char>(c), 16).toUpper());
            return std::nullopt;
        }
    return fromCp1252(bytes);
}

QByteArray sqlFor(const char* pattern, QuestionTable table) {
    // The table name comes from the fixed set only; every value is bound.
    return QString::fromLatin1(pattern).arg(store::tableName(table)).toUtf8();
}

} // namespace

bool hasLineBreak(const Row& row) {
    // The same two characters that decodeCsv refuses, so export can warn of rows the import would
    // reject.
    for (const std::optional<QString>& v : row.values)
        if (v && (v->contains(QLatin1Char('\n')) || v->contains(QLatin1Char('\r'))))
            return true;
    return false;
}

std::optional<Encoding> encodingFromName(const QString& name) {
    const QString n = name.toLower();
    if (n == QLatin1String("utf-8") || n == QLatin1String("utf8"))
        return Encoding::Utf8;
    if (n == QLatin1String("windows-1252") || n == QLatin1String("cp1252"))
        return Encoding::Windows1252;
    return std::nullopt;
}

std::optional<QByteArray> encodeCsv(const QList<Row>& rows, Encoding encoding, Problem* problem) {
    QStringList header;
    for (std::size_t c = 0; c < kVisibleColumns.size(); ++c)
        header.append(columnName(static_cast<int>(c)));
    QString text = csv::line(header);
    QStringList lost;
    for (int r = 0; r < rows.size(); ++r) {
        QStringList fields;
        for (std::size_t c = 0; c < kVisibleColumns.size(); ++c) {
            const std::optional<QString>& v = rows[r].values[c];
            // A text survives only if it comes back unchanged from Windows-1252. Collecting goes
            // on over all rows but stops at five examples, enough to show the user what is wrong.
            if (v && encoding == Encoding::Windows1252 && fromCp1252(toCp1252(*v)) != *v && lost.size() < 5)
                lost.append(QStringLiteral("Datensatz %1, „%2“: %3")
                                .arg(QString::number(r + 1), columnName(static_cast<int>(c)), *v));
            // NULL becomes a field with nothing in it, while the flag for an empty text tells it
            // apart from NULL, so decodeCsv can restore both.
            fields.append(v ? csv::field(*v, v->isEmpty()) : QString());
        }
        text += csv::line(fields);
    }
    if (!lost.isEmpty()) {
        problem->line = 0;
        problem->reason = QStringLiteral("Diese Texte enthalten Zeichen, die Windows-1252 nicht kennt; ohne "
                                         "--encoding windows-1252 (also als UTF-8) exportieren:\n  ") +
                          lost.join(QStringLiteral("\n  "));
        return std::nullopt;
    }
    // The mark at the start lets spreadsheets recognise UTF-8, and lets decodeCsv refuse the file
    // when it is read as Windows-1252.
    return encoding == Encoding::Utf8 ? kBom + text.toUtf8() : toCp1252(text);
}

std::optional<QList<Row>> decodeCsv(const QByteArray& input, Encoding encoding, Problem* problem,
                                    QStringList* warnings, int* skipped, bool evenIfUtf8) {
    const auto fail = [&](int line, const QString& reason, int column = 0) -> std::optional<QList<Row>> {
        *problem = Problem{line, column, reason};
        return std::nullopt;
    };
    QByteArray bytes = input;
    // The mark has to go before parsing; otherwise it would stick to the first column name, which
    // would then be unknown.
    if (bytes.startsWith(kBom)) {
        if (encoding == Encoding::Windows1252)
            return fail(1, QStringLiteral("die Datei ist als UTF-8 gekennzeichnet (BOM); ohne --encoding "
                                          "windows-1252 importieren"));
        bytes.remove(0, kBom.size());
    }
    if (encoding == Encoding::Windows1252) {
        // Nearly every byte sequence is readable as Windows-1252, so a wrong choice would raise no
        // error later. An "ü" in UTF-8 is the bytes C3 BC, which would be stored as "Ã¼".
        if (const qsizetype at = firstUtf8Letter(bytes); at >= 0) {
            const QByteArray word = wordAround(bytes, at);
            const QString example = QStringLiteral("„%1“ würde als „%2“ gespeichert")
                                        .arg(decodeUtf8(word).value_or(QString()), fromCp1252(word));
            if (!evenIfUtf8)
                return fail(static_cast<int>(bytes.left(at).count('\n')) + 1,
                            QStringLiteral("die Datei ist in UTF-8 geschrieben, nicht in Windows-1252 (%1). "
                                           "Ohne --encoding importieren; nur wenn die Datei wirklich "
                                           "Windows-1252 ist, zusätzlich --wirklich-windows-1252 angeben")
                                .arg(example));
            if (warnings)
                warnings->append(QStringLiteral("Die Datei sieht nach UTF-8 aus, wird aber wie verlangt als "
                                                "Windows-1252 gelesen: %1.")
                                     .arg(example));
        }
    }

    // Parsing works on bytes and each field is decoded on its own afterwards, so a decoding fault
    // can be reported with its line and column.
    const csv::Parsed parsed = csv::parse(bytes);
    if (parsed.error)
        return fail(parsed.error->line, parsed.error->reason);
    // A file holding nothing but the mark also ends here, as the mark was removed above.
    if (parsed.records.isEmpty())
        return fail(1, QStringLiteral("die Datei ist leer, die Kopfzeile fehlt"));

    // Position of each visible column in the file, -1 when absent.
    std::array<int, 5> at;
    // With the header "Bild;Frage;falsche Antwort;richtige Antwort" this becomes {1, 2, 3, -1, 0}:
    // the index is the visible column, the value the field in the file.
    at.fill(-1);
    const csv::Record& head = parsed.records.front();
    for (int f = 0; f < head.fields.size(); ++f) {
        QString why;
        const std::optional<QString> name = decodeField(head.fields[f].bytes, encoding, &why);
        if (!name)
            return fail(head.line, QStringLiteral("Kopfzeile, Feld %1 %2").arg(QString::number(f + 1), why));
        int visible = -1;
        // The name must match exactly, including case and spaces.
        for (std::size_t c = 0; c < kVisibleColumns.size(); ++c)
            if (*name == columnName(static_cast<int>(c)))
                visible = static_cast<int>(c);
        if (visible < 0)
            return fail(head.line,
                        QStringLiteral("unbekannte Spalte „%1“; erlaubt sind: Frage, falsche Antwort, "
                                       "richtige Antwort, Schwierigkeitsgrad, Bild")
                            .arg(*name));
        // Without this the later column would silently win over the earlier one.
        if (at[static_cast<std::size_t>(visible)] >= 0)
            return fail(head.line,
                        QStringLiteral("die Spalte „%1“ steht zweimal in der Kopfzeile").arg(*name));
        at[static_cast<std::size_t>(visible)] = f;
    }
    // Question, wrong answer and right answer. Difficulty and picture may be absent and then stay
    // NULL in every row.
    for (int required : {0, 1, 2})
        if (at[static_cast<std::size_t>(required)] < 0)
            return fail(head.line,
                        QStringLiteral("die Spalte „%1“ fehlt in der Kopfzeile").arg(columnName(required)));

    QList<Row> rows;
    int blank = 0;
    for (qsizetype r = 1; r < parsed.records.size(); ++r) {
        const csv::Record& rec = parsed.records[r];
        // Spreadsheets leave empty lines behind; they hold no question.
        if (rec.isBlank()) {
            ++blank;
            continue;
        }
        // This also keeps the index at[c] within the record further down, since every position
        // comes from the header.
        if (rec.fields.size() != head.fields.size())
            return fail(rec.line,
                        QStringLiteral("%1 Felder statt %2 wie in der Kopfzeile")
                            .arg(QString::number(rec.fields.size()), QString::number(head.fields.size())));
        Row row;
        for (std::size_t c = 0; c < kVisibleColumns.size(); ++c) {
            // The column is not in the file; the value stays nullopt, which is NULL.
            if (at[c] < 0)
                continue;
            const csv::Field& f = rec.fields[at[c]];
            // Quoting is the only difference between NULL and the empty text, so it must be looked
            // at before the bytes are decoded.
            if (!f.quoted && f.bytes.isEmpty())
                continue;
            QString why;
            std::optional<QString> value = decodeField(f.bytes, encoding, &why);
            const QString name = columnName(static_cast<int>(c));
            if (!value)
                return fail(f.line, QStringLiteral("„%1“ %2").arg(name, why), at[c] + 1);
            // Tested after decoding and for CR as well as LF, wherever in the field it stands.
            // Columns are reported from 1, in the order of the file.
            if (value->contains(QLatin1Char('\n')) || value->contains(QLatin1Char('\r')))
                return fail(f.line,
                            QStringLiteral("„%1“ enthält einen Zeilenumbruch. Jedes Feld muss in einer Zeile "
                                           "stehen, denn die Ergebnisdateien halten jede Antwort in einer "
                                           "Zeile; bitte den Umbruch in der Tabelle entfernen")
                                .arg(name),
                            at[c] + 1);
            row.values[c] = std::move(value);
        }
        rows.append(row);
    }
    if (skipped)
        *skipped = blank;
    // A file with only a header gives an empty list, not a failure; the caller decides whether
    // that is acceptable.
    return rows;
}

QList<Row> readRows(const QString& databasePath, QuestionTable table) {
    const store::Database db(databasePath, store::OpenMode::ReadOnly);
    // The columns are listed in the order of kVisibleColumns, because the loop below stores them
    // by position. Sorting by rowid keeps row numbers in messages the same from one call to the
    // next.
    const QByteArray sql =
        sqlFor("SELECT \"Frage\", \"falsche Antwort\", \"richtige Antwort\", \"Schwierigkeitsgrad\", "
               "\"Bild\" FROM \"%1\" ORDER BY rowid",
               table);
    store::Statement st(db, sql.constData());
    QList<Row> rows;
    while (st.step()) {
        Row row;
        for (int c = 0; c < 5; ++c)
            row.values[static_cast<std::size_t>(c)] = st.text(c);
        rows.append(row);
    }
    return rows;
}

namespace {

// Question, both answers and picture; NULL and the empty text alike. Length-prefixed, so no text can
// run into the next.
QString questionKey(const Row& row) {
    QString key;
    // Column 3, the difficulty, is left out. A row with "Eis", "a", "b" and no picture gives
    // "3:Eis1:a1:b0:".
    for (const int visible : {0, 1, 2, 4}) {
        const QString v = row.values[static_cast<std::size_t>(visible)].value_or(QString());
        key += QString::number(v.size()) + QLatin1Char(':') + v;
    }
    return key;
}

} // namespace

bool sameQuestion(const Row& a, const Row& b) {
    return questionKey(a) == questionKey(b);
}

WriteCounts writeRows(const QString& databasePath, QuestionTable table, const QList<Row>& rows, bool replace,
                      Duplicates duplicates) {
    store::Database db(databasePath, store::OpenMode::ReadWrite);
    // Taken before the table is read for duplicates, so no other writer can add a question between
    // that look and the inserts.
    store::Transaction tx(db, store::Transaction::Kind::Immediate);
    // Prepared inside the transaction: a missing table or column fails before anything changes.
    store::Statement insert(db, store::insertQuestionSql(table).constData());
    // The delete belongs to the same transaction: if an insert fails later, the old questions come
    // back.
    if (replace) {
        const QByteArray deleteSql = sqlFor("DELETE FROM \"%1\"", table);
        store::Statement del(db, deleteSql.constData());
        del.step();
    }
    // One pass over the table and one over the rows: a hash of what is there, not a search per row.
    QSet<QString> inTable;
    QSet<QString> inFile;
    // After a replace the table is empty, so there is nothing to compare with; repeats within the
    // rows are still caught through inFile.
    if (duplicates == Duplicates::Skip && !replace) {
        // The NULL stands in for the difficulty, so that the picture keeps position 4, where
        // questionKey looks for it.
        const QByteArray sql = sqlFor(
            "SELECT \"Frage\", \"falsche Antwort\", \"richtige Antwort\", NULL, \"Bild\" FROM \"%1\"", table);
        store::Statement st(db, sql.constData());
        while (st.step()) {
            Row there;
            for (int c = 0; c < 5; ++c)
                there.values[static_cast<std::size_t>(c)] = st.text(c);
            inTable.insert(questionKey(there));
        }
    }
    WriteCounts counts;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (duplicates == Duplicates::Skip) {
            const QString key = questionKey(row);
            const bool there = inTable.contains(key);
            // A row found in the table counts only there. With A in the table and the rows A, B,
            // B, inTable is 1, inFile is 1, added is 1 and skipped holds 0 and 2.
            const bool repeated = !there && inFile.contains(key);
            if (there || repeated) {
                ++(there ? counts.inTable : counts.inFile);
                counts.skipped.append(i);
                continue;
            }
            inFile.insert(key);
        }
        // One prepared statement serves all rows, so it has to be reset before new values are
        // bound.
        insert.reset();
        // Parameters are counted from 1, the values from 0.
        for (int c = 0; c < 5; ++c)
            insert.bind(c + 1, row.values[static_cast<std::size_t>(c)]);
        insert.step();
        ++counts.added;
    }
    // An exception before this line leaves the transaction uncommitted, so none of the rows stay.
    tx.commit();
    return counts;
}

qint64 countRows(const QString& databasePath, QuestionTable table) {
    const store::Database db(databasePath, store::OpenMode::ReadOnly);
    const QByteArray sql = sqlFor("SELECT count(*) FROM \"%1\"", table);
    store::Statement st(db, sql.constData());
    return st.step() ? st.int64(0) : 0;
}

qint64 clearTable(const QString& databasePath, QuestionTable table) {
    store::Database db(databasePath, store::OpenMode::ReadWrite);
    store::Transaction tx(db, store::Transaction::Kind::Immediate);
    const QByteArray sql = sqlFor("DELETE FROM \"%1\"", table);
    store::Statement del(db, sql.constData());
    del.step();
    // Read straight after the delete, before another statement could change the count.
    const qint64 removed = db.changeCount();
    tx.commit();
    return removed;
}

} // namespace wortava::fragen
