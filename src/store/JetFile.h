// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QString>
#include <cstdint>

namespace wortava::store {

// What the first bytes of a file say about its format; decided without any database library,
// because the Jet reader happily opens a 0-byte file or one with a foreign signature.
enum class StoreFormat {
    Missing,    // cannot be read at all
    SQLite,     // our own question store
    Jet,        // "Standard Jet DB" (Jet 3 or Jet 4), length plausible
    Ace,        // "Standard ACE DB" (the newer Access format), length plausible
    JetDamaged, // Jet/ACE signature, but unknown version byte or too short to hold a catalog
    JetLocked,  // encrypted or with a database password: Jet 3, Jet 4, ACE, or an encrypted Office
                // package (an OLE compound file holding "EncryptionInfo" and "EncryptedPackage")
    Unknown,    // anything else, also an empty file
};

struct StoreSignature {
    StoreFormat format = StoreFormat::Missing;
    int jetVersion = -1; // byte 0x14: 0 Jet 3, 1 Jet 4, 2.. ACE
    std::int64_t size = 0;
    bool encrypted = false; // JetLocked: the database key is set, the pages are enciphered
    bool password = false;  // JetLocked: a database password is set
    // How an encrypted file says it was enciphered, as far as the header tells.
    enum class Cipher { None, Jet, OfficeAgile, OfficeStandard, OfficeRc4, OfficeOther, OfficeContainer };
    Cipher cipher = Cipher::None;
};

StoreSignature sniffStoreFile(const QString& path);

// Page 0 from 0x18 on is masked with RC4 under a fixed key; applying the mask again removes it.
// `page` holds at least the first 0x98 bytes of the file.
void toggleJetHeaderMask(QByteArray& page, int jetVersion);

// German: the file is encrypted or has a password and must first be saved without one in Access.
QString lockedAccessText(const StoreSignature& sig, const QString& fileName);

// The bytes a file really holds on disk: a sparse file may claim any length, and the converter's
// limits must not grow with a claim. 0 when it cannot be told.
std::int64_t storedBytes(const QString& path);

// The converter's bounds for a source of `sourceBytes` (storedBytes), the same for the tool however it
// is started and for the program that starts it: every real question file converts in well under a
// second, so a few seconds plus one per MiB is ample; memory (address space) and the new file's size
// grow with the source from a floor.
struct ConverterLimits {
    unsigned seconds = 0;
    std::int64_t addressSpace = 0;
    std::int64_t fileSize = 0;
};
ConverterLimits converterLimits(std::int64_t sourceBytes);
inline constexpr unsigned kConverterMaxSeconds = 3600;

// True for the formats the converter is meant to read.
inline bool isAccessFormat(StoreFormat f) {
    return f == StoreFormat::Jet || f == StoreFormat::Ace;
}

} // namespace wortava::store
