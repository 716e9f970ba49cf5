// SPDX-License-Identifier: EUPL-1.2
#include "Csv.h"

namespace wortava::csv {

QString field(const QString& text, bool forceQuotes) {
    const bool quote = forceQuotes || text.contains(QLatin1Char(kSeparator)) ||
                       text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
                       text.contains(QLatin1Char('\r')) || text.startsWith(QLatin1Char(' ')) ||
                       text.endsWith(QLatin1Char(' ')) || text.startsWith(QLatin1Char('\t')) ||
                       text.endsWith(QLatin1Char('\t'));
    if (!quote)
        return text;
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString line(const QStringList& fields) {
    return fields.join(QLatin1Char(kSeparator)) + QLatin1String("\r\n");
}

Parsed parse(QByteArrayView bytes) {
    Parsed out;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    int lineNo = 1;
    const auto lineEndAt = [&](qsizetype at) { return at < n && (bytes[at] == '\n' || bytes[at] == '\r'); };
    // Consumes one line end at i (CR LF, LF or CR).
    const auto takeLineEnd = [&] {
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        ++i;
        ++lineNo;
    };
    const auto fail = [&](int line, const QString& reason) {
        out.error = Error{line, reason};
        return out;
    };

    while (i < n) {
        Record record;
        record.line = lineNo;
        for (;;) {
            Field f;
            f.line = lineNo;
            if (i < n && bytes[i] == '"') {
                f.quoted = true;
                ++i;
                for (;;) {
                    if (i >= n)
                        return fail(f.line, QStringLiteral("Anführungszeichen wird nicht geschlossen"));
                    const char c = bytes[i];
                    if (c == '"') {
                        if (i + 1 < n && bytes[i + 1] == '"') {
                            f.bytes.append('"');
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\n' || (c == '\r' && !(i + 1 < n && bytes[i + 1] == '\n')))
                        ++lineNo;
                    f.bytes.append(c);
                    ++i;
                }
                if (i < n && bytes[i] != kSeparator && !lineEndAt(i))
                    return fail(lineNo, QStringLiteral(
                                            "nach dem schließenden Anführungszeichen folgt weiterer Text"));
            } else {
                while (i < n && bytes[i] != kSeparator && !lineEndAt(i)) {
                    if (bytes[i] == '"')
                        return fail(lineNo, QStringLiteral("Anführungszeichen mitten in einem Feld; "
                                                           "Felder mit \" müssen ganz in \"…\" stehen"));
                    f.bytes.append(bytes[i]);
                    ++i;
                }
            }
            record.fields.append(f);
            if (i < n && bytes[i] == kSeparator) {
                ++i;
                continue; // a separator at the very end still opens one empty field
            }
            if (i < n)
                takeLineEnd();
            break;
        }
        out.records.append(record);
    }
    return out;
}

} // namespace wortava::csv
