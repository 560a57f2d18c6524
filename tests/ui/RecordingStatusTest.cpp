// SPDX-License-Identifier: GPL-3.0-or-later
// The recording's status in the player's place, on real widgets, fed by the real recorder and
// LAME from the stand-in capture system on a controlled clock: what it shows follows the sound
// captured, never the wall clock.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "COcx1.h"
#include "ClockedCaptureSystem.h"
#include "EventLoopWait.h"
#include "LevelMeter.h"
#include "MainWindowProbe.h"
#include "PlayerBesideCapture.h"
#include "Recorder.h"
#include "RecordingStatus.h"
#include "ScreenReaderAlert.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

constexpr uint64_t kRate = 44100;

QString AccessibleText(QWidget* widget, QAccessible::Text kind) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible != nullptr ? accessible->text(kind) : QString();
}

QString ElapsedShown(RecordingStatus* status) {
    for (QLabel* label : status->findChildren<QLabel*>()) {
        if (label->accessibleName() == "Elapsed time") {
            return label->text();
        }
    }
    return {};
}

}  // namespace

class TestRecordingStatus : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void figuresAreFormattedForPeople_data();
    void figuresAreFormattedForPeople();
    void showsTimeSizeAndLevelInThePlayersPlace();
    void warnsOfSilenceUntilSoundArrivesAndMarksClipping();
    void screenReadersAreAlertedAtStartSilenceAndStop();

private:
    bool record();
    QString description() {
        return AccessibleText(m_dialog->findChild<RecordingStatus*>(), QAccessible::Description);
    }

    const QString m_infoAddress = QStringLiteral("http://127.0.0.1:1/info.php?n=zelmora");
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<ClockedCaptureSystem> m_capture;
    std::unique_ptr<CZelmoraDlg> m_dialog;
    std::unique_ptr<Recorder> m_recorder;
};

void TestRecordingStatus::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    m_capture = std::make_unique<ClockedCaptureSystem>();
    m_dialog = std::make_unique<CZelmoraDlg>(*m_capture, m_infoAddress);
    m_dialog->OnInitDialog();
    SetWindowControlText(*m_dialog, "outputPath", m_folder->filePath("Recording.mp3"));
    m_recorder = std::make_unique<Recorder>(*m_capture);
    ConnectMainWindow(*m_dialog, *m_recorder);
}

void TestRecordingStatus::cleanup() {
    m_recorder.reset();  // a recording still running is finished
    m_dialog.reset();
    m_capture.reset();
    m_folder.reset();
}

bool TestRecordingStatus::record() {
    m_dialog->OnRecordStop();
    return RunEventsUntil([this] { return m_capture->capturing(); });
}

void TestRecordingStatus::figuresAreFormattedForPeople_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("expected");
    QTest::newRow("start") << FormatElapsed(0) << "0:00";
    QTest::newRow("a minute") << FormatElapsed(83.9) << "1:23";
    QTest::newRow("past an hour") << FormatElapsed(3723) << "1:02:03";
    QTest::newRow("small") << FormatSize(245'300) << "245 kB";
    QTest::newRow("large") << FormatSize(1'340'000) << "1.3 MB";
    QTest::newRow("unknown") << FormatTimeLeft(-1) << "";
    QTest::newRow("seconds") << FormatTimeLeft(45.7) << "45 s left";
    QTest::newRow("minutes") << FormatTimeLeft(12 * 60 + 30) << "12 min left";
    QTest::newRow("hours") << FormatTimeLeft(5 * 3600 + 12 * 60 + 59) << "5 h 12 min left";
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
    m_capture->setAmplitude(0);
    QVERIFY(record());
    m_capture->advance(kRate * 4);
    QVERIFY(RunEventsUntil([&] { return description().startsWith("Recording, 0:04"); }));
    QVERIFY(!status->silenceWarningShown());
    m_capture->advance(kRate);
    QVERIFY(RunEventsUntil([&] { return status->silenceWarningShown(); }));
    QVERIFY2(description().endsWith("no sound reaching the input"), qPrintable(description()));
    QVERIFY(status->meter()->isHidden());
    bool warned = false;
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

void TestRecordingStatus::screenReadersAreAlertedAtStartSilenceAndStop() {
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // The object screen readers read as an alert when it shows, or its name changes.
    auto* alert = m_dialog->findChild<ScreenReaderAlert*>();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(alert);
    QCOMPARE(accessible->role(), QAccessible::AlertMessage);
    QVERIFY(alert->isHidden());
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
    connect(m_recorder.get(), &Recorder::ended, this, [&] {
        shownAtHandOver = WindowControl(*m_dialog, "player")->findChild<QLabel*>("time")->text();
    });
    m_dialog->OnRecordStop();
    QVERIFY(says("Recording stopped"));
    QCOMPARE(shownAtHandOver, QStringLiteral("0:00 / 0:05"));
    // Nothing of it is drawn.
    QVERIFY(alert->width() * alert->height() <= 1);
}

QTEST_MAIN(TestRecordingStatus)
#include "RecordingStatusTest.moc"
