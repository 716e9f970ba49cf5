// SPDX-License-Identifier: EUPL-1.2
// The question import of wortava-fragen on any input, in both encodings. What it accepts must come
// back unchanged through an export and a second import; so must rows made from the input, as an
// export of a question table would write them.
#include "QuestionTransfer.h"

#include <cstdint>
#include <cstdlib>

using namespace wortava::fragen;

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

void roundTrip(const QList<Row>& rows, Encoding encoding, bool mustEncode) {
    Problem problem;
    const std::optional<QByteArray> bytes = encodeCsv(rows, encoding, &problem);
    check(bytes.has_value() || !mustEncode);
    if (!bytes)
        return;
    const std::optional<QList<Row>> back = decodeCsv(*bytes, encoding, &problem);
    check(back.has_value() && *back == rows);
}

// Fields split at 0x1F, rows at 0x1E; a field of one 0x1D byte is NULL.
QList<Row> rowsFrom(const QByteArray& bytes) {
    QList<Row> rows;
    for (const QByteArray& line : bytes.split('\x1E')) {
        Row row;
        const QList<QByteArray> fields = line.split('\x1F');
        for (qsizetype c = 0; c < fields.size() && c < 5; ++c)
            if (fields[c] != "\x1D")
                row.values[static_cast<std::size_t>(c)] = QString::fromUtf8(fields[c]);
        rows.append(row);
    }
    return rows;
}

// The export notes line breaks instead of refusing them; a NUL cannot be typed into any box.
bool importable(const Row& row) {
    for (const std::optional<QString>& v : row.values)
        if (v && v->contains(QChar(0)))
            return false;
    return !hasLineBreak(row);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const Encoding encoding : {Encoding::Utf8, Encoding::Windows1252}) {
        Problem problem;
        QStringList warnings;
        int skipped = -1;
        const std::optional<QList<Row>> rows = decodeCsv(bytes, encoding, &problem, &warnings, &skipped);
        if (!rows) {
            check(problem.line >= 0 && problem.column >= 0 && !problem.reason.isEmpty());
            continue;
        }
        check(skipped >= 0);
        for (const Row& row : *rows)
            check(importable(row));
        roundTrip(*rows, encoding, true);
    }

    QList<Row> made = rowsFrom(bytes);
    made.removeIf([](const Row& row) { return !importable(row); });
    roundTrip(made, Encoding::Utf8, true);
    roundTrip(made, Encoding::Windows1252, false);
    return 0;
}
