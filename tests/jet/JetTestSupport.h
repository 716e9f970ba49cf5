#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace jettest {

// A file below the shared fixtures' mdb/ folder.
QString mdbFixture(const QString& relative);

// The expected dump of one table (header line first), as in made/expected/<table>.tsv.
QStringList expectedDump(const QString& table);

// The same dump made from a question store: tab-separated, \N for NULL, COPY escaping.
QStringList storeDump(const QString& sqlitePath, const QString& table);

// Escapes one value the way the expected dumps do.
QString copyEscape(const QString& value);

// A copy of bytes with every occurrence of `from` (UTF-16LE, as Jet 4 keeps names) replaced by `to`.
QByteArray replaceName(QByteArray bytes, const QString& from, const QString& to);

QString converterTool();

} // namespace jettest
