#include "store/JetFile.h"

#include <QFile>
#include <cstring>

namespace wortava::store {

namespace {

constexpr char kSqliteMagic[] = "SQLite format 3"; // followed by a NUL in the file
constexpr char kJetMagic[] = "Standard Jet DB";
constexpr char kAceMagic[] = "Standard ACE DB";
constexpr int kVersionOffset = 0x14;
// Page 0 is the header, page 1 a usage map, page 2 the catalog: a real file has at least three pages.
constexpr int kMinPages = 3;

bool hasAt(const QByteArray& head, int offset, const char* magic, std::size_t length) {
    return head.size() >= offset + static_cast<int>(length) &&
           std::memcmp(head.constData() + offset, magic, length) == 0;
}

} // namespace

StoreSignature sniffStoreFile(const QString& path) {
    StoreSignature sig;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sig;
    sig.size = file.size();
    const QByteArray head = file.read(64);
    if (hasAt(head, 0, kSqliteMagic, sizeof kSqliteMagic)) { // includes the NUL
        sig.format = StoreFormat::SQLite;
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
    if (!knownVersion || sig.size < kMinPages * pageSize)
        sig.format = StoreFormat::JetDamaged;
    else
        sig.format = jet ? StoreFormat::Jet : StoreFormat::Ace;
    return sig;
}

} // namespace wortava::store
