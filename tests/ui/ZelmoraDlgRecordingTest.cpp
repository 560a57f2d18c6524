// SPDX-License-Identifier: GPL-3.0-or-later
// Recording through the main window: the real capture layer on the private sound server, the
// real recorder and LAME, and ffmpeg to check the file.
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QCollator>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <sstream>
#include <string>

#include "COcx1.h"
#include "ChildProcess.h"
#include "InputSourceList.h"
#include "MainWindowProbe.h"
#include "PlayerBesideCapture.h"
#include "PulseCaptureSystem.h"
#include "PulseServer.h"
#include "RecordedSound.h"
#include "Recorder.h"
#include "WindowScript.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

// Programs run with posix_spawn (the test support's ChildProcess), not QProcess: Qt's
// vfork-like start leaves ThreadSanitizer believing this process is a forked child, which then
// may start no thread, and the recording starts several.

// An output plugged into the private server for one test, pulled out again at its end whatever
// happens, so that later tests find the server as it was.
class PluggedSink {
public:
    PluggedSink(const std::string& name, const std::string& description) {
        m_module = commandOutput(
            "pactl load-module module-null-sink sink_name=" + name +
            " rate=44100 channels=2 sink_properties=device.description=" + description);
        m_module.erase(m_module.find_last_not_of('\n') + 1);
    }
    ~PluggedSink() { unplug(); }
    bool plugged() const { return !m_module.empty(); }
    void unplug() {
        if (plugged()) {
            commandOutput("pactl unload-module " + m_module);
            m_module.clear();
        }
    }

private:
    std::string m_module;
};

// The private server's own output taken out for one test, its monitor with it, and put back at
// the test's end whatever happens: a server with no source at all.
class PulledSink {
public:
    explicit PulledSink(const std::string& name) {
        std::istringstream modules(commandOutput("pactl list short modules"));
        for (std::string line; std::getline(modules, line);) {
            std::istringstream fields(line);
            std::string index, module;
            std::getline(fields, index, '\t');
            std::getline(fields, module, '\t');
            std::getline(fields, m_arguments);
            if (module == "module-null-sink" &&
                m_arguments.find("sink_name=" + name + " ") != std::string::npos) {
                commandOutput("pactl unload-module " + index);
                m_pulled = true;
                return;
            }
        }
    }
    ~PulledSink() {
        if (m_pulled) {
            commandOutput("pactl load-module module-null-sink " + m_arguments);
        }
    }
    bool pulled() const { return m_pulled; }

private:
    std::string m_arguments;
    bool m_pulled = false;
};

// With the source chosen in the window, Record takes a second or more of the tone played into
// `sink`, and the file holds it. The recording ends as the window's end would end it, so that
// nothing is handed to the player (see below). Fails the test, for its caller to return.
void RecordsItsTone(CZelmoraDlg& dialog, Recorder& recorder, const QString& sink, int frequency) {
    const std::unique_ptr<ChildProcess> tone = FeedToneInto(sink, frequency);
    const auto pressed = std::chrono::system_clock::now();
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(sink + ".mp3");
    SetWindowControlText(dialog, "outputPath", path);
    WindowControl<QPushButton>(dialog, "recordStop")->click();
    QVERIFY(dialog.isRecording());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.progress().seconds() >= 1.0, 15000);
    recorder.finish();
    const RecordedSound recorded = ReadRecording(path);
    QVERIFY2(recorded.ok(), qPrintable(QString::fromStdString(recorded.decoded.error)));
    QVERIFY2(recorded.seconds() >= 0.9, qPrintable(QString::number(recorded.seconds())));
    // The source's own tone all through, not a moment of another: where it is missing, what
    // is there instead, and whether the feed ran dry then.
    const TonePresence presence = recorded.tonePresence(frequency);
    std::ostringstream told;
    told << presence << "\n" << FeedDropoutsSince(pressed, sink);
    QVERIFY2(ToneHeldOrFeedRanDry(presence, pressed, sink), told.str().c_str());
    QVERIFY2(qAbs(recorded.frequency() - frequency) < 10,
             qPrintable(QString::number(recorded.frequency())));
}

// Another program's recorder, as far as the test follows it.
struct OtherRecorderLog {
    void follow(Recorder& recorder) {
        QObject::connect(&recorder, &Recorder::started, &recorder, [this] { recording = true; });
        QObject::connect(&recorder, &Recorder::ended, &recorder, [this](const RecordingEnd& end) {
            recording = false;
            if (!end.problems.isEmpty()) {
                messages << end.problems.join("\n\n");
            }
        });
    }
    bool recording = false;
    QStringList messages;
};

QStringList EntriesOf(const QComboBox& list) {
    QStringList entries;
    for (int i = 0; i < list.count(); ++i) {
        entries << list.itemText(i);
    }
    return entries;
}

}  // namespace

class TestZelmoraDlgRecording : public QObject {
    Q_OBJECT

private slots:
    void enterRecordsAndEscAsksBeforeFinishing();
    void pluggedSourceAppearsSortedRecordsAndGoes();
    void sourcePluggedIntoAnEmptyServerIsChosenAndRecorded();
    void inputListComesBackAsSoonAsTheServerDoes();
    void computerSoundItemFollowsTheDefaultOutputAfterTheServerRestarts();
    void refusedRecordPlaysNothing();

private:
    // The information page from a port where nothing listens: it plays no part here.
    const QString m_infoAddress = QStringLiteral("http://127.0.0.1:1/info.php?n=zelmora");
};

// Enter records; Esc while recording asks first. No: the recording goes on, and what came
// while the question was open is in the take. Yes: the take is finished, complete, and the
// window ends. Nothing is handed to the player: a player that has played shares libpulse's
// recycled allocations with the capture layer, and its exit-time leaks would then be charged
// to the capture layer's calls under LeakSanitizer.
void TestZelmoraDlgRecording::enterRecordsAndEscAsksBeforeFinishing() {
    const std::unique_ptr<ChildProcess> tone = FeedTone();
    PulseCaptureSystem sound;
    CZelmoraDlg dialog(sound, m_infoAddress);
    dialog.OnInitDialog();
    Recorder recorder(sound);
    ConnectMainWindow(dialog, recorder);
    SetWindowControlText(dialog, "inputSource", QStringLiteral("Monitor of Zelmora-Null"));
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("Recording.mp3");
    SetWindowControlText(dialog, "outputPath", path);

    // Each question stays open for a second of sound, as far as the recorder has counted it.
    QStringList asked;
    QString captionWhileRecording;
    bool recordingAfterNo = false, modal = false;
    double secondsAtQuestion = 0;
    double secondsAtYes = 0;
    QElapsedTimer wall;
    double wallAtYes = 0;
    const auto askedAndHeard = [&] {
        if (OpenBox() == nullptr) {
            return false;
        }
        if (secondsAtQuestion == 0) {
            secondsAtQuestion = recorder.progress().seconds();
            asked << OpenBox()->text();
        }
        return recorder.progress().seconds() >= secondsAtQuestion + 1.0;
    };
    const auto escape = [&] { QTest::keyClick(&dialog, Qt::Key_Escape); };
    Script script;
    script
        .when([&] { return dialog.isActiveWindow() && dialog.focusWidget() != nullptr; },
              [&] {
                  modal = RunsModally(dialog);
                  wall.start();
                  QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
                  captionWhileRecording = WindowControlText(dialog, "recordStop");
              })
        .when([&] { return QFileInfo(path).size() > 0; }, escape)
        .when(askedAndHeard,
              [&] {
                  secondsAtQuestion = 0;
                  OpenBox()->button(QMessageBox::No)->click();
              })
        .when([&] { return OpenBox() == nullptr; },
              [&] {
                  recordingAfterNo = dialog.isRecording() && recorder.isRecording();
                  escape();
              })
        .when(askedAndHeard, [&] {
            secondsAtYes = recorder.progress().seconds();
            wallAtYes = wall.elapsed() / 1000.0;
            OpenBox()->button(QMessageBox::Yes)->click();
        });
    script.start();
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(script.done(), size_t(5));
    QVERIFY(modal);
    QCOMPARE(captionWhileRecording, QStringLiteral("Stop"));
    QCOMPARE(asked, QStringList(2, QStringLiteral("A recording is running. Stop it and quit?")));
    QVERIFY(recordingAfterNo);
    QVERIFY(!recorder.isRecording());

    const FfmpegVerdict check = CheckWithFfmpeg(path);
    QVERIFY2(check.errors.isEmpty(), qPrintable(check.errors));
    const QString figures = QString("%1 s in the file, %2 s counted and %3 s gone at Yes")
                                .arg(check.seconds)
                                .arg(secondsAtYes)
                                .arg(wallAtYes);
    QVERIFY2(secondsAtYes > 2.5, qPrintable(figures));
    QVERIFY2(check.seconds >= secondsAtYes - 0.05, qPrintable(figures));
    QVERIFY2(check.seconds > wallAtYes - 1.0 && check.seconds < wallAtYes + 1.0,
             qPrintable(figures));
}

// A source plugged in while the window is open is sorted into the list and can be recorded
// from; pulled out, it leaves the list; the user's choice stays with its source throughout.
void TestZelmoraDlgRecording::pluggedSourceAppearsSortedRecordsAndGoes() {
    PulseCaptureSystem sound;
    CZelmoraDlg dialog(sound, m_infoAddress);
    dialog.OnInitDialog();
    Recorder recorder(sound);
    ConnectMainWindow(dialog, recorder);
    auto* sources = WindowControl<QComboBox>(dialog, "inputSource");
    const QString monitor = QStringLiteral("Monitor of Zelmora-Null");
    const QString plugged = QStringLiteral("Monitor of Zelmora-Added");
    SetWindowControlText(dialog, "inputSource", monitor);
    QCOMPARE(WindowControlText(dialog, "inputSource"), monitor);

    PluggedSink sink("zelmora_added", "Zelmora-Added");
    QVERIFY(sink.plugged());
    QTRY_VERIFY_WITH_TIMEOUT(sources->findText(plugged) >= 0, 10000);
    QStringList sorted = EntriesOf(*sources);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(sorted.begin(), sorted.end(), collator);
    QCOMPARE(EntriesOf(*sources), sorted);
    QVERIFY(sources->findText(plugged) < sources->findText(monitor));
    QCOMPARE(WindowControlText(dialog, "inputSource"), monitor);  // moved down, still chosen

    SetWindowControlText(dialog, "inputSource", plugged);
    RecordsItsTone(dialog, recorder, QStringLiteral("zelmora_added"), 660);
    if (QTest::currentTestFailed()) {
        return;
    }

    SetWindowControlText(dialog, "inputSource", monitor);
    sink.unplug();
    QTRY_VERIFY_WITH_TIMEOUT(sources->findText(plugged) < 0, 10000);
    QCOMPARE(WindowControlText(dialog, "inputSource"), monitor);
}

// A server with no source at all: the window says so at its start and stays usable; a source
// plugged in later is listed, chosen and recorded from.
void TestZelmoraDlgRecording::sourcePluggedIntoAnEmptyServerIsChosenAndRecorded() {
    const PulledSink pulled("zelmora_null");
    QVERIFY(pulled.pulled());
    PulseCaptureSystem sound;
    QTRY_VERIFY_WITH_TIMEOUT(sound.sources().empty(), 10000);
    CZelmoraDlg dialog(sound, m_infoAddress);
    // The message is answered once it is open, however long the start takes.
    QStringList told;
    {
        const BoxAnswers answers;
        dialog.OnInitDialog();
        told = answers.told();
    }
    QCOMPARE(told, QStringList({QStringLiteral("No Input Device Available")}));
    QCOMPARE(WindowControlText(dialog, "inputSource"), QString());
    Recorder recorder(sound);
    ConnectMainWindow(dialog, recorder);

    PluggedSink sink("zelmora_late", "Zelmora-Late");
    QVERIFY(sink.plugged());
    QTRY_COMPARE_WITH_TIMEOUT(WindowControlText(dialog, "inputSource"),
                              QStringLiteral("Monitor of Zelmora-Late"), 10000);
    QVERIFY(WindowControl(dialog, "inputSource")->isEnabled());
    RecordsItsTone(dialog, recorder, QStringLiteral("zelmora_late"), 550);
}

// The server stops for longer than the first retry and comes back: the list is back as soon as
// the server's socket is, well before the doubled wait would have asked again.
void TestZelmoraDlgRecording::inputListComesBackAsSoonAsTheServerDoes() {
    const PulseServerRestart restart;  // whatever happens here, later tests find a server
    PulseCaptureSystem sound;
    CZelmoraDlg dialog(sound, m_infoAddress);
    dialog.OnInitDialog();
    const QString monitor = QStringLiteral("Monitor of Zelmora-Null");
    QTRY_COMPARE_WITH_TIMEOUT(WindowControlText(dialog, "inputSource"), monitor, 10000);

    const QString script =
        QFileInfo(qEnvironmentVariable("ZELMORA_FEED_TONE")).dir().filePath("private-server.sh");
    QCOMPARE(ChildProcess({script.toStdString(), "stop", PulseDir().toStdString()}).wait(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(WindowControlText(dialog, "inputSource"), QString(), 10000);
    // The outage itself: past the first attempt to watch again, which finds no server.
    QTest::qWait(InputSourceList::kRetryMilliseconds * 3 / 2);
    QVERIFY(StartPulseServer());
    QElapsedTimer answering;
    answering.start();
    QTRY_COMPARE_WITH_TIMEOUT(WindowControlText(dialog, "inputSource"), monitor,
                              InputSourceList::kRetryMilliseconds);
    qInfo("the list was back %lld ms after the server answered", answering.elapsed());
}

// The server restarts: the window follows the default output again, so that the computer's-
// sound item is disabled again on the default output's monitor, which it would record twice.
void TestZelmoraDlgRecording::computerSoundItemFollowsTheDefaultOutputAfterTheServerRestarts() {
    const PulseServerRestart restart;  // whatever happens here, later tests find a server
    PulseCaptureSystem sound;
    CZelmoraDlg dialog(sound, m_infoAddress);
    dialog.OnInitDialog();
    const QString monitor = QStringLiteral("Monitor of Zelmora-Null");  // the default output's
    QTRY_COMPARE_WITH_TIMEOUT(WindowControlText(dialog, "inputSource"), monitor, 10000);
    const QAction* item = dialog.computerSoundItem();
    QTRY_VERIFY_WITH_TIMEOUT(!item->isEnabled(), 10000);

    const QString script =
        QFileInfo(qEnvironmentVariable("ZELMORA_FEED_TONE")).dir().filePath("private-server.sh");
    QCOMPARE(ChildProcess({script.toStdString(), "stop", PulseDir().toStdString()}).wait(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(item->isEnabled(), 10000);  // no input, no output: nothing twice
    QVERIFY(StartPulseServer());
    QTRY_COMPARE_WITH_TIMEOUT(WindowControlText(dialog, "inputSource"), monitor, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!item->isEnabled(), 10000);
}

// Another recorder records the output's monitor into a file; a Record through the window on that
// file is refused, as another program's lock refuses it. The window's player is handed nothing,
// so nothing plays into the output, and the other recorder's take holds only its own sound: the
// tone stops before the refused Record, and the take is silent from then on, for a second and
// a half, long enough for any playback to have come through.
void TestZelmoraDlgRecording::refusedRecordPlaysNothing() {
    std::unique_ptr<ChildProcess> tone = FeedTone();
    PulseCaptureSystem sound;
    CZelmoraDlg dialog(sound, m_infoAddress);
    dialog.OnInitDialog();
    Recorder recorder(sound);
    ConnectMainWindow(dialog, recorder);
    const auto* player = WindowControl<COcx1>(dialog, "player");
    const std::vector<CaptureSource> sources = sound.sources();
    const auto found = std::find_if(sources.begin(), sources.end(), [](const CaptureSource& s) {
        return s.description == "Monitor of Zelmora-Null";
    });
    QVERIFY(found != sources.end());
    const std::string monitor = found->name;
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("Recording.mp3");

    OtherRecorderLog otherWindow;
    Recorder other(sound);
    otherWindow.follow(other);
    other.start({64, path, monitor, OutputClaim::NewFile});
    QTRY_VERIFY_WITH_TIMEOUT(other.progress().seconds() >= 1.0, 15000);
    tone.reset();
    // As with a file chosen with Browse and agreed there to be replaced.
    const BoxAnswers answers;
    recorder.start({64, path, monitor, OutputClaim::Replace});
    // The window tells the refusal once the take has ended: both are waited for.
    QTRY_VERIFY_WITH_TIMEOUT(
        !answers.told().isEmpty() && !recorder.isRecording() && !dialog.isRecording(), 15000);
    const QStringList& told = answers.told();
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(path + " is being recorded by another program"), qPrintable(told[0]));
    QCOMPARE(player->settings().URL, QString());
    const double refusedAt = other.progress().seconds();
    QTRY_VERIFY_WITH_TIMEOUT(other.progress().seconds() >= refusedAt + 1.5, 15000);
    other.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!other.isRecording(), 15000);
    QVERIFY2(otherWindow.messages.isEmpty(), qPrintable(otherWindow.messages.join('|')));

    // In 20 ms blocks: loud, then quiet to the end.
    const RecordedSound take = ReadRecording(path);
    QVERIFY(take.ok());
    const std::vector<int16_t>& samples = take.decoded.samples;
    const size_t block = static_cast<size_t>(take.decoded.sampleRate / 50) * take.decoded.channels;
    std::vector<int> peaks;
    for (size_t at = 0; at + block <= samples.size(); at += block) {
        int peak = 0;
        for (size_t i = at; i < at + block; ++i) {
            peak = std::max(peak, std::abs(int(samples[i])));
        }
        peaks.push_back(peak);
    }
    constexpr int kQuiet =
        100;  // of 32767; the tone peaks near 4000, a copy of it at -17 dB near 550
    const auto loud = std::find_if(peaks.begin(), peaks.end(), [](int p) { return p >= kQuiet; });
    QVERIFY(loud != peaks.end());
    const auto quiet = std::find_if(loud, peaks.end(), [](int p) { return p < kQuiet; });
    const auto later = std::find_if(quiet, peaks.end(), [](int p) { return p >= kQuiet; });
    const double quietSeconds = (peaks.end() - quiet) / 50.0;
    qInfo("the other take: %.3f s, quiet for its last %.3f s", take.seconds(), quietSeconds);
    QVERIFY2(later == peaks.end(),
             qPrintable(QString("sound again at %1 s").arg((later - peaks.begin()) / 50.0)));
    QVERIFY2(quietSeconds >= 1.4, qPrintable(QString::number(quietSeconds)));
}

QTEST_MAIN(TestZelmoraDlgRecording)
#include "ZelmoraDlgRecordingTest.moc"
