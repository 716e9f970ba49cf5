// SPDX-License-Identifier: EUPL-1.2
#include "jet_support.h"

#include "testsupport.h"

#include "store/Database.h"
#include "store/JetFile.h"

#include <QCoreApplication>
#include <QDir>

namespace jettest {

QString mdbFixture(const QString& relative) {
    return QDir(testsupport::sharedFixtures()).filePath(QStringLiteral("mdb/") + relative);
}

QStringList expectedDump(const QString& table) {
    QString text = QString::fromUtf8(
        testsupport::readFile(mdbFixture(QStringLiteral("made/expected/%1.tsv").arg(table))));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

QString copyEscape(const QString& value) {
    QString out;
    for (const QChar c : value) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}

QStringList storeDump(const QString& sqlitePath, const QString& table) {
    using namespace wortava::store;
    Database db(sqlitePath, OpenMode::ReadOnly);
    QStringList lines{
        QStringLiteral("ID\tFrage\tfalsche Antwort\trichtige Antwort\tSchwierigkeitsgrad\tBild")};
    const QByteArray sql = "SELECT \"ID\", \"Frage\", \"falsche Antwort\", \"richtige Antwort\", "
                           "\"Schwierigkeitsgrad\", \"Bild\" FROM \"" +
                           table.toUtf8() + "\" ORDER BY rowid";
    Statement select(db, sql.constData());
    while (select.step()) {
        QStringList cells{QString::number(select.int64(0))};
        for (int c = 1; c < 6; ++c) {
            const auto value = select.text(c);
            cells << (value ? copyEscape(*value) : QStringLiteral("\\N"));
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines;
}

QByteArray replaceName(QByteArray bytes, const QString& from, const QString& to) {
    auto utf16 = [](const QString& s) {
        return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    };
    return bytes.replace(utf16(from), utf16(to));
}

QByteArray lockedCopy(QByteArray bytes, quint32 key, const QString& password) {
    const int version = bytes[0x14];
    QByteArray head = bytes.left(0x98);
    wortava::store::toggleJetHeaderMask(head, version);
    for (int i = 0; i < 4; ++i)
        head[0x3e + i] = static_cast<char>(key >> (8 * i));
    // An unset password reads as its mask; XOR puts the characters on top of it.
    const QByteArray chars =
        version == 0 ? password.toLatin1()
                     : QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    for (qsizetype i = 0; i < chars.size(); ++i)
        head[0x42 + i] = static_cast<char>(head[0x42 + i] ^ chars[i]);
    wortava::store::toggleJetHeaderMask(head, version);
    return bytes.replace(0, head.size(), head);
}

QByteArray lockedFixture(const Lock& lock) {
    return lockedCopy(testsupport::readFile(mdbFixture(QString::fromUtf8(lock.fixture))), lock.key,
                      QString::fromUtf8(lock.password));
}

QByteArray aceCopy(QByteArray jet4, int version) {
    jet4.replace(4, 15, "Standard ACE DB");
    jet4[0x14] = static_cast<char>(version);
    return jet4;
}

namespace {
void putU16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = static_cast<char>(v);
    b[at + 1] = static_cast<char>(v >> 8);
}
void putU32(QByteArray& b, qsizetype at, quint32 v) {
    putU16(b, at, static_cast<quint16>(v));
    putU16(b, at + 2, static_cast<quint16>(v >> 16));
}
} // namespace

QByteArray officeEncryptedCopy(QByteArray ace, quint16 major, quint16 minor, quint32 flags) {
    QByteArray bytes = lockedCopy(std::move(ace), 0x2f6e1b07, QString());
    // Outside the masked part: a length, the version, the flags (agile: reserved 0x40, then XML).
    const QByteArray xml = major == 4 && minor == 4
                               ? QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                            "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/"
                                            "encryption\"><keyData saltSize=\"16\" blockSize=\"16\" "
                                            "cipherAlgorithm=\"AES\" hashAlgorithm=\"SHA512\"/></encryption>")
                               : QByteArray();
    putU16(bytes, 0x299, static_cast<quint16>(8 + xml.size()));
    putU16(bytes, 0x29b, major);
    putU16(bytes, 0x29d, minor);
    putU32(bytes, 0x29f, flags);
    bytes.replace(0x2a3, xml.size(), xml);
    return bytes;
}

QByteArray compoundFile(const QStringList& streams, bool loop) {
    constexpr qsizetype kSector = 512;
    QByteArray file(3 * kSector, '\0'); // header, FAT (sector 0), directory (sector 1)
    file.replace(0, 8, "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1");
    putU16(file, 0x18, 0x3e);   // minor version
    putU16(file, 0x1a, 3);      // major version: 512-byte sectors
    putU16(file, 0x1c, 0xfffe); // byte order
    putU16(file, 0x1e, 9);      // sector shift
    putU16(file, 0x20, 6);      // mini sector shift
    putU32(file, 0x2c, 1);      // FAT sectors
    putU32(file, 0x30, 1);      // first directory sector
    putU32(file, 0x38, 4096);   // mini stream cut-off
    putU32(file, 0x3c, 0xfffffffe);
    putU32(file, 0x44, 0xfffffffe);
    for (int i = 0; i < 109; ++i)
        putU32(file, 0x4c + 4 * i, i == 0 ? 0 : 0xffffffff);
    QByteArray fat(kSector, '\xff');
    putU32(fat, 0, 0xfffffffd);            // sector 0 is the FAT
    putU32(fat, 4, loop ? 1 : 0xfffffffe); // the directory: one sector
    file.replace(kSector, kSector, fat);
    const auto entry = [&](int index, const QString& name, int type) {
        const qsizetype at = 2 * kSector + 128 * index;
        for (qsizetype i = 0; i < name.size(); ++i)
            putU16(file, at + 2 * i, name[i].unicode());
        putU16(file, at + 0x40, static_cast<quint16>(2 * (name.size() + 1)));
        file[at + 0x42] = static_cast<char>(type);
        putU32(file, at + 0x44, 0xffffffff); // no siblings
        putU32(file, at + 0x48, 0xffffffff);
        putU32(file, at + 0x4c, type == 5 && streams.size() > 0 ? 1 : 0xffffffff);
        putU32(file, at + 0x74, 0xfffffffe); // empty stream
    };
    entry(0, QStringLiteral("Root Entry"), 5);
    for (int i = 0; i < std::min<int>(3, static_cast<int>(streams.size())); ++i)
        entry(i + 1, streams[i], 2);
    return file;
}

QString converterTool() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("wortava-import-mdb"));
}

} // namespace jettest
