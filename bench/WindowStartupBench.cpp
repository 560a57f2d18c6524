// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the main window against a bare dialog with as many widgets, in the same run:
// time from starting the process to the first painted frame, and peak memory by then, each
// the median of ten fresh processes. The bare dialog runs twice: as it is, and loading the
// libraries the window needs (Qt Multimedia, Qt Network, libpulse), which shows what linking
// them costs. The window's information page comes once from the
// maker's address, as in use, and once from a server on 127.0.0.1 that accepts and never
// answers: the same time shows that the page request does not hold up the first paint.
// Needs a sound server (PULSE_SERVER, or the desktop's own). Run by hand:
//   PULSE_SERVER=unix:DIR/native build/normal/bench/window_startup_bench
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>

#include "ZelmoraConfig.h"

namespace {

QString g_silentAddress;

void TenRuns(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

void StartupToFirstPaint(benchmark::State& state, const char* program, QStringList arguments) {
    for (auto _ : state) {
        QProcess probe;
        QElapsedTimer clock;
        clock.start();
        probe.start(QString::fromLocal8Bit(program), arguments);
        if (!probe.waitForReadyRead(20000)) {
            state.SkipWithError("the probe painted nothing");
            return;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!probe.waitForFinished(20000) || probe.exitCode() != 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        state.counters["peak_MiB"] = probe.readAllStandardOutput().trimmed().toDouble() / 1024.0;
    }
}

void BareDialog(benchmark::State& state) {
    StartupToFirstPaint(state, ZELMORA_BARE_DIALOG_PROBE, {});
}
void BareDialogLinked(benchmark::State& state) {
    StartupToFirstPaint(state, ZELMORA_BARE_DIALOG_LINKED_PROBE, {});
}
void MainWindow(benchmark::State& state) {
    StartupToFirstPaint(state, ZELMORA_WINDOW_PROBE, {QStringLiteral(ZELMORA_INFO_URL)});
}
void MainWindowPageNeverAnswers(benchmark::State& state) {
    StartupToFirstPaint(state, ZELMORA_WINDOW_PROBE, {g_silentAddress});
}
BENCHMARK(BareDialog)->Apply(TenRuns);
BENCHMARK(BareDialogLinked)->Apply(TenRuns);
BENCHMARK(MainWindow)->Apply(TenRuns);
BENCHMARK(MainWindowPageNeverAnswers)->Apply(TenRuns);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QCoreApplication application(argc, argv);
    // Connections wait in the listen queue: accepted by the system, never answered.
    QTcpServer silent;
    if (!silent.listen(QHostAddress::LocalHost)) {
        qFatal("cannot listen on 127.0.0.1");
    }
    g_silentAddress =
        QStringLiteral("http://127.0.0.1:%1/info.php?n=zelmora").arg(silent.serverPort());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
