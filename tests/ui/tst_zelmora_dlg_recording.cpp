// Recording through the main window: the real capture layer on the private sound server, the
// real recorder and LAME, and ffmpeg to check the file.
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>

#include "ControlIds.h"
#include "PulseCaptureSystem.h"
#include "PulseServer.h"
#include "RecordedSound.h"
#include "Recorder.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

#if defined(__SANITIZE_ADDRESS__)
// libpulse has no frame pointers: only the slow unwinder sees past it to the library that
// made an allocation, which the leak suppressions for the sound stack need.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif

namespace {

// Programs run with posix_spawn (the test support's ChildProcess), not QProcess: Qt's
// vfork-like start leaves ThreadSanitizer believing this process is a forked child, which then
// may start no thread, and the recording starts several.

}  // namespace

class TestZelmoraDlgRecording : public QObject {
    Q_OBJECT

private slots:
    void enterRecordsAndEscFinishesTheRecording();

private:
    // The information page from a port where nothing listens: it plays no part here.
    const QString m_infoAddress = QStringLiteral("http://127.0.0.1:1/info.php?n=zelmora");
};

// The recording ends with the window, so nothing is handed to the player: a player that has
// played shares libpulse's recycled allocations with the capture layer, and its exit-time
// leaks would then be charged to the capture layer's calls under LeakSanitizer.
void TestZelmoraDlgRecording::enterRecordsAndEscFinishesTheRecording() {
    const std::unique_ptr<ChildProcess> tone = FeedTone();
    PulseCaptureSystem sound;
    CZelmoraDlg dialog(sound, m_infoAddress);
    dialog.OnInitDialog();
    Recorder recorder(sound, dialog);
    ConnectMainWindow(dialog, recorder);
    const QString monitor = QStringLiteral("Monitor of Zelmora-Null");
    dialog.setControlText(IDC_INPUT_SOURCE, monitor);
    QCOMPARE(dialog.controlText(IDC_INPUT_SOURCE), monitor);
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath("recording.mp3");
    dialog.setControlText(IDC_OUTPUT_PATH, path);

    // Driven by what the window shows, never by the clock: Enter once the window is active,
    // Esc once the first second of sound is in the file.
    QString captionWhileRecording;
    QElapsedTimer recording;
    QTimer driver;
    driver.callOnTimeout([&] {
        if (!recording.isValid()) {
            if (dialog.isActiveWindow() && dialog.focusWidget() != nullptr) {
                recording.start();
                QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
                captionWhileRecording = dialog.controlText(IDOK);
            }
        } else if (QFileInfo(path).size() > 0) {
            driver.stop();
            QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape);
        }
    });
    driver.start(10);
    dialog.show();
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    const double wallSeconds = recording.elapsed() / 1000.0;
    QCOMPARE(captionWhileRecording, QStringLiteral("Stop"));

    // Finished before the window went: all the sound up to Esc, in a file that decodes cleanly.
    const FfmpegVerdict check = CheckWithFfmpeg(path);
    QVERIFY2(check.errors.isEmpty(), qPrintable(check.errors));
    QVERIFY2(
        check.seconds > 0.9 && check.seconds < wallSeconds + 0.3,
        qPrintable(QString("%1 s in the file, %2 s recorded").arg(check.seconds).arg(wallSeconds)));
}

QTEST_MAIN(TestZelmoraDlgRecording)
#include "tst_zelmora_dlg_recording.moc"
