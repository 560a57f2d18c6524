// SPDX-License-Identifier: GPL-3.0-or-later
// Stop After in the window, with the real recorder and LAME on the stand-in's controlled clock:
// the dialog, run modally from the window menu, arms the limits; the status shows what is armed
// and counts down in recorded sound; the limit ends the take, the window idle again and the
// limit named.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ClockedCaptureSystem.h"
#include "ControlIds.h"
#include "EventLoopWait.h"
#include "MainWindowProbe.h"
#include "RecordedSound.h"
#include "Recorder.h"
#include "RecordingStatus.h"
#include "StopAfterDialog.h"
#include "StopAfterDialogTemplate.h"
#include "WindowScript.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

constexpr uint64_t kRate = 44100;

// Answers the next modal dialog of type Dialog with `answer`, once it is open.
template <class Dialog>
class Answer {
public:
    explicit Answer(std::function<void(Dialog&)> answer) : m_answer(std::move(answer)) {
        m_timer.callOnTimeout([this] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                m_timer.stop();
                m_answer(*dialog);
                answered = true;
            }
        });
        m_timer.start(10);
    }
    bool answered = false;

private:
    std::function<void(Dialog&)> m_answer;
    QTimer m_timer;
};

QString Details(const RecordingStatus& status) {
    for (const QLabel* label : status.findChildren<QLabel*>()) {
        if (label->accessibleName() == QLatin1String("Size and time left")) {
            return label->text();
        }
    }
    return {};
}

}  // namespace

class TestStopAfter : public QObject {
    Q_OBJECT

private slots:
    void limitArmedInTheDialogEndsTheTake();
};

void TestStopAfter::limitArmedInTheDialogEndsTheTake() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Take.mp3"));
    ClockedCaptureSystem capture;
    CZelmoraDlg window(capture, QStringLiteral("http://127.0.0.1:1/"));
    window.OnInitDialog();
    Recorder recorder(capture);
    ConnectMainWindow(window, recorder, TakePlayer{[](const QString&) {}, [] {}});
    SetWindowControlText(window, "outputPath", path);
    // All of it from the window's own modal run, as the program runs the window.
    const auto body = [&] {
        {
            // A minute of sound, and the other boxes left empty: no limit of theirs.
            Answer<CStopAfterDialog> arm([](CStopAfterDialog& dialog) {
                QTest::keyClicks(dialog.controls().item(IDC_STOP_MINUTES), QStringLiteral("1"));
                dialog.controls().item<QPushButton>(IDOK)->click();
            });
            window.OnSysCommand(IDM_STOP_AFTER);
            QVERIFY(arm.answered);
        }
        QCOMPARE(recorder.stopLimits(), (StopLimits{60 * kRate, {}, {}}));
        {
            // Cancel changes nothing; the dialog shows what is armed.
            QString shown;
            Answer<CStopAfterDialog> cancel([&](CStopAfterDialog& dialog) {
                shown = dialog.controls().item<QLineEdit>(IDC_STOP_MINUTES)->text();
                dialog.controls().item<QLineEdit>(IDC_STOP_SILENCE)->setText(QStringLiteral("5"));
                dialog.controls().item<QPushButton>(IDC_STOP_CANCEL)->click();
            });
            window.OnSysCommand(IDM_STOP_AFTER);
            QVERIFY(cancel.answered);
            QCOMPARE(shown, QStringLiteral("1"));
        }
        QCOMPARE(recorder.stopLimits(), (StopLimits{60 * kRate, {}, {}}));

        WindowControl<QPushButton>(window, "recordStop")->click();
        QVERIFY(RunEventsUntil([&] { return capture.capturing(); }));
        RecordingStatus& status = *window.findChild<RecordingStatus*>();
        QVERIFY(RunEventsUntil(
            [&] { return Details(status).endsWith(QStringLiteral("stops in 1:00")); }));
        for (int second = 0; second < 30; ++second) {
            capture.advance(kRate);
        }
        QVERIFY2(RunEventsUntil(
                     [&] { return Details(status).endsWith(QStringLiteral("stops in 0:30")); }),
                 qPrintable(Details(status)));

        QString told;
        Answer<QMessageBox> answer([&](QMessageBox& box) {
            told = box.text();
            box.button(QMessageBox::Ok)->click();
        });
        for (int second = 30; second < 62 && capture.capturing(); ++second) {
            capture.advance(kRate);
        }
        QVERIFY(RunEventsUntil([&] { return answer.answered; }));
        QCOMPARE(told, QStringLiteral(
                           "The recording was stopped after 1:00 of sound, as set in Stop After."));
        QVERIFY(!window.isRecording());
        QCOMPARE(WindowControlText(window, "recordStop"), QStringLiteral("Record"));
        const RecordedSound take = ReadRecording(path);
        QVERIFY(take.ok());
        QVERIFY(std::abs(take.seconds() - 60.0) <= 1152.0 / kRate);
    };
    bool ran = false, modal = false;
    Script script;
    script.when([&] { return window.isActiveWindow(); },
                [&] {
                    modal = RunsModally(window);
                    body();
                    ran = true;
                    window.quit();
                });
    script.start();
    window.exec();
    QVERIFY(ran);
    QVERIFY(modal);
}

QTEST_MAIN(TestStopAfter)
#include "StopAfterTest.moc"
