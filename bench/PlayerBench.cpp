// SPDX-License-Identifier: GPL-3.0-or-later
// What the player costs: start-up time and memory before its first file, against a bare
// dialog and against making the media backend at once; and the time from put_URL(path) to
// the playing state and to the first sound, cold (a fresh process) and warm.
// Needs a sound server: PULSE_SERVER, or the desktop's own. Run by hand, pinned to one core
// (taskset -c N) for steadier figures.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include "COcx1.h"

namespace {

QString g_tone;

// Each figure is the median of ten runs of one.
void tenRuns(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true)->Unit(
        benchmark::kMillisecond);
}

QList<QByteArray> runProbe(benchmark::State& state, const char* program,
                           const QStringList& arguments, qint64* toFirstLineMs) {
    QProcess probe;
    QElapsedTimer clock;
    clock.start();
    probe.start(QString::fromLocal8Bit(program), arguments);
    if (!probe.waitForReadyRead(10000)) {
        state.SkipWithError("the probe printed nothing");
        return {};
    }
    *toFirstLineMs = clock.elapsed();
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0) {
        state.SkipWithError("the probe failed");
        return {};
    }
    return probe.readAllStandardOutput().split('\n');
}

// A fresh process up to the first painted frame of its dialog.
void startupToFirstPaint(benchmark::State& state, const char* program, const char* mode) {
    for (auto _ : state) {
        qint64 ms = 0;
        const QList<QByteArray> lines = runProbe(state, program, {QString::fromLatin1(mode)}, &ms);
        if (lines.isEmpty()) {
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        state.counters["rss_MiB"] = lines.value(0).toDouble() / 1024.0;
    }
}
// The bare dialog from a program without Qt Multimedia; then the same dialog from the program
// with the player linked in: without it, with it, and with a backend made at once.
BENCHMARK_CAPTURE(startupToFirstPaint, bare_dialog, ZELMORA_DIALOG_STARTUP_PROBE, "bare")
    ->Apply(tenRuns);
BENCHMARK_CAPTURE(startupToFirstPaint, bare_dialog_linked, ZELMORA_PLAYER_STARTUP_PROBE, "bare")
    ->Apply(tenRuns);
BENCHMARK_CAPTURE(startupToFirstPaint, dialog_with_player, ZELMORA_PLAYER_STARTUP_PROBE, "player")
    ->Apply(tenRuns);
BENCHMARK_CAPTURE(startupToFirstPaint, dialog_with_eager_backend, ZELMORA_PLAYER_STARTUP_PROBE,
                  "eager")
    ->Apply(tenRuns);

// The first file of a fresh process: the backend is made by this call.
void firstFileToSound(benchmark::State& state) {
    for (auto _ : state) {
        qint64 ms = 0;
        const QList<QByteArray> lines =
            runProbe(state, ZELMORA_PLAYER_STARTUP_PROBE, {QStringLiteral("play"), g_tone}, &ms);
        const QList<QByteArray> times = lines.value(1).split(' ');
        if (times.size() != 2) {
            state.SkipWithError("the probe did not play");
            return;
        }
        state.SetIterationTime(times[1].toDouble() / 1000.0);
        state.counters["to_playing_state_ms"] = times[0].toDouble();
    }
}
BENCHMARK(firstFileToSound)->Apply(tenRuns);

// A player that has played before, as after the second recording.
void nextFileToSound(benchmark::State& state) {
    COcx1 player;
    player.resize(420, 44);
    player.show();
    player.put_URL(g_tone);
    QTest::qWait(300);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        player.put_URL(QString());
        const double releaseMs = clock.nsecsElapsed() / 1e6;
        clock.restart();
        player.put_URL(g_tone);
        const double toPlayingMs = clock.nsecsElapsed() / 1e6;
        if (!QTest::qWaitFor([&] { return player.media().position > 0; }, 10000)) {
            state.SkipWithError("no sound");
            return;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["release_ms"] = releaseMs;
        state.counters["to_playing_state_ms"] = toPlayingMs;
    }
}
BENCHMARK(nextFileToSound)->Apply(tenRuns);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_tone = dir.filePath(QStringLiteral("tone.mp3"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=5"),
                  QStringLiteral("-ac"), QStringLiteral("2"), g_tone});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0) {
        qFatal("ffmpeg could not make the test tone");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
