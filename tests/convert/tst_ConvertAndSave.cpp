#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "COcx1.h"
#include "COptionsDialog.h"
#include "ControlIds.h"
#include "ConvertSettings.h"
#include "MainWindowAccess.h"
#include "PulseCaptureSystem.h"
#include "ZelmoraDlg.h"

namespace {

// Answers the modal windows that a command opens over the main window: the save dialog, once
// (`target` chosen, or cancelled when it is empty), the question to replace a file (yes), and
// the window's own messages, which it keeps.
class ModalAnswers : public QObject {
public:
    explicit ModalAnswers(QString target) : target_(std::move(target)) {
        connect(&timer_, &QTimer::timeout, this, &ModalAnswers::answer);
        timer_.start(10);
    }

    bool dialogSeen = false;
    bool dialogRefused = false;  // the dialog itself would not take the target
    QString defaultSuffix;
    QStringList nameFilters;
    QWidget* dialogParent = nullptr;
    QString question;
    QStringList messages;
    QList<QWidget*> messageOwners;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                question = box->text();
                yes->click();
            } else {
                messages << box->text();
                messageOwners << box->parentWidget();
                box->button(QMessageBox::Ok)->click();
            }
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) {
            return;
        }
        if (dialogSeen) {
            dialogRefused = true;
            dialog->reject();
            return;
        }
        dialogSeen = true;
        defaultSuffix = dialog->defaultSuffix();
        nameFilters = dialog->nameFilters();
        dialogParent = dialog->parentWidget();
        if (target_.isEmpty()) {
            dialog->reject();
            return;
        }
        // Typed into the name box, not selectFile(): selectFile() leaves the box alone once it
        // has the focus, which it takes when the dialog is activated, before or after this tick.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name == nullptr) {
            dialogRefused = true;
            dialog->reject();
            return;
        }
        name->setText(target_);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    }

    QString target_;
    QTimer timer_;
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMessageBox* unownedMessage() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// The controls that a conversion switches, and those it leaves alone.
constexpr int kSwitched[] = {IDOK,       IDC_CONVERT_OPTIONS, IDC_CONVERT_SAVE, IDC_INPUT_SOURCE,
                             IDC_BROWSE, IDC_BITRATE,         IDC_HOME_PAGE,    IDC_HELP_BUTTON};
constexpr int kUntouched[] = {IDC_OUTPUT_PATH, IDC_PLAYER, IDC_INFO_PAGE};

}  // namespace

// Convert Options and Convert and Save on the real main window, through its two hidden
// buttons, with the stand-in converter on this test's PATH, and once with the real ffmpeg.
class ConvertAndSaveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        systemPath_ = qgetenv("PATH");
        recording_ = folder_.filePath("Recording.mp3");
        QVERIFY(QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=2",
                                             "-ac", "2", recording_}) == 0);
        QVERIFY(QFile::link(folder_.filePath("gone.mp3"), folder_.filePath("dangling.mp3")));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // One window for every test: its start-up lists the sound server's sources.
        window_ = std::make_unique<CZelmoraDlg>(
            sound_, QStringLiteral("http://127.0.0.1:%1/info.php").arg(closed.serverPort()));
        window_->OnInitDialog();
        SetMainWindow(window_.get());
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanupTestCase() {
        SetMainWindow(nullptr);
        window_.reset();
    }

    void init() {
        ConvertSettings = ConversionSettings{};
        qputenv("PATH", QByteArray(ZELMORA_STANDIN_DIR) + ":" + systemPath_);
        for (const char* name : {"ARGUMENTS", "HOLD_UNTIL", "SAY", "WRITE", "EXIT"}) {
            qunsetenv(QByteArray("ZELMORA_STANDIN_").append(name).constData());
        }
        QVERIFY(QDir(folder_.filePath("out")).removeRecursively());
        QVERIFY(QDir(folder_.path()).mkdir("out"));
        window_->setControlText(IDC_OUTPUT_PATH, recording_);
        window_->setTitle("Halvek Zelmora");
        // What the player holds before a command; a folder, so that it shows that it cannot
        // play it and never starts a sound backend.
        window_->putPlayerUrl(folder_.path());
    }

    void cleanup() {
        if (QMessageBox* box = unownedMessage()) {
            box->close();
        }
    }

    void recordingThatIsNotThereStopsAtOnce_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << folder_.filePath("Never recorded.mp3");
        QTest::newRow("empty") << "";
        QTest::newRow("dangling link") << folder_.filePath("dangling.mp3");
    }
    void recordingThatIsNotThereStopsAtOnce() {
        QFETCH(QString, path);
        window_->setControlText(IDC_OUTPUT_PATH, path);
        ModalAnswers answers("");
        convertAndSave();
        QCOMPARE(answers.messages, QStringList{"Please record a file first."});
        QCOMPARE(answers.messageOwners, QList<QWidget*>{window_.get()});
        QVERIFY(!answers.dialogSeen);
        QCOMPARE(playerUrl(), folder_.path());
    }

    // A folder passes the test as a file does; cancelling the dialog changes nothing.
    void cancelledDialogChangesNothing_data() {
        QTest::addColumn<QString>("recording");
        QTest::newRow("file") << recording_;
        QTest::newRow("folder") << folder_.filePath("out");
    }
    void cancelledDialogChangesNothing() {
        QFETCH(QString, recording);
        ConvertSettings = {"wma", "64k"};
        window_->setControlText(IDC_OUTPUT_PATH, recording);
        ModalAnswers answers("");
        convertAndSave();
        QVERIFY(answers.dialogSeen);
        QCOMPARE(answers.dialogParent, window_.get());
        QCOMPARE(answers.defaultSuffix, "wma");
        QCOMPARE(answers.nameFilters, QStringList{"wma Files (*.wma)"});
        QVERIFY(answers.messages.isEmpty());
        QCOMPARE(playerUrl(), folder_.path());
        QCOMPARE(window_->windowTitle(), "Halvek Zelmora");
    }

    // However the target names the recording, the recording is neither deleted nor handed
    // to the converter, and the player keeps it.
    void recordingAsItsOwnTargetIsRefused_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("same path") << recording_;
        QTest::newRow("through the folder and back") << folder_.filePath("out/../Recording.mp3");
        QTest::newRow("symbolic link") << folder_.filePath("out/link.mp3");
        QTest::newRow("hard link") << folder_.filePath("out/hard.mp3");
    }
    void recordingAsItsOwnTargetIsRefused() {
        QFETCH(QString, target);
        QVERIFY(QFile::link(recording_, folder_.filePath("out/link.mp3")));
        QVERIFY(::link(QFile::encodeName(recording_).constData(),
                       QFile::encodeName(folder_.filePath("out/hard.mp3")).constData()) == 0);
        const QByteArray before = readAll(recording_);

        ModalAnswers answers(target);
        convertAndSave();
        QVERIFY(answers.question.contains("already exists"));
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages[0].startsWith("The recording cannot be converted into itself"));
        QCOMPARE(readAll(recording_), before);
        QVERIFY(QFileInfo::exists(target));
        QCOMPARE(playerUrl(), folder_.path());
    }

    void missingFolderIsRefused() {
        ModalAnswers answers(folder_.filePath("no such folder/Recording.mp3"));
        convertAndSave();
        QVERIFY(!answers.dialogRefused);
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY2(answers.messages[0].startsWith("The folder "), qPrintable(answers.messages[0]));
        QCOMPARE(playerUrl(), folder_.path());
    }

    // The whole run, from the Options dialog on: only confirmed choices reach the converter;
    // the target is deleted and the player emptied at once; the window is titled and every
    // control it switches is off while the converter runs; all is back, and an unowned
    // message shown, after.
    void conversionRunsWithTheWindowLockedThenReports() {
        chooseOptions("wma", "64k", Qt::Key_Return);
        chooseOptions("flac", "32k", Qt::Key_Escape);
        const QString target = folder_.filePath("out/Copy.wma");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older copy");
        old.close();
        const QString arguments = folder_.filePath("arguments");
        const QString release = folder_.filePath("out/release");
        qputenv("ZELMORA_STANDIN_ARGUMENTS", QFile::encodeName(arguments));
        qputenv("ZELMORA_STANDIN_HOLD_UNTIL", QFile::encodeName(release));
        qputenv("ZELMORA_STANDIN_WRITE", "converted");

        ModalAnswers answers(target);
        convertAndSave();
        QTRY_VERIFY(QFileInfo::exists(arguments));
        QVERIFY(answers.question.contains("already exists"));
        QCOMPARE(playerUrl(), "");
        QVERIFY(!QFileInfo::exists(target));
        QTRY_COMPARE(window_->windowTitle(), "Saving...");
        for (int id : kSwitched) {
            QVERIFY2(!window_->GetDlgItem(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        for (int id : kUntouched) {
            QVERIFY2(window_->GetDlgItem(id)->isEnabled(), qPrintable(QString::number(id)));
        }

        QStringList words = QString::fromUtf8(readAll(arguments)).split(QChar(0));
        words.removeLast();
        const QString written = words.takeLast();
        QCOMPARE(words, QStringList({"-i", recording_, "-b:a", "64k", "-acodec", "wmav2"}));
        QCOMPARE(QFileInfo(written).absolutePath(), folder_.filePath("out"));

        QFile(release).open(QIODevice::WriteOnly);
        QTRY_VERIFY(unownedMessage());
        QMessageBox* box = unownedMessage();
        QCOMPARE(box->text(), "Converted and Saved");
        QCOMPARE(box->windowTitle(), "Zelmora");
        QCOMPARE(box->icon(), QMessageBox::Information);
        QVERIFY(!box->parentWidget());
        QVERIFY(!box->isModal());
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(window_->windowTitle(), "Zelmora");
        for (int id : kSwitched) {
            QVERIFY2(window_->GetDlgItem(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        QCOMPARE(readAll(target), "converted");
        QCOMPARE(playerUrl(), "");
        QCOMPARE(window_->controlText(IDC_OUTPUT_PATH), recording_);
        QVERIFY(answers.messages.isEmpty());
    }

    void failureIsReportedAndTheWindowRestored_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("message");
        QTest::newRow("converter fails")
            << true << "The conversion failed: Invalid argument while opening the encoder";
        QTest::newRow("converter missing")
            << false
            << "The converter \"ffmpeg\" could not be started. Please install FFmpeg and try "
               "again.";
    }
    void failureIsReportedAndTheWindowRestored() {
        QFETCH(bool, installed);
        QFETCH(QString, message);
        qputenv("ZELMORA_STANDIN_EXIT", "1");
        qputenv("ZELMORA_STANDIN_SAY", "Invalid argument while opening the encoder");
        qputenv("ZELMORA_STANDIN_WRITE", "half");
        if (!installed) {
            qputenv("PATH", QFile::encodeName(folder_.filePath("out")));
        }

        ModalAnswers answers(folder_.filePath("out/Copy.mp3"));
        convertAndSave();
        QTRY_VERIFY(unownedMessage());
        QCOMPARE(unownedMessage()->text(), message);
        QCOMPARE(unownedMessage()->icon(), QMessageBox::Warning);
        QCOMPARE(window_->windowTitle(), "Zelmora");
        for (int id : kSwitched) {
            QVERIFY2(window_->GetDlgItem(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        QCOMPARE(QDir(folder_.filePath("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{});
    }

    // With the real ffmpeg, from the confirmed choices to the file; the save dialog adds the
    // format's extension to a name without one.
    void realConverterWritesTheChosenFormat() {
        qputenv("PATH", systemPath_);
        chooseOptions("ac3", "64k", Qt::Key_Return);

        ModalAnswers answers(folder_.filePath("out/Copy"));
        convertAndSave();
        QTRY_VERIFY_WITH_TIMEOUT(unownedMessage(), 30000);
        QCOMPARE(unownedMessage()->text(), "Converted and Saved");
        QProcess ffprobe;
        ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,bit_rate",
                                  "-of", "csv=p=0", folder_.filePath("out/Copy.ac3")});
        QVERIFY(ffprobe.waitForFinished(-1));
        QCOMPARE(ffprobe.readAllStandardOutput().trimmed(), "ac3,64000");
    }

private:
    void convertAndSave() { window_->GetDlgItem<QPushButton>(IDC_CONVERT_SAVE)->click(); }

    // Opens the Options dialog with its hidden button, picks both entries and leaves by `key`.
    void chooseOptions(const QString& format, const QString& bitrate, Qt::Key key) {
        window_->GetDlgItem<QPushButton>(IDC_CONVERT_OPTIONS)->click();
        auto* options = window_->findChild<COptionsDialog*>();
        QVERIFY(options && options->isVisible());
        const QList<QComboBox*> lists = options->findChildren<QComboBox*>();
        lists[0]->setCurrentText(format);
        lists[1]->setCurrentText(bitrate);
        QTest::keyClick(lists[0], key);
        QVERIFY(!options->isVisible());
    }

    QString playerUrl() const { return window_->GetDlgItem<COcx1>(IDC_PLAYER)->settings().URL; }

    QTemporaryDir folder_;
    QByteArray systemPath_;
    QString recording_;
    PulseCaptureSystem sound_;
    std::unique_ptr<CZelmoraDlg> window_;
};

QTEST_MAIN(ConvertAndSaveTest)
#include "tst_ConvertAndSave.moc"
