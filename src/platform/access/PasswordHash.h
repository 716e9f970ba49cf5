// SPDX-License-Identifier: EUPL-1.2
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace wortava {

// Parameters of the one-way password hash. They are stored beside the hash, so they can be
// raised later without breaking settings written before.
struct HashParams {
    QString algorithm;
    std::uint64_t opsLimit = 0;
    std::uint64_t memLimit = 0; // bytes

    // Argon2id at about 16 ms a check: the check runs on the UI thread after every keystroke.
    static HashParams standard();
    // True for the one algorithm we know and limits that neither fail nor stall the UI.
    bool isSound() const;
    // Sound and no costlier than the standard: passes × memory at most 2 × 16 MiB, so a check after
    // a keystroke stays near the 20 ms goal. What a settings file may ask for.
    bool fitsCheckBudget() const;
};

namespace passwordhash {

inline const QString kArgon2id = QStringLiteral("argon2id13");
constexpr int kHashBytes = 32;
constexpr int kMinHashBytes = 16;
constexpr int kMaxHashBytes = 64;
constexpr std::uint64_t kMaxOpsLimit = 8;
constexpr std::uint64_t kMaxMemLimit = 256ull * 1024 * 1024;
// The work of one check, passes × bytes; Argon2id's time grows with both.
constexpr std::uint64_t kMaxCheckWork = 2ull * 16 * 1024 * 1024;

// False only when libsodium cannot start; every other function here needs it to have succeeded.
bool initialize();

int saltBytes();
QByteArray randomSalt();

// Derives `length` bytes from the password; empty when the parameters are unsound or the
// derivation fails (for example for lack of memory).
QByteArray derive(QByteArrayView password, QByteArrayView salt, const HashParams& params,
                  int length = kHashBytes);

// Constant-time comparison of two equally long byte strings; false for different lengths.
bool equal(QByteArrayView a, QByteArrayView b);

// Overwrites the buffer's bytes in a way the compiler may not drop.
void wipe(QByteArray& bytes);

} // namespace passwordhash

} // namespace wortava
