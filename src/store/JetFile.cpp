// SPDX-License-Identifier: EUPL-1.2
#include "store/JetFile.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace wortava::store {

namespace {

constexpr char kSqliteMagic[] = "SQLite format 3"; // followed by a NUL in the file
constexpr char kJetMagic[] = "Standard Jet DB";
constexpr char kAceMagic[] = "Standard ACE DB";
constexpr int kVersionOffset = 0x14;
// Page 0 is the header, page 1 a usage map, page 2 the catalog: a real file has at least three pages.
constexpr int kMinPages = 3;

// The masked part of page 0 and the fields in it (offsets from the start of the file).
constexpr int kMaskStart = 0x18;
constexpr int kKeyOffset = 0x3e;      // 4 bytes; non-zero: every other page is enciphered
constexpr int kPasswordOffset = 0x42; // Jet 3: 20 bytes, Jet 4: 40 bytes (UTF-16)
constexpr int kCreatedOffset = 0x72;  // Jet 4: creation date, a double; masks the password once more
constexpr std::array<unsigned char, 4> kMaskKey = {0xc7, 0xda, 0x39, 0x6b};
// ACE: where the header page describes its Office encryption, and that description's flags.
constexpr int kAceCryptInfoOffset = 0x299;
constexpr std::uint32_t kCryptoApiFlag = 0x04;
constexpr std::uint32_t kAesFlag = 0x20;
constexpr int kPageBytes = 4096;

constexpr char kCompoundMagic[] = "\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1";
constexpr std::uint32_t kEndOfChain = 0xfffffffa; // and above: free, end, FAT and DIFAT markers

int maskLength(int jetVersion) {
    return jetVersion == 0 ? 126 : 128;
}

bool hasAt(const QByteArray& head, int offset, const char* magic, std::size_t length) {
    return head.size() >= offset + static_cast<int>(length) &&
           std::memcmp(head.constData() + offset, magic, length) == 0;
}

unsigned char byteAt(const QByteArray& b, int i) {
    return static_cast<unsigned char>(b[i]);
}

// Jet 4 masks the password with the whole days of the creation date, as a 32-bit number.
std::array<unsigned char, 4> passwordMask(const QByteArray& head) {
    double created = 0;
    std::memcpy(&created, head.constData() + kCreatedOffset, sizeof created);
    std::int32_t days = 0;
    if (std::isfinite(created) && std::fabs(created) < std::numeric_limits<std::int32_t>::max())
        days = static_cast<std::int32_t>(created);
    const auto u = static_cast<std::uint32_t>(days);
    return {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
            static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
}

std::uint16_t u16At(const QByteArray& b, qsizetype i) {
    return static_cast<std::uint16_t>(byteAt(b, static_cast<int>(i)) |
                                      (byteAt(b, static_cast<int>(i) + 1) << 8));
}
std::uint32_t u32At(const QByteArray& b, qsizetype i) {
    return u16At(b, i) | (static_cast<std::uint32_t>(u16At(b, i + 2)) << 16);
}

// The newer format keeps the Office encryption description beside the header: a length, then the
// version of [MS-OFFCRYPTO]'s EncryptionInfo (4.4 agile, 2–4.2 standard or RC4 CryptoAPI, 1.1 RC4).
StoreSignature::Cipher aceCipher(const QByteArray& head) {
    if (head.size() < kAceCryptInfoOffset + 10)
        return StoreSignature::Cipher::OfficeOther;
    const std::uint16_t major = u16At(head, kAceCryptInfoOffset + 2);
    const std::uint16_t minor = u16At(head, kAceCryptInfoOffset + 4);
    const std::uint32_t flags = u32At(head, kAceCryptInfoOffset + 6);
    if (major == 4 && minor == 4)
        return StoreSignature::Cipher::OfficeAgile;
    if (major >= 2 && major <= 4 && minor == 2 && (flags & kCryptoApiFlag) != 0)
        return (flags & kAesFlag) != 0 ? StoreSignature::Cipher::OfficeStandard
                                       : StoreSignature::Cipher::OfficeRc4;
    if (major == 1 && minor == 1)
        return StoreSignature::Cipher::OfficeRc4;
    return StoreSignature::Cipher::OfficeOther;
}

// Jet 3, Jet 4 and ACE share the masked header fields; in ACE a set key means Office encryption,
// whose key Access derives from the database password, so such a file also has one.
void checkLock(QByteArray head, StoreSignature& sig) {
    toggleJetHeaderMask(head, sig.jetVersion);
    for (int i = 0; i < 4; ++i)
        sig.encrypted = sig.encrypted || byteAt(head, kKeyOffset + i) != 0;
    const bool wide = sig.jetVersion >= 1; // Jet 4 and ACE: UTF-16, masked by the creation date
    const std::array<unsigned char, 4> mask = wide ? passwordMask(head) : std::array<unsigned char, 4>{};
    for (int i = 0; i < (wide ? 40 : 20); ++i)
        sig.password = sig.password || (byteAt(head, kPasswordOffset + i) ^ mask[i % 4]) != 0;
    if (sig.encrypted) {
        const bool ace = sig.jetVersion >= 2;
        sig.cipher = ace ? aceCipher(head) : StoreSignature::Cipher::Jet;
        sig.password = sig.password || ace;
    }
    if (sig.encrypted || sig.password)
        sig.format = StoreFormat::JetLocked;
}

// An OLE compound file ([MS-CFB]) holding the streams "EncryptionInfo" and "EncryptedPackage" is an
// Office file encrypted as a whole ([MS-OFFCRYPTO]). Only the directory chain is walked, bounded by
// the file's own sector count, so a looping or lying FAT ends the walk.
bool isEncryptedPackage(QFile& file, const QByteArray& header) {
    if (header.size() < 512)
        return false;
    const int shift = u16At(header, 0x1e);
    if (shift != 9 && shift != 12)
        return false;
    const qint64 sectorSize = qint64(1) << shift;
    const qint64 sectors = file.size() / sectorSize; // including the header's
    const auto readSector = [&](std::uint32_t n) {
        if (qint64(n) + 1 >= sectors || !file.seek((qint64(n) + 1) * sectorSize))
            return QByteArray();
        QByteArray bytes = file.read(sectorSize);
        return bytes.size() == sectorSize ? bytes : QByteArray();
    };
    // The FAT sectors the header lists (109 of them: FATs for files far larger than a question file).
    const std::uint32_t fatSectors = std::min<std::uint32_t>(u32At(header, 0x2c), 109);
    const qint64 perFatSector = sectorSize / 4;
    const auto next = [&](std::uint32_t n) -> std::uint32_t {
        const qint64 index = n / perFatSector;
        if (index >= fatSectors)
            return kEndOfChain;
        const QByteArray fat = readSector(u32At(header, 0x4c + 4 * index));
        return fat.isEmpty() ? kEndOfChain : u32At(fat, 4 * (n % perFatSector));
    };
    const auto named = [](const QByteArray& entry, const char16_t* name, int length) {
        if (u16At(entry, 0x40) != 2 * (length + 1) || byteAt(entry, 0x42) != 2) // a stream of that length
            return false;
        for (int i = 0; i < length; ++i)
            if (u16At(entry, 2 * i) != name[i])
                return false;
        return true;
    };
    bool info = false;
    bool package = false;
    std::uint32_t sector = u32At(header, 0x30);
    for (qint64 walked = 0; sector < kEndOfChain && walked < sectors && !(info && package); ++walked) {
        const QByteArray directory = readSector(sector);
        if (directory.isEmpty())
            return false;
        for (qint64 at = 0; at + 128 <= directory.size(); at += 128) {
            const QByteArray entry = directory.mid(at, 128);
            info = info || named(entry, u"EncryptionInfo", 14);
            package = package || named(entry, u"EncryptedPackage", 16);
        }
        sector = next(sector);
    }
    return info && package;
}

} // namespace

void toggleJetHeaderMask(QByteArray& page, int jetVersion) {
    const int end = std::min<int>(static_cast<int>(page.size()), kMaskStart + maskLength(jetVersion));
    // RC4: key schedule, then the key stream XORed over the masked bytes.
    std::array<unsigned char, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + kMaskKey[i % kMaskKey.size()]) & 0xff;
        std::swap(s[i], s[j]);
    }
    for (int n = kMaskStart, i = 0, j = 0; n < end; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        page[n] = static_cast<char>(byteAt(page, n) ^ s[(s[i] + s[j]) & 0xff]);
    }
}

QString lockedAccessText(const StoreSignature& sig, const QString& fileName) {
    const QString what = !sig.encrypted ? QStringLiteral("mit einem Kennwort geschützt")
                         : sig.password ? QStringLiteral("verschlüsselt und mit einem Kennwort geschützt")
                                        : QStringLiteral("verschlüsselt");
    return QStringLiteral(
               "Die Access-Datei „%1“ ist %2 und kann so nicht gelesen werden. Bitte speichern Sie sie "
               "zuerst in Access ohne Kennwort und unverschlüsselt (Extras › Sicherheit: "
               "„Datenbankkennwort löschen“, „Datenbank ver-/entschlüsseln“).")
        .arg(fileName, what);
}

std::int64_t storedBytes(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || st.st_size < 0 || st.st_blocks < 0)
        return 0;
    return std::min<std::int64_t>(st.st_size, static_cast<std::int64_t>(st.st_blocks) * 512);
}

ConverterLimits converterLimits(std::int64_t sourceBytes) {
    constexpr std::int64_t kMiB = std::int64_t(1) << 20;
    const std::int64_t bytes = std::clamp<std::int64_t>(sourceBytes, 0, std::int64_t(1) << 40);
    ConverterLimits limits;
    limits.seconds =
        static_cast<unsigned>(std::min<std::int64_t>(kConverterMaxSeconds, 5 + (bytes + kMiB - 1) / kMiB));
    limits.addressSpace = 256 * kMiB + 8 * bytes;
    limits.fileSize = 64 * kMiB + 8 * bytes;
    return limits;
}

StoreSignature sniffStoreFile(const QString& path) {
    StoreSignature sig;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sig;
    sig.size = file.size();
    const QByteArray head = file.read(kPageBytes);
    if (hasAt(head, 0, kSqliteMagic, sizeof kSqliteMagic)) { // includes the NUL
        sig.format = StoreFormat::SQLite;
        return sig;
    }
    if (hasAt(head, 0, kCompoundMagic, sizeof kCompoundMagic - 1)) {
        if (isEncryptedPackage(file, head)) {
            sig.format = StoreFormat::JetLocked;
            sig.encrypted = sig.password = true;
            sig.cipher = StoreSignature::Cipher::OfficeContainer;
        } else {
            sig.format = StoreFormat::Unknown;
        }
        return sig;
    }
    const bool jet = hasAt(head, 4, kJetMagic, sizeof kJetMagic);
    const bool ace = hasAt(head, 4, kAceMagic, sizeof kAceMagic);
    if (!jet && !ace) {
        sig.format = StoreFormat::Unknown;
        return sig;
    }
    sig.jetVersion = head.size() > kVersionOffset ? static_cast<unsigned char>(head[kVersionOffset]) : -1;
    const bool knownVersion =
        jet ? (sig.jetVersion == 0 || sig.jetVersion == 1) : (sig.jetVersion >= 2 && sig.jetVersion <= 6);
    const std::int64_t pageSize = sig.jetVersion == 0 ? 2048 : 4096;
    if (!knownVersion || sig.size < kMinPages * pageSize || head.size() < kMaskStart + maskLength(1)) {
        sig.format = StoreFormat::JetDamaged;
        return sig;
    }
    sig.format = jet ? StoreFormat::Jet : StoreFormat::Ace;
    checkLock(head, sig);
    return sig;
}

} // namespace wortava::store
