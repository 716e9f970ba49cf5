// Cost of one password check, which the menu runs on the UI thread after every keystroke in
// the password box; the goal is at most about 20 ms.
#include "shell/access/AccessSettings.h"

#include <benchmark/benchmark.h>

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

// For comparison when raising the parameters: opslimit × memory in MiB.
void BM_PasswordCheck_Params(benchmark::State& state) {
    checkWith(state, {passwordhash::kArgon2id, static_cast<std::uint64_t>(state.range(0)),
                      static_cast<std::uint64_t>(state.range(1)) * 1024 * 1024});
}

} // namespace

BENCHMARK(BM_PasswordCheck_Standard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordCheck_Params)
    ->Unit(benchmark::kMillisecond)
    ->Args({1, 16})
    ->Args({2, 32})
    ->Args({2, 64}) // libsodium's "interactive" preset
    ->Args({3, 16});

BENCHMARK_MAIN();
