// SPDX-License-Identifier: EUPL-1.2
// Cost of one password check, which the menu runs on a worker after every keystroke in the password
// box. Baseline: the bare libsodium call with the same parameters, which is all the check should
// cost. The tight loop keeps the hash's memory hot; typing calls it with pauses between keys, after
// which its memory must be mapped and faulted in again, so that cost is measured too.
#include "Ratio.h"
#include "platform/access/AccessSettings.h"

#include <chrono>
#include <sodium.h>
#include <thread>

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

// As typing calls it: one check per key, a pause of the given milliseconds between keys.
void BM_PasswordCheck_Typing(benchmark::State& state) {
    const AccessSettings access =
        AccessSettings::create(kDefaultAccessName, QByteArrayView("Tafelbuk"), HashParams::standard());
    if (!access.isUnlockable()) {
        state.SkipWithError("cannot hash");
        return;
    }
    const QString typed = QStringLiteral("Tafelbu");
    const auto pause = std::chrono::milliseconds(state.range(0));
    for (auto _ : state) {
        std::this_thread::sleep_for(pause);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(access.matchesPassword(typed));
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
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
BENCHMARK(BM_PasswordCheck_Typing)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30)
    ->Arg(150); // a pupil's pause between keys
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
