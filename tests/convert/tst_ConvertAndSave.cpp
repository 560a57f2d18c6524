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
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>

#include "ControlIds.h"
#include "ConvertAndSave.h"
#include "ConvertSettings.h"
#include "MainWindowAccess.h"

namespace {

// A main window of real widgets with the controls that the converter reaches, registered as
// the process's main window. It keeps what it was told that has no widget here.
class TestMainWindow : public QWidget, public MainWindowControls {
public:
    TestMainWindow() {
        for (int id : {IDOK, IDC_CONVERT_OPTIONS, IDC_CONVERT_SAVE, IDC_BROWSE, IDC_HOME_PAGE,
                       IDC_HELP_BUTTON}) {
            controls_[id] = new QPushButton(this);
        }
        for (int id : {IDC_INPUT_SOURCE, IDC_BITRATE}) {
            controls_[id] = new QComboBox(this);
        }
        controls_[IDC_OUTPUT_PATH] = path_ = new QLineEdit(this);
        setWindowTitle("Halvek Zelmora");
        SetMainWindow(this);
    }
    ~TestMainWindow() override { SetMainWindow(nullptr); }

    bool hasControl(int id) const override { return controls_.count(id) != 0; }
    void setControlEnabled(int id, bool enabled) override { controls_.at(id)->setEnabled(enabled); }
    QString controlText(int id) const override {
        return id == IDC_OUTPUT_PATH ? path_->text() : QString();
    }
    void setControlText(int id, const QString& text) override {
        if (id == IDC_OUTPUT_PATH) {
            path_->setText(text);
        }
    }
    int selectedDeviceNumber() const override { return -1; }
    void setTitle(const QString& title) override { setWindowTitle(title); }
    void putPlayerUrl(const QString& text) override { playerUrls << text; }
    void showMessage(const QString& text) override { messages << text; }

    QStringList enabledStates() const {
        QStringList states;
        for (const auto& [id, widget] : controls_) {
            states << QStringLiteral("%1:%2").arg(id).arg(widget->isEnabled() ? "on" : "off");
        }
        states.sort();
        return states;
    }

    QStringList playerUrls;
    QStringList messages;

private:
    std::map<int, QWidget*> controls_;
    QLineEdit* path_;
};

// Answers the save dialog that the command is about to open, once: `target` chosen (and a
// question to replace it agreed to), or the dialog cancelled when `target` is empty.
class SaveDialogAnswer : public QObject {
public:
    explicit SaveDialogAnswer(QString target) : target_(std::move(target)) {
        connect(&timer_, &QTimer::timeout, this, &SaveDialogAnswer::answer);
        timer_.start(10);
    }

    bool seen = false;
    bool refused = false;  // the dialog itself would not take the target
    QString defaultSuffix;
    QStringList nameFilters;
    QWidget* parent = nullptr;
    QString question;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr || seen) {
            if (dialog != nullptr) {
                refused = true;
                dialog->reject();
            }
            return;
        }
        seen = true;
        defaultSuffix = dialog->defaultSuffix();
        nameFilters = dialog->nameFilters();
        parent = dialog->parentWidget();
        if (target_.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(target_);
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

const QStringList kAllOff = [] {
    QStringList states;
    for (int id : {IDOK, IDC_CONVERT_OPTIONS, IDC_CONVERT_SAVE, IDC_INPUT_SOURCE, IDC_BROWSE,
                   IDC_BITRATE, IDC_HOME_PAGE, IDC_HELP_BUTTON}) {
        states << QStringLiteral("%1:off").arg(id);
    }
    return states;
}();

}  // namespace

// The command and its worker on real widgets, with the stand-in converter on this test's
// PATH, and once with the real ffmpeg.
class ConvertAndSaveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        systemPath_ = qgetenv("PATH");
        recording_ = folder_.filePath("Recording.mp3");
        QVERIFY(QFile::link(folder_.filePath("gone.mp3"), folder_.filePath("dangling.mp3")));
        QVERIFY(QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=2",
                                             "-ac", "2", recording_}) == 0);
    }

    void init() {
        ConvertSettings = ConversionSettings{};
        qputenv("PATH", QByteArray(ZELMORA_STANDIN_DIR) + ":" + systemPath_);
        for (const char* name : {"ARGUMENTS", "HOLD_UNTIL", "SAY", "WRITE", "EXIT"}) {
            qunsetenv(QByteArray("ZELMORA_STANDIN_").append(name).constData());
        }
        QVERIFY(QDir(folder_.filePath("out")).removeRecursively());
        QVERIFY(QDir(folder_.path()).mkdir("out"));
        window_ = std::make_unique<TestMainWindow>();
        window_->setControlText(IDC_OUTPUT_PATH, recording_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }

    void cleanup() {
        if (QMessageBox* box = unownedMessage()) {
            box->close();
        }
        window_.reset();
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
        SaveDialogAnswer answer("");
        OnConvertAndSave(*window_, *window_);
        QCOMPARE(window_->messages, QStringList{"Please record a file first."});
        QVERIFY(!answer.seen);
        QVERIFY(window_->playerUrls.isEmpty());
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
        SaveDialogAnswer answer("");
        OnConvertAndSave(*window_, *window_);
        QVERIFY(answer.seen);
        QCOMPARE(answer.parent, window_.get());
        QCOMPARE(answer.defaultSuffix, "wma");
        QCOMPARE(answer.nameFilters, QStringList{"wma Files (*.wma)"});
        QVERIFY(window_->messages.isEmpty());
        QVERIFY(window_->playerUrls.isEmpty());
        QCOMPARE(window_->windowTitle(), "Halvek Zelmora");
    }

    // However the target names the recording, the recording is neither deleted nor handed
    // to the converter.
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

        SaveDialogAnswer answer(target);
        OnConvertAndSave(*window_, *window_);
        QCOMPARE(window_->messages.size(), 1);
        QVERIFY(window_->messages[0].startsWith("The recording cannot be converted into itself"));
        QCOMPARE(readAll(recording_), before);
        QVERIFY(QFileInfo::exists(target));
        // The player is emptied just before the worker starts: it was not.
        QVERIFY(window_->playerUrls.isEmpty());
    }

    void missingFolderIsRefused() {
        SaveDialogAnswer answer(folder_.filePath("no such folder/Recording.mp3"));
        OnConvertAndSave(*window_, *window_);
        QVERIFY(!answer.refused);
        QCOMPARE(window_->messages.size(), 1);
        QVERIFY2(window_->messages[0].startsWith("The folder "), qPrintable(window_->messages[0]));
        QVERIFY(window_->playerUrls.isEmpty());
    }

    // The whole run: the target deleted and the player emptied at once, the window titled
    // and every control off while the converter runs, all back and an unowned message after.
    void conversionRunsWithTheWindowLockedThenReports() {
        ConvertSettings = {"wma", "64k"};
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

        SaveDialogAnswer answer(target);
        OnConvertAndSave(*window_, *window_);
        QTRY_VERIFY(QFileInfo::exists(arguments));
        QVERIFY(answer.question.contains("already exists"));
        QCOMPARE(window_->playerUrls, QStringList{""});
        QVERIFY(!QFileInfo::exists(target));
        QTRY_COMPARE(window_->windowTitle(), "Saving...");
        QTRY_COMPARE(window_->enabledStates(), sorted(kAllOff + QStringList{"1001:on"}));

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
        QCOMPARE(window_->enabledStates().join(' ').count(":off"), 0);
        QCOMPARE(readAll(target), "converted");
        QCOMPARE(window_->playerUrls, QStringList{""});
        QCOMPARE(window_->controlText(IDC_OUTPUT_PATH), recording_);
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
        const QString target = folder_.filePath("out/Copy.mp3");

        SaveDialogAnswer answer(target);
        OnConvertAndSave(*window_, *window_);
        QTRY_VERIFY(unownedMessage());
        QCOMPARE(unownedMessage()->text(), message);
        QCOMPARE(unownedMessage()->icon(), QMessageBox::Warning);
        QCOMPARE(window_->windowTitle(), "Zelmora");
        QCOMPARE(window_->enabledStates().join(' ').count(":off"), 0);
        QCOMPARE(QDir(folder_.filePath("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{});
    }

    // With the real ffmpeg, from the stored choices to the file.
    void realConverterWritesTheChosenFormat() {
        qputenv("PATH", systemPath_);
        ConvertSettings = {"ac3", "64k"};
        const QString target = folder_.filePath("out/Copy");

        SaveDialogAnswer answer(target);
        OnConvertAndSave(*window_, *window_);
        QTRY_VERIFY_WITH_TIMEOUT(unownedMessage(), 30000);
        QCOMPARE(unownedMessage()->text(), "Converted and Saved");
        QProcess ffprobe;
        ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,bit_rate",
                                  "-of", "csv=p=0", target + ".ac3"});
        QVERIFY(ffprobe.waitForFinished(-1));
        QCOMPARE(ffprobe.readAllStandardOutput().trimmed(), "ac3,64000");
    }

private:
    static QStringList sorted(QStringList list) {
        list.sort();
        return list;
    }

    QTemporaryDir folder_;
    QByteArray systemPath_;
    QString recording_;
    std::unique_ptr<TestMainWindow> window_;
};

QTEST_MAIN(ConvertAndSaveTest)
#include "tst_ConvertAndSave.moc"
