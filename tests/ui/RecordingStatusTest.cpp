// SPDX-License-Identifier: GPL-3.0-or-later
// The recording's status in the player's place, on real widgets, fed by the real recorder and
// LAME from the stand-in capture system on a controlled clock: what it shows follows the sound
// captured, never the wall clock.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "COcx1.h"
#include "ClockedCaptureSystem.h"
#include "EventLoopWait.h"
#include "LevelMeter.h"
#include "MainWindowProbe.h"
#include "PlayerBesideCapture.h"
#include "RecordedSound.h"
#include "Recorder.h"
#include "RecordingStatus.h"
#include "ScreenReaderAlert.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

// Tests drive a main window through its own entry points, then compare what the status widget, its
// meters and the accessibility interface report. Sound is pushed by advancing the capture object
// by a number of frames, and the event loop runs until the expected state appears, so checks come
// after a wait and not after a sleep. One window, recorder and capture object are shared by the
// helpers and rebuilt around each test. Tests that need the window's modal loop collect their
// findings inside it and judge them once it has returned. Frame counts are multiples of this rate,
// so kRate * 4 is four seconds of sound.
constexpr uint64_t kRate = 44100;

// A widget without an accessible interface gives an empty string, so a comparison with expected
// text fails instead of crashing.
QString AccessibleText(QWidget* widget, QAccessible::Text kind) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(kind) : QString();
}

// Finds a label by its accessible name, since its text changes while recording. A hidden label and
// a missing one both give an empty string, so callers that want to prove a label is shown must
// compare with its text. The test is isHidden(), which stays false for a label that merely sits in
// a window not yet shown.
QString LabelShown(RecordingStatus* status, const QString& name) {
    for (QLabel* label : status->findChildren<QLabel*>()) {
        if (label->accessibleName() == name) {
            return label->isHidden() ? QString() : label->text();
        }
    }
    return {};
}

QString ElapsedShown(RecordingStatus* status) {
    return LabelShown(status, "Elapsed time");
}

QString PausedShown(RecordingStatus* status) {
    return LabelShown(status, "Paused");
}

}  // namespace

// Qt Test calls init() and cleanup() around each test function, and around each row of a
// data-driven one, so no take, file or window state carries over between them.
class TestRecordingStatus : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void figuresAreFormattedForPeople_data();
    void figuresAreFormattedForPeople();
    void showsTimeSizeAndLevelInThePlayersPlace();
    void warnsOfSilenceUntilSoundArrivesAndMarksClipping();
    void pauseAndResumeThroughTheButtonTheMenuAndTheKey();
    void tenMinutesPausedOnTheStandInsClock();
    void withTheComputersSoundEachSideHasItsMeterAndWarning();
    void screenReadersAreAlertedAtStartSilenceAndStop();

private:
    // Presses the record/stop command and runs events until the capture object reports capturing.
    // The command is a toggle, so call this when no take is running; otherwise it would stop the
    // take. The result is that of the wait, and callers must check it before advancing the clock.
    bool record();
    // The window and recorder again, their takes handed to no player: the media library's
    // threads are no part of what a test of the status looks at.
    void withoutPlayer();
    // The description a screen reader would get, looked up afresh on each call because
    // withoutPlayer() replaces the window.
    QString description() {
        return AccessibleText(m_dialog->findChild<RecordingStatus*>(), QAccessible::Description);
    }

    // A loopback host, so whatever the window asks of this address stays on the machine running
    // the test. Both places that build the window pass it.
    const QString m_infoAddress = QStringLiteral("http://127.0.0.1:1/info.php?n=zelmora");
    // Declared in order of dependence: window and recorder are both built on *m_capture, and the
    // recording is written into the folder. Members are destroyed in reverse order, which matches
    // cleanup().
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ClockedCaptureSystem> m_capture;
    std::unique_ptr<CZelmoraDlg> m_dialog;
    std::unique_ptr<Recorder> m_recorder;
};

// The output path is set after OnInitDialog() and before the recorder is connected, so a take
// started by any test lands in the temporary folder, which is removed with its object.
void TestRecordingStatus::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    m_capture = std::make_unique<ClockedCaptureSystem>();
    m_dialog = std::make_unique<CZelmoraDlg>(*m_capture, m_infoAddress);
    m_dialog->OnInitDialog();
    SetWindowControlText(*m_dialog, "outputPath", m_folder->filePath("Recording.mp3"));
    m_recorder = std::make_unique<Recorder>(*m_capture);
    ConnectMainWindow(*m_dialog, *m_recorder);
}

// Users go before what they use: recorder, window, capture, then the folder. Dropping the capture
// first would leave the other two with a dangling reference while they shut down.
void TestRecordingStatus::cleanup() {
    m_recorder.reset();  // a recording still running is finished
    m_dialog.reset();
    m_capture.reset();
    m_folder.reset();
}

void TestRecordingStatus::withoutPlayer() {
    // The recorder goes first because it is connected to the window about to be replaced. The
    // assignment below builds the new window before it destroys the old one, so both exist for a
    // moment.
    m_recorder.reset();
    m_dialog = std::make_unique<CZelmoraDlg>(*m_capture, m_infoAddress);
    m_dialog->OnInitDialog();
    SetWindowControlText(*m_dialog, "outputPath", m_folder->filePath("Recording.mp3"));
    m_recorder = std::make_unique<Recorder>(*m_capture);
    // The two empty callables stand where the player would be told of a take. Tests that call
    // withoutPlayer() therefore must not expect the player to show anything.
    ConnectMainWindow(*m_dialog, *m_recorder, TakePlayer{[](const QString&) {}, [] {}});
}

bool TestRecordingStatus::record() {
    m_dialog->OnRecordStop();
    return RunEventsUntil([this] { return m_capture->capturing(); });
}

// The formatting functions run while the table is built, so each row holds the finished text and
// the test function only compares two strings.
void TestRecordingStatus::figuresAreFormattedForPeople_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << FormatElapsed(0) << "0:00";
    // Fractions are cut, not rounded: 83.9 s is 1 min 23.9 s and shows as 1:23.
    QTest::newRow("a minute") << FormatElapsed(83.9) << "1:23";
    QTest::newRow("past an hour") << FormatElapsed(3723) << "1:02:03";
    // Sizes count in thousands, not 1024s: 245,300 bytes give 245 kB, where division by 1024 would
    // give about 239.
    QTest::newRow("small") << FormatSize(245'300) << "245 kB";
    QTest::newRow("large") << FormatSize(1'340'000) << "1.3 MB";
    // A negative time stands for an unknown one and gives an empty text.
    QTest::newRow("unknown") << FormatTimeLeft(-1) << "";
    QTest::newRow("seconds") << FormatTimeLeft(45.7) << "45 s left";
    QTest::newRow("minutes") << FormatTimeLeft(12 * 60 + 30) << "12 min left";
    // Units below the last one shown are dropped: 5 h 12 min 59 s stays at 12 min, as 12 min 30 s
    // does in the row above.
    QTest::newRow("hours") << FormatTimeLeft(5 * 3600 + 12 * 60 + 59) << "5 h 12 min left";
    // The last second before the cap. From 100 hours the exact figure would give way to the "more
    // than" text, as the next row shows with 2284 hours.
    QTest::newRow("99 hours") << FormatTimeLeft(99 * 3600 + 59 * 60 + 59) << "99 h 59 min left";
    QTest::newRow("more") << FormatTimeLeft(2284 * 3600 + 8 * 60) << "more than 99 h left";
}

void TestRecordingStatus::figuresAreFormattedForPeople() {
    QFETCH(QString, shown);
    QFETCH(QString, expected);
    QCOMPARE(shown, expected);
}

void TestRecordingStatus::showsTimeSizeAndLevelInThePlayersPlace() {
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    auto* player = WindowControl<COcx1>(*m_dialog, "player");
    RecordingStatus* status = m_dialog->findChild<RecordingStatus*>();
    QVERIFY(status->isHidden());
    QVERIFY(record());
    // Layout changes are normally applied by a later event. Activating the layout makes the
    // meter's position current before it is noted for the comparison further down.
    status->layout()->activate();
    const int meterLeft = status->meter()->x();
    QVERIFY(player->isHidden());
    QVERIFY(!status->isHidden());
    QCOMPARE(status->geometry(), player->geometry());
    QVERIFY(status->meter()->isRunning());

    // A second and a half of the tone (peak 12000 of 32768, -8.7 dBFS); the clock then stands.
    m_capture->advance(kRate * 3 / 2);
    QVERIFY2(RunEventsUntil([&] {
                 return description().startsWith("Recording, 0:01, ") &&
                        ElapsedShown(status) == "0:01";
             }),
             qPrintable(description()));
    QVERIFY2(description().contains(" kB, ") && description().endsWith("left, sound arriving"),
             qPrintable(description()));
    QCOMPARE(AccessibleText(status, QAccessible::Name), QStringLiteral("Recording status"));
    // The texts have grown; the meter has not moved.
    status->layout()->activate();
    QCOMPARE(status->meter()->x(), meterLeft);

    LevelMeter* meter = status->meter();
    const double toneDb = 20 * std::log10(12000.0 / 32768);
    // Waits for the meter to leave its floor. The checks below set an upper bound only, about -8.6
    // dB with the tolerance, so they hold wherever between floor and tone the meter stands.
    QVERIFY(RunEventsUntil([&] { return meter->levelDb(0) > LevelMeter::kFloorDb; }));
    for (int channel : {0, 1}) {
        QVERIFY(meter->levelDb(channel) <= toneDb + 0.1);
        QVERIFY(!meter->clipped(channel));
    }
    QCOMPARE(AccessibleText(meter, QAccessible::Name), QStringLiteral("Input level"));
    QVERIFY2(AccessibleText(meter, QAccessible::Description).contains(" dBFS"),
             qPrintable(AccessibleText(meter, QAccessible::Description)));

    // The window's end finishes the recording: the player is back, the status gone.
    m_recorder->finish();
    QVERIFY(!m_dialog->isRecording());
    QVERIFY(!player->isHidden());
    QVERIFY(status->isHidden());
    QVERIFY(!meter->isRunning());
}

void TestRecordingStatus::warnsOfSilenceUntilSoundArrivesAndMarksClipping() {
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    RecordingStatus* status = m_dialog->findChild<RecordingStatus*>();
    // Frames still arrive at amplitude 0, so the elapsed time runs on while the input counts as
    // silent.
    m_capture->setAmplitude(0);
    QVERIFY(record());
    m_capture->advance(kRate * 4);
    // Waiting for 0:04 proves that the four silent seconds have reached the status. Without it,
    // the check that no warning is shown would pass simply because nothing had been processed yet.
    QVERIFY(RunEventsUntil([&] { return description().startsWith("Recording, 0:04"); }));
    QVERIFY(!status->silenceWarningShown());
    // The fifth silent second brings the warning: none after 4 s, shown after 5 s.
    m_capture->advance(kRate);
    QVERIFY(RunEventsUntil([&] { return status->silenceWarningShown(); }));
    QVERIFY2(description().endsWith("no sound reaching the input"), qPrintable(description()));
    QVERIFY(status->meter()->isHidden());
    bool warned = false;
    // Label sizes must be up to date before the wrapped height is compared with the height the
    // label was given.
    status->layout()->activate();
    for (QLabel* label : status->findChildren<QLabel*>()) {
        if (!label->isHidden() && label->text() ==
                                      "No sound is reaching the input\nCheck that the right "
                                      "input is chosen and not muted.") {
            warned = true;
            // Whole, beside the figures: wrapped, not cut off.
            QVERIFY(label->heightForWidth(label->width()) <= label->height());
        }
    }
    QVERIFY(warned);

    // Sound clears it at once; a tone louder than full scale clips.
    m_capture->setAmplitude(40000);
    m_capture->advance(kRate / 10);
    QVERIFY(RunEventsUntil([&] { return !status->silenceWarningShown(); }));
    QVERIFY(!status->meter()->isHidden());
    QVERIFY(RunEventsUntil([&] {
        return status->meter()->clipped(0) && status->meter()->clipped(1) &&
               status->meter()->levelDb(0) > -0.1;
    }));
    QVERIFY(AccessibleText(status->meter(), QAccessible::Description).contains("clipped"));
}

// Pause/Resume through the status's button, the window-menu item and its key, in the window as
// the program runs it: each follows the state, the item off unless a take runs; Stop stays one
// press away and ends a paused take as it ends a running one. The window and its other
// controls stay as they are.
void TestRecordingStatus::pauseAndResumeThroughTheButtonTheMenuAndTheKey() {
    withoutPlayer();
    QAction* item = m_dialog->pauseResumeItem();
    RecordingStatus* status = m_dialog->findChild<RecordingStatus*>();
    auto* button = status->findChild<QPushButton*>("pauseResume");
    auto* recordStop = WindowControl<QPushButton>(*m_dialog, "recordStop");
    QVERIFY(button != nullptr);
    QCOMPARE(item->text(), QStringLiteral("&Pause Recording"));
    QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QVERIFY(item->isShortcutVisibleInContextMenu());

    // Findings are kept here and checked after exec() returns. A failing QVERIFY inside the lambda
    // would leave only the lambda, and the window's loop would run on without reaching quit(). The
    // defaults are values the checks reject, so a step that was not reached shows as a failure.
    struct Seen {
        bool idleOff = false, runningOn = false, modal = false;
        QString afterItem, afterKey, afterButton, caption, itemText, buttonText, paused;
        bool controlsAsRunning = false, sizeKept = false, meterStopped = false, endedOff = false;
        double frozenAt = -1, stillAt = -1;
    } seen;
    const auto state = [this] {
        switch (m_recorder->state()) {
            case Recorder::State::Paused:
                return QStringLiteral("paused");
            case Recorder::State::Recording:
                return QStringLiteral("recording");
            default:
                return QStringLiteral("other");
        }
    };
    // The enabled state of the window's other controls in a fixed order, so that two lists taken
    // at different moments can be compared directly.
    const auto enabledControls = [this] {
        QList<bool> enabled;
        for (int id : {int(IDC_BROWSE), int(IDC_HOME_PAGE), int(IDC_HELP_BUTTON),
                       int(IDC_INPUT_SOURCE), int(IDC_BITRATE), int(IDOK)}) {
            enabled << TemplateControl(*m_dialog, id)->isEnabled();
        }
        return enabled;
    };
    // Queued now, run once exec() has started the event loop. The window has not been shown
    // before, so exec() is what shows it and makes it modal.
    QTimer::singleShot(0, m_dialog.get(), [&] {
        seen.idleOff = !item->isEnabled();
        // The key needs the window active: waited for, not raced.
        if (!RunEventsUntil([&] { return m_dialog->isActiveWindow(); }) || !record()) {
            m_dialog->quit();
            return;
        }
        seen.modal = QGuiApplication::modalWindow() == m_dialog->windowHandle();
        m_capture->advance(kRate);
        RunEventsUntil([&] { return m_recorder->state() == Recorder::State::Recording; });
        seen.runningOn = item->isEnabled() && button->isEnabled();
        const QList<bool> running = enabledControls();
        const QSize size = m_dialog->size();

        // Each of the three ways is used once, in turn: the menu item pauses, the key resumes, the
        // button pauses again. Results of the waits are not checked here; one that ran out shows
        // up in the state noted after it.
        item->trigger();
        RunEventsUntil([&] { return m_capture->paused(); });
        seen.afterItem = state();
        seen.caption = ControlText(recordStop);
        seen.itemText = item->text();
        seen.buttonText = button->text();
        seen.paused = PausedShown(status);
        seen.meterStopped = !status->meter()->isRunning() && status->meter()->isHidden();
        seen.controlsAsRunning = enabledControls() == running;
        // The stand-in's clock moves on; no sound reaches the take meanwhile.
        m_capture->advance(kRate * 5);
        seen.frozenAt = m_recorder->progress().seconds();

        QTest::keyClick(m_dialog.get(), Qt::Key_P, Qt::ControlModifier);
        RunEventsUntil([&] { return !m_capture->paused(); });
        seen.afterKey = state();
        button->click();
        RunEventsUntil([&] { return m_capture->paused(); });
        seen.afterButton = state();
        seen.sizeKept = m_dialog->size() == size;

        // Pressed while the take is paused, so this covers ending a take without resuming it
        // first. Both window and recorder must have finished before the item's state is read.
        recordStop->click();
        RunEventsUntil([&] { return !m_dialog->isRecording() && !m_recorder->isRecording(); });
        seen.endedOff = !item->isEnabled() && item->text() == "&Pause Recording";
        m_dialog->quit();
    });
    m_dialog->exec();

    QVERIFY(seen.idleOff);
    QVERIFY(seen.modal);
    QVERIFY(seen.runningOn);
    QCOMPARE(seen.afterItem, QStringLiteral("paused"));
    QCOMPARE(seen.caption, QStringLiteral("Stop"));
    QCOMPARE(seen.itemText, QStringLiteral("&Resume Recording"));
    QCOMPARE(seen.buttonText, QStringLiteral("Resume"));
    QCOMPARE(seen.paused, QStringLiteral("Paused 0:00"));
    QVERIFY(seen.meterStopped);
    QVERIFY(seen.controlsAsRunning);
    QCOMPARE(seen.frozenAt, 1.0);
    QCOMPARE(seen.afterKey, QStringLiteral("recording"));
    QCOMPARE(seen.afterButton, QStringLiteral("paused"));
    QVERIFY(seen.sizeKept);
    QVERIFY(seen.endedOff);
    // The take is the second recorded, complete.
    QCOMPARE(m_recorder->progress().seconds(), 1.0);
    QVERIFY(QFileInfo(m_folder->filePath("Recording.mp3")).size() > 0);
}

// Ten minutes paused on the stand-in's clock: the paused time runs, the take's stands, and a
// line reminds the user; nothing is told lost.
void TestRecordingStatus::tenMinutesPausedOnTheStandInsClock() {
    withoutPlayer();
    RecordingStatus* status = m_dialog->findChild<RecordingStatus*>();
    QString beforeTen, atTen, elapsed, describedAtTen, afterResume;
    bool lineGoneOnResume = false;
    // Starts at -1 so that the later comparison with 0.0 also proves the ended signal arrived. The
    // empty list of problems alone could not tell that.
    double lost = -1;
    QStringList told;
    // Connected after withoutPlayer(), which replaces the recorder; a connection made earlier
    // would belong to the one destroyed.
    QObject::connect(m_recorder.get(), &Recorder::ended, m_dialog.get(),
                     [&](const RecordingEnd& end) {
                         told = end.problems;
                         lost = LostSecondsTold(end.problems);
                     });
    QTimer::singleShot(0, m_dialog.get(), [&] {
        if (!record()) {
            m_dialog->quit();
            return;
        }
        m_capture->advance(kRate * 3 / 2);
        RunEventsUntil([&] { return ElapsedShown(status) == "0:01"; });
        m_dialog->OnPauseResume();
        RunEventsUntil([&] { return m_capture->paused(); });
        // 599 seconds, one short of the limit, to show that the reminder is not early. The next
        // advance of one second reaches 10:00.
        m_capture->advance(kRate * (10 * 60 - 1));
        RunEventsUntil([&] { return PausedShown(status) == "Paused 9:59"; });
        // If the reminder were already up, the added words would make the comparison with "Paused
        // 9:59" fail.
        beforeTen = PausedShown(status) + (status->stillPausedShown() ? " and still" : "");
        m_capture->advance(kRate);
        RunEventsUntil([&] { return status->stillPausedShown(); });
        // The reminder label is looked up by its own sentence, and a hidden label gives nothing,
        // so the two-line result proves that it is both present and shown.
        atTen = PausedShown(status) + "\n" +
                LabelShown(status, "Still paused: press Resume to go on recording.");
        describedAtTen = description();
        elapsed = ElapsedShown(status);
        m_dialog->OnPauseResume();
        RunEventsUntil([&] { return !m_capture->paused(); });
        lineGoneOnResume = PausedShown(status).isEmpty() && !status->stillPausedShown() &&
                           status->meter()->isRunning();
        // The take had 1.5 s before the pause, and one more second makes 2.5 s, shown as 0:02. Had
        // paused time been counted, it would read over ten minutes.
        m_capture->advance(kRate);
        RunEventsUntil([&] { return ElapsedShown(status) == "0:02"; });
        afterResume = ElapsedShown(status);
        m_dialog->OnRecordStop();
        RunEventsUntil([&] { return !m_dialog->isRecording() && !m_recorder->isRecording(); });
        m_dialog->quit();
    });
    m_dialog->exec();

    QCOMPARE(beforeTen, QStringLiteral("Paused 9:59"));
    QCOMPARE(atTen, QStringLiteral("Paused 10:00\nStill paused: press Resume to go on recording."));
    QVERIFY2(describedAtTen.startsWith("Paused, 0:01, ") &&
                 describedAtTen.endsWith(
                     "paused for 10:00. Still paused: press Resume to go on recording."),
             qPrintable(describedAtTen));
    QCOMPARE(elapsed, QStringLiteral("0:01"));
    QVERIFY(lineGoneOnResume);
    QCOMPARE(afterResume, QStringLiteral("0:02"));
    QVERIFY2(told.isEmpty(), qPrintable(told.join('|')));
    QCOMPARE(lost, 0.0);
    QCOMPARE(m_capture->framesLost(), uint64_t(0));
    const RecordedSound mp3 = ReadRecording(m_folder->filePath("Recording.mp3"));
    QVERIFY(mp3.ok());
    // The file must hold 1.5 s + 1 s of sound. The tolerance is one MP3 frame of 1152 samples,
    // about 26 ms at this rate, because encoded sound comes in whole frames.
    QVERIFY2(qAbs(mp3.seconds() - 2.5) < 1152.0 / kRate,
             qPrintable(QString::number(mp3.seconds())));
}

// Shown the figures of a take of the input and the computer's sound: a meter each, and the
// silence warning naming the side that went quiet; the single meter again for the next take.
void TestRecordingStatus::withTheComputersSoundEachSideHasItsMeterAndWarning() {
    // Stands alone, with no window or recorder, and is fed figures by hand. It is not put on
    // screen either, which is why the checks use isHidden() and not isVisible().
    RecordingStatus status;
    status.start();
    // Collects the visible warnings by the start of their text. Comparing the whole list shows
    // that the expected warning is up and that no other one is.
    auto shownWarnings = [&] {
        QStringList shown;
        for (QLabel* label : status.findChildren<QLabel*>()) {
            if (!label->isHidden() && label->text().startsWith("No sound")) {
                shown << label->text();
            }
        }
        return shown;
    };
    RecordingProgress progress;
    progress.withComputerSound = true;
    progress.frames = 6 * kRate;
    progress.peak = {0.5f, 0.5f};
    progress.computerPeak = {0.25f, 0.25f};
    progress.soundHeard = true;
    status.showProgress(progress);
    QVERIFY(!status.meter()->isHidden());
    QVERIFY(!status.computerMeter()->isHidden());
    QVERIFY(shownWarnings().isEmpty());
    QCOMPARE(AccessibleText(status.computerMeter(), QAccessible::Name),
             QStringLiteral("Level of the computer's sound"));

    // Exactly at the threshold, so the warning must come when the count reaches it, not one frame
    // later.
    progress.computerSilentFrames = RecordingProgress::kSilenceWarningFrames;
    status.showProgress(progress);
    QVERIFY(status.computerSilenceWarningShown());
    QVERIFY(!status.silenceWarningShown());
    QCOMPARE(shownWarnings(), QStringList{"No sound is coming from the computer"});
    QVERIFY(status.computerMeter()->isHidden());
    QVERIFY(!status.meter()->isHidden());

    // The silence moves to the other side in a single update: the computer's warning must go and
    // its meter return as the microphone's warning appears.
    progress.computerSilentFrames = 0;
    progress.silentFrames = RecordingProgress::kSilenceWarningFrames;
    status.showProgress(progress);
    QCOMPARE(shownWarnings(), QStringList{"No sound is reaching the microphone"});
    QVERIFY(!status.computerMeter()->isHidden());

    // No figures follow, so start() by itself must clear the warnings, hide the second meter and
    // give the first its single-input name back.
    status.start();  // the next take, of the input alone
    QVERIFY(shownWarnings().isEmpty());
    QVERIFY(status.computerMeter()->isHidden());
    QCOMPARE(AccessibleText(status.meter(), QAccessible::Name), QStringLiteral("Input level"));
}

void TestRecordingStatus::screenReadersAreAlertedAtStartSilenceAndStop() {
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // The object screen readers read as an alert when it shows, or its name changes.
    auto* alert = m_dialog->findChild<ScreenReaderAlert*>();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(alert);
    QCOMPARE(accessible->role(), QAccessible::AlertMessage);
    QVERIFY(alert->isHidden());
    // Waits until the alert is visible and carries exactly this message. Visibility depends on the
    // parents too, hence the window is shown at the start of the test.
    const auto says = [&](const char* message) {
        return RunEventsUntil(
            [&] { return alert->isVisible() && accessible->text(QAccessible::Name) == message; });
    };
    RecordingStatus* status = m_dialog->findChild<RecordingStatus*>();
    m_capture->setAmplitude(0);
    QVERIFY(record());
    QVERIFY(says("Recording started"));
    m_capture->advance(kRate * 5);
    QVERIFY(RunEventsUntil([&] { return status->silenceWarningShown(); }));
    QVERIFY(says("No sound is reaching the input"));
    // Sound, then Stop: the player, handed the take, shows its length at once.
    m_capture->setAmplitude(12000);
    m_capture->advance(kRate / 10);
    QVERIFY(RunEventsUntil([&] { return !status->silenceWarningShown(); }));
    QString shownAtHandOver;
    // Connected after init() has wired the window, and Qt calls slots in the order they were
    // connected. Any handler the window has on this signal therefore comes first, and the label is
    // read as that handler left it.
    connect(m_recorder.get(), &Recorder::ended, this, [&] {
        shownAtHandOver = WindowControl(*m_dialog, "player")->findChild<QLabel*>("time")->text();
    });
    m_dialog->OnRecordStop();
    QVERIFY(says("Recording stopped"));
    // 5 s of silence and 0.1 s of tone make 5.1 s, shown as 0:05. Silent sound counts towards the
    // take's length.
    QCOMPARE(shownAtHandOver, QStringLiteral("0:00 / 0:05"));
    // Nothing of it is drawn.
    QVERIFY(alert->width() * alert->height() <= 1);
}

QTEST_MAIN(TestRecordingStatus)
#include "RecordingStatusTest.moc"
