// SPDX-License-Identifier: EUPL-1.2
// Renders every shared sample metafile at its natural size, in process and as a command, and runs
// libwmf's wmf2gd on the same files for comparison. Prints the time ratios at the end, as
// ours/baseline with wmf2gd run once per file as the baseline (goal for the one-call command: 0.3).
#include "platform/pictures/wmf/Render.h"

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "Ratio.h"

namespace {

struct Sample {
    QString path;
    QByteArray bytes;
};

const std::vector<Sample>& samples() {
    static const std::vector<Sample> all = [] {
        std::vector<Sample> out;
        QDirIterator it(QStringLiteral(WORTAVA_SHARED_DIR "/fixtures/wmf"), {QStringLiteral("*.wmf")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                out.push_back({f.fileName(), f.readAll()});
        }
        return out;
    }();
    return all;
}

// Runs one command per sample; false when the program cannot be started.
bool runEach(const QString& program, const std::function<QStringList(const QString&, const QString&)>& args,
             const QString& outDir) {
    int i = 0;
    for (const Sample& s : samples()) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice()); // wmf2gd reports its progress there
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(program, args(s.path, QStringLiteral("%1/%2.png").arg(outDir).arg(i++)));
        if (!p.waitForStarted())
            return false;
        p.waitForFinished(60000);
    }
    return true;
}

void BM_RenderInProcess(benchmark::State& state) {
    if (samples().empty()) {
        state.SkipWithError("shared fixtures absent");
        return;
    }
    for (auto _ : state) {
        for (const Sample& s : samples()) {
            QImage img = wortava::wmf::renderImage(s.bytes, 1.0, Qt::white);
            benchmark::DoNotOptimize(img.constBits());
        }
    }
    state.counters["files"] = double(samples().size());
    state.SetItemsProcessed(state.iterations() * qint64(samples().size()));
}

void BM_Wmf2pngCommand(benchmark::State& state) {
    const QString tool = QStringLiteral(WORTAVA_BIN_DIR "/wortava-wmf2png");
    if (samples().empty() || !QFile::exists(tool)) {
        state.SkipWithError("shared fixtures or wortava-wmf2png absent");
        return;
    }
    QTemporaryDir out;
    for (auto _ : state)
        runEach(
            tool,
            [](const QString& in, const QString& o) {
                return QStringList{in, o};
            },
            out.path());
    state.SetItemsProcessed(state.iterations() * qint64(samples().size()));
}

// All samples in one call, as a script converting a folder would run it.
void BM_Wmf2pngOneCall(benchmark::State& state) {
    const QString tool = QStringLiteral(WORTAVA_BIN_DIR "/wortava-wmf2png");
    if (samples().empty() || !QFile::exists(tool)) {
        state.SkipWithError("shared fixtures or wortava-wmf2png absent");
        return;
    }
    // Some samples share a name; links with the numbers the other commands write keep them apart.
    QTemporaryDir out, in;
    QStringList args{QStringLiteral("-o"), out.path()};
    int i = 0;
    for (const Sample& s : samples()) {
        args << in.filePath(QStringLiteral("%1.wmf").arg(i++));
        QFile::link(s.path, args.back());
    }
    for (auto _ : state) {
        QProcess p;
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(tool, args);
        p.waitForFinished(60000);
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() > 1)
            state.SkipWithError("wortava-wmf2png refused the call");
    }
    state.SetItemsProcessed(state.iterations() * qint64(samples().size()));
}

void BM_Wmf2gdCommand(benchmark::State& state) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("wmf2gd"));
    if (samples().empty() || tool.isEmpty()) {
        state.SkipWithError("shared fixtures or wmf2gd absent");
        return;
    }
    QTemporaryDir out;
    for (auto _ : state)
        runEach(
            tool,
            [](const QString& in, const QString& o) {
                return QStringList{QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-o"), o, in};
            },
            out.path());
    state.SetItemsProcessed(state.iterations() * qint64(samples().size()));
}

BENCHMARK(BM_RenderInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wmf2pngCommand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Wmf2pngOneCall)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Wmf2gdCommand)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchsupport::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({{"BM_RenderInProcess", "BM_Wmf2gdCommand/iterations:3"},
                          {"BM_Wmf2pngCommand/iterations:3", "BM_Wmf2gdCommand/iterations:3"},
                          {"BM_Wmf2pngOneCall/iterations:10", "BM_Wmf2gdCommand/iterations:3"}});
    std::printf("goal for the one call: 0.30\n");
    benchmark::Shutdown();
    return 0;
}
