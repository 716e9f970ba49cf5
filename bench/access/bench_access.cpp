// SPDX-License-Identifier: EUPL-1.2
// Cost of one password check, which the menu runs on the UI thread after every keystroke in
// the password box; the goal is at most about 20 ms. Baseline: the bare libsodium call with the
// same parameters, which is all the check should cost.
#include "Ratio.h"
#include "platform/access/AccessSettings.h"

#include <sodium.h>

using namespace wortava;

namespace {

void checkWith(benchmark::State& state, const HashParams& params) {
    const AccessSettings access =
        AccessSettings::create(kDefaultAccessName, QByteArrayView("Tafelbuk"), params);
    if (!access.isUnlockable()) {
        state.SkipWithError("cannot hash");
        return;
    }
    const QString typed = QStringLiteral("Tafelbu");
    for (auto _ : state)
        benchmark::DoNotOptimize(access.matchesPassword(typed));
}

void BM_PasswordCheck_Standard(benchmark::State& state) {
    checkWith(state, HashParams::standard());
}

void BM_RawArgon2id_Standard(benchmark::State& state) {
    if (sodium_init() < 0) {
        state.SkipWithError("libsodium cannot start");
        return;
    }
    const HashParams params = HashParams::standard();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    randombytes_buf(salt, sizeof salt);
    unsigned char out[passwordhash::kHashBytes];
    const char typed[] = "Tafelbu";
    for (auto _ : state) {
        const int rc = crypto_pwhash(out, sizeof out, typed, sizeof typed - 1, salt, params.opsLimit,
                                     static_cast<size_t>(params.memLimit), crypto_pwhash_ALG_ARGON2ID13);
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(out);
    }
}

// For comparison when raising the parameters: opslimit × memory in MiB.
void BM_PasswordCheck_Params(benchmark::State& state) {
    checkWith(state, {passwordhash::kArgon2id, static_cast<std::uint64_t>(state.range(0)),
                      static_cast<std::uint64_t>(state.range(1)) * 1024 * 1024});
}

} // namespace

BENCHMARK(BM_PasswordCheck_Standard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawArgon2id_Standard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordCheck_Params)
    ->Unit(benchmark::kMillisecond)
    ->Args({1, 16})
    ->Args({2, 32})
    ->Args({2, 64}) // libsodium's "interactive" preset
    ->Args({3, 16});

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({{"BM_PasswordCheck_Standard", "BM_RawArgon2id_Standard"}});
    benchmark::Shutdown();
    return 0;
}
