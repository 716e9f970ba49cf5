// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Semicolon-separated values as German spreadsheet programs write them: RFC 4180 with ';'.
namespace wortava::csv {

inline constexpr char kSeparator = ';';

// Quoted when it holds the separator, a quote or a line break, when it begins or ends with a
// blank (some programs trim those), or when `forceQuotes`.
QString field(const QString& text, bool forceQuotes = false);
// The fields joined by ';', ended by CR LF.
QString line(const QStringList& fields);

struct Field {
    QByteArray bytes; // undecoded: the delimiters are ASCII in every supported encoding
    bool quoted = false;
    int line = 0; // 1-based line where the field begins
};

struct Record {
    QList<Field> fields;
    int line = 0;
    bool isBlank() const { return fields.size() == 1 && !fields[0].quoted && fields[0].bytes.isEmpty(); }
};

struct Error {
    int line = 0;
    QString reason; // German
};

struct Parsed {
    QList<Record> records;
    std::optional<Error> error; // set: `records` is incomplete and must not be used
};

// Line ends may be CR LF, LF or CR; inside quotes they are kept as they are.
Parsed parse(QByteArrayView bytes);

} // namespace wortava::csv
