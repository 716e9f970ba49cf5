// SPDX-License-Identifier: EUPL-1.2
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

// A copy of a Jet 3 / Jet 4 file with the header fields Access sets when it encrypts a database (the
// database key) or gives it a password; the pages themselves stay readable, so only the header can tell.
QByteArray lockedCopy(QByteArray bytes, quint32 key, const QString& password);

// A fixture locked so, and what the refusal must say about it.
struct Lock {
    const char* fixture;
    quint32 key;
    const char* password;
    const char* says;
};
QByteArray lockedFixture(const Lock& lock);

// A copy of a Jet 4 file that says it is in the newer ACE format (Access 2007 and later), whose
// header page is laid out the same way: signature "Standard ACE DB", version byte `version`.
QByteArray aceCopy(QByteArray jet4, int version = 3);

// An ACE copy encrypted the way Access 2007 and later do it with "Encrypt with password": the
// database key set and the EncryptionInfo version (and flags) at 0x299 of the header page.
QByteArray officeEncryptedCopy(QByteArray ace, quint16 major, quint16 minor, quint32 flags);

// A minimal OLE compound file (512-byte sectors) whose directory holds the given stream names; with
// `loop`, the directory's chain in the FAT points back at itself.
QByteArray compoundFile(const QStringList& streams, bool loop = false);

QString converterTool();

} // namespace jettest
