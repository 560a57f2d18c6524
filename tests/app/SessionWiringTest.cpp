// SPDX-License-Identifier: GPL-3.0-or-later
// The application's wiring of the recorder to the window and its player, with the real recorder
// and LAME on the stand-in capture system: the player lets go of its file before a Record
// reaches the recorder, which may empty that file, is asked to prepare once sound has come, and
// gets the take back only from a Stop; the messages come once the end has been emitted.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ClockedCaptureSystem.h"
#include "EventLoopWait.h"
#include "MainWindowProbe.h"
#include "Recorder.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

constexpr uint64_t kRate = 44100;

enum class Step { Record, Sound, Stop, WindowEnds };
enum class Opening { Opens, Fails };

}  // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(Opening)

class TestSessionWiring : public QObject {
    Q_OBJECT

private slots:
    void playerFollowsTheRecorder_data();
    void playerFollowsTheRecorder();
};

void TestSessionWiring::playerFollowsTheRecorder_data() {
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("told");  // what the player and the user are told, in order

    QTest::newRow("a take") << Opening::Opens << QList<Step>{Step::Record, Step::Sound, Step::Stop}
                            << QStringList{"release",   "started", "prepare",
                                           "finishing", "ended",   "play take 1.mp3"};
    QTest::newRow("stopped before any sound")
        << Opening::Opens << QList<Step>{Step::Record, Step::Stop}
        << QStringList{"release", "started", "finishing", "ended", "message"};
    QTest::newRow("a device that cannot be opened")
        << Opening::Fails << QList<Step>{Step::Record}
        << QStringList{"release", "started", "ended", "message"};
    QTest::newRow("the window's end")
        << Opening::Opens << QList<Step>{Step::Record, Step::Sound, Step::WindowEnds}
        << QStringList{"release", "started", "prepare", "ended"};
    QTest::newRow("two takes") << Opening::Opens
                               << QList<Step>{Step::Record, Step::Sound, Step::Stop,
                                              Step::Record, Step::Sound, Step::Stop}
                               << QStringList{"release",   "started", "prepare",
                                              "finishing", "ended",   "play take 1.mp3",
                                              "release",   "started", "prepare",
                                              "finishing", "ended",   "play take 2.mp3"};
}

void TestSessionWiring::playerFollowsTheRecorder() {
    QFETCH(Opening, opening);
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, told);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ClockedCaptureSystem capture;
    if (opening == Opening::Fails) {
        capture.failOpeningWith("Device or resource busy");
    }
    CZelmoraDlg dialog(capture, QStringLiteral("http://127.0.0.1:1/"));
    dialog.OnInitDialog();
    Recorder recorder(capture);
    QStringList log;
    bool releasedLate = false;  // the player let go while the recorder ran
    TakePlayer player{[&](const QString& path) {
                          if (path.isEmpty()) {
                              releasedLate = releasedLate || recorder.isRecording();
                              log << "release";
                          } else {
                              log << "play " + QFileInfo(path).fileName();
                          }
                      },
                      [&] { log << "prepare"; }};
    // Before the wiring: each signal is noted before the window and the player hear of it.
    connect(&recorder, &Recorder::started, this, [&] { log << "started"; });
    connect(&recorder, &Recorder::stopping, this, [&] { log << "finishing"; });
    connect(&recorder, &Recorder::ended, this, [&] { log << "ended"; });
    ConnectMainWindow(dialog, recorder, player);
    // A message is answered as it opens, whenever that is.
    QTimer answer;
    answer.callOnTimeout([&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            log << "message";
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start(10);

    int take = 0;
    auto* recordStop = WindowControl<QPushButton>(dialog, "recordStop");
    for (const Step step : steps) {
        switch (step) {
            case Step::Record:
                SetWindowControlText(dialog, "outputPath",
                                     folder.filePath(QStringLiteral("take %1.mp3").arg(++take)));
                recordStop->click();
                QVERIFY(RunEventsUntil([&] {
                    return opening == Opening::Fails ? log.contains("message")
                                                     : capture.capturing();
                }));
                break;
            case Step::Sound:
                capture.advance(kRate / 2);
                QVERIFY(RunEventsUntil([&] { return log.endsWith("prepare"); }));
                break;
            case Step::Stop:
                recordStop->click();
                QVERIFY(RunEventsUntil([&] { return !recorder.isRecording(); }));
                break;
            case Step::WindowEnds:
                dialog.done(QDialog::Rejected);
                QVERIFY(!recorder.isRecording());
                break;
        }
    }
    // Whatever message an end has queued has been answered.
    QVERIFY(RunEventsUntil([&] { return log.size() >= told.size(); }));
    QCOMPARE(log, told);
    QVERIFY(!releasedLate);
}

QTEST_MAIN(TestSessionWiring)
#include "SessionWiringTest.moc"
