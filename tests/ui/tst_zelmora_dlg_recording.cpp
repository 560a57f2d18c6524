// Recording through the main window: the real capture layer on the private sound server, the
// real recorder and LAME, and ffmpeg to check the file.
#include <unistd.h>
#include <QApplication>
#include <QDir>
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
    QTest::qWait(2000);  // the tone reaches the monitor about 2 s after the feed starts

    QString captionWhileRecording;
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
        captionWhileRecording = dialog.controlText(IDOK);
    });
    QTimer::singleShot(1000, &dialog,
                       [&] { QTest::keyClick(dialog.focusWidget(), Qt::Key_Escape); });
    dialog.show();
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QCOMPARE(captionWhileRecording, QStringLiteral("Stop"));

    // Finished before the window went: the whole second, and a file that decodes cleanly.
    const FfmpegVerdict check = CheckWithFfmpeg(path);
    QVERIFY2(check.errors.isEmpty(), qPrintable(check.errors));
    QVERIFY2(check.seconds > 0.4 && check.seconds < 1.3,
             qPrintable(QString::number(check.seconds)));
}

QTEST_MAIN(TestZelmoraDlgRecording)
#include "tst_zelmora_dlg_recording.moc"
