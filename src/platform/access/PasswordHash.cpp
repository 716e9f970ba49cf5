// SPDX-License-Identifier: EUPL-1.2
#include "platform/access/PasswordHash.h"

#include <sodium.h>

namespace wortava {

HashParams HashParams::standard() {
    return {passwordhash::kArgon2id, 2, 16ull * 1024 * 1024};
}

bool HashParams::isSound() const {
    return algorithm == passwordhash::kArgon2id && opsLimit >= crypto_pwhash_OPSLIMIT_MIN &&
           opsLimit <= passwordhash::kMaxOpsLimit && memLimit >= crypto_pwhash_MEMLIMIT_MIN &&
           memLimit <= passwordhash::kMaxMemLimit;
}

bool HashParams::fitsCheckBudget() const {
    return isSound() && opsLimit * memLimit <= passwordhash::kMaxCheckWork;
}

namespace passwordhash {

bool initialize() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

int saltBytes() {
    return crypto_pwhash_SALTBYTES;
}

QByteArray randomSalt() {
    QByteArray salt(crypto_pwhash_SALTBYTES, Qt::Uninitialized);
    if (!initialize())
        return {};
    randombytes_buf(salt.data(), static_cast<size_t>(salt.size()));
    return salt;
}

QByteArray derive(QByteArrayView password, QByteArrayView salt, const HashParams& params, int length) {
    if (!initialize() || !params.isSound() || salt.size() != crypto_pwhash_SALTBYTES ||
        length < kMinHashBytes || length > kMaxHashBytes ||
        static_cast<unsigned long long>(password.size()) > crypto_pwhash_PASSWD_MAX)
        return {};
    QByteArray out(length, Qt::Uninitialized);
    const int rc = crypto_pwhash(
        reinterpret_cast<unsigned char*>(out.data()), static_cast<size_t>(out.size()), password.data(),
        static_cast<unsigned long long>(password.size()), reinterpret_cast<const unsigned char*>(salt.data()),
        static_cast<unsigned long long>(params.opsLimit), static_cast<size_t>(params.memLimit),
        crypto_pwhash_ALG_ARGON2ID13);
    if (rc != 0) {
        wipe(out);
        return {};
    }
    return out;
}

bool equal(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size() || a.isEmpty())
        return false;
    return sodium_memcmp(a.data(), b.data(), static_cast<size_t>(a.size())) == 0;
}

void wipe(QByteArray& bytes) {
    if (!bytes.isEmpty() && initialize())
        sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    bytes.clear();
}

} // namespace passwordhash

} // namespace wortava
