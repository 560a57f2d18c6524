// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "COcx1.h"
#include "ConvertOptions.h"
#include "MainWindowProbe.h"
#include "PulseCaptureSystem.h"
#include "Recorder.h"
#include "WindowScript.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

// Presses a button as a user does: a click at its centre, through the window system, which
// drops input to a window that a modal one blocks (QAbstractButton::click() would not).
void pressByMouse(QAbstractButton* button) {
    QWidget* window = button->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(window, button->rect().center()));
}

// Return as a user types it, through the window system, to the window's focus.
void pressReturn(QWidget* window) {
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
}

// Answers the modal windows that a command opens over the main window: the save dialog, once
// (`target` chosen, or cancelled when it is empty), a question (to replace a file, to stop a
// conversion) with `questionAnswer`, and the window's own messages, which it keeps.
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
    QString folder;        // where it opened
    QString proposedName;  // what its name box held
    QWidget* dialogParent = nullptr;
    QMessageBox::StandardButton questionAnswer = QMessageBox::Yes;  // NoButton: left open
    QString question;
    QStringList messages;
    QList<QWidget*> messageOwners;

private:
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (box == answered_) {
                return;  // pressed already, on its way out
            }
            answered_ = box;
            if (box->button(QMessageBox::Yes) != nullptr) {
                question = box->text();
                if (questionAnswer != QMessageBox::NoButton) {
                    pressByMouse(box->button(questionAnswer));
                }
            } else {
                messages << box->text();
                messageOwners << box->parentWidget();
                pressByMouse(box->button(QMessageBox::Ok));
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
        folder = dialog->directory().absolutePath();
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) {
            proposedName = name->text();
        }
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
    QPointer<QMessageBox> answered_;
    QTimer timer_;
};

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A converter that holds in its run until released, through a FIFO: it waits in a plain
// read, with no child process and no polling.
class Hold {
public:
    explicit Hold(QString path) : path_(std::move(path)) {
        QFile::remove(path_);
        created_ = ::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0;
        qputenv("ZELMORA_STANDIN_HOLD", QFile::encodeName(path_));
    }
    ~Hold() {
        if (writer_ >= 0) {
            ::close(writer_);
        }
        QFile::remove(path_);
    }
    bool created() const { return created_; }
    // Read-write, so that opening never waits for the reader; kept open until the end, so that
    // the line is there whenever the converter opens its end.
    void release() {
        writer_ = ::open(QFile::encodeName(path_).constData(), O_RDWR);
        QVERIFY(writer_ >= 0);
        QCOMPARE(::write(writer_, "\n", 1), 1);
    }

private:
    QString path_;
    bool created_ = false;
    int writer_ = -1;
};

// The stand-in converters (and real ffmpegs) that this process started and has not yet
// reaped: a process is in /proc until its parent has waited for it.
QList<int> converterChildren() {
    QList<int> found;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isNumber = false;
        const int pid = entry.toInt(&isNumber);
        QFile stat("/proc/" + entry + "/stat");
        if (!isNumber || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // "pid (comm) state ppid ...": the name may hold blanks, so split after its ")".
        const QByteArray line = stat.readAll();
        const qsizetype nameEnd = line.lastIndexOf(')');
        const QByteArray name = line.mid(line.indexOf('(') + 1, nameEnd - line.indexOf('(') - 1);
        const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
        if (name == "ffmpeg" && fields.value(1) == self) {
            found << pid;
        }
    }
    return found;
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The message at a conversion's end: over the window, not modal.
QMessageBox* endMessage() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->isVisible() && !box->isModal()) {
            return box;
        }
    }
    return nullptr;
}

// The controls that a conversion switches, and those it leaves alone.
constexpr const char* kSwitched[] = {
    "recordStop", "convertOptions", "convertAndSave", "inputSource",
    "browse",     "bitrate",        "homePage",       "help"};
constexpr const char* kUntouched[] = {"outputPath", "player", "infoPage"};

}  // namespace

// The two ways to each conversion command: the hidden buttons, and the window menu.
enum class Way { Button, WindowMenu };
// The two ways a user closes a message: a click on OK, and Return.
enum class Close { Ok, Return };
// How the window menu is opened: the right mouse button on the window, the menu key or
// Shift+F10 on the control with the focus.
enum class MenuBy { Mouse, MenuKey, ShiftF10 };

// Convert Options, Convert and Save and Stop Conversion on the real main window, through its
// two hidden buttons and its window menu, with the stand-in converter on this test's PATH, and
// once with the real ffmpeg.
class ConvertAndSaveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        systemPath_ = qgetenv("PATH");
        recording_ = folder_.filePath("Recording.mp3");
        QVERIFY(QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=2",
                                             "-ac", "2", recording_}) == 0);
        numberedTake_ = folder_.filePath("Recording 2.mp3");
        QVERIFY(QFile::copy(recording_, numberedTake_));
        QVERIFY(QFile::link(folder_.filePath("gone.mp3"), folder_.filePath("dangling.mp3")));
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        // One window for every test: its start-up lists the sound server's sources.
        infoAddress_ = QStringLiteral("http://127.0.0.1:%1/info.php").arg(closed.serverPort());
        window_ = std::make_unique<CZelmoraDlg>(sound_, infoAddress_);
        window_->OnInitDialog();
        conversion_ = std::make_unique<SessionConversion>(*window_);
        recorder_ = std::make_unique<Recorder>(sound_);
        ConnectMainWindow(*window_, *recorder_, conversion_.get());
    }

    void cleanupTestCase() {
        recorder_.reset();
        conversion_.reset();
        window_.reset();
        QVERIFY(converterChildren().isEmpty());
    }

    void init() {
        qputenv("PATH", QByteArray(ZELMORA_STANDIN_DIR) + ":" + systemPath_);
        for (const char* name :
             {"ARGUMENTS", "HOLD", "IGNORE_TERM", "SAY", "WRITE", "EXIT", "DURATION", "PROGRESS"}) {
            qunsetenv(QByteArray("ZELMORA_STANDIN_").append(name).constData());
        }
        QVERIFY(QDir(folder_.filePath("out")).removeRecursively());
        QVERIFY(QDir(folder_.path()).mkdir("out"));
        // Every test runs the window modally from its hidden state, as the program does.
        QVERIFY(!window_->isVisible());
        // The settings stay as the last test chose them, as in one run of the program: every
        // test that depends on them chooses them itself.
        outputPath()->setText(recording_);
        window_->setWindowTitle("Halvek Zelmora");
        // What the player holds before a command; a folder, so that it shows that it cannot
        // play it and never starts a sound backend.
        WindowControl<COcx1>(*window_, "player")->put_URL(folder_.path());
    }

    void cleanup() {
        if (QMessageBox* box = endMessage()) {
            box->close();
        }
        if (window_->isVisible()) {
            window_->quit();
        }
    }

    void windowMenuOffersTheCommandsBeforeAbout() {
        modally([&] {
            QStringList items;
            for (QAction* item : openWindowMenu()->actions()) {
                if (item->isVisible()) {
                    items << (item->isSeparator() ? QStringLiteral("-") : item->text());
                }
            }
            windowMenu()->hide();
            QCOMPARE(items, QStringList({"Mi&nimize", "&Close", "-", "Con&vert and Save...",
                                         "Convert &Options...", "-", "&Pause Recording",
                                         "Stop &After...", "-", "Add the &Computer's Sound", "-",
                                         "&About Zelmora..."}));
        });
    }

    void recordingThatIsNotThereStopsAtOnce_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << Way::Button << folder_.filePath("Never recorded.mp3");
        QTest::newRow("empty") << Way::Button << "";
        QTest::newRow("dangling link") << Way::Button << folder_.filePath("dangling.mp3");
        QTest::newRow("missing, from the window menu")
            << Way::WindowMenu << folder_.filePath("Never recorded.mp3");
    }
    void recordingThatIsNotThereStopsAtOnce() {
        QFETCH(Way, way);
        QFETCH(QString, path);
        modally([&] {
            outputPath()->setText(path);
            ModalAnswers answers("");
            convertAndSave(way);
            QCOMPARE(answers.messages, QStringList{"Please record a file first."});
            QCOMPARE(answers.messageOwners, QList<QWidget*>{window_.get()});
            QVERIFY(!answers.dialogSeen);
            QCOMPARE(playerUrl(), folder_.path());
        });
    }

    // The dialog opens in the recording's folder and proposes its name with the format's
    // extension. A folder passes the test as a file does; cancelling the dialog changes nothing.
    void cancelledDialogChangesNothing_data() {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("file") << recording_ << "Recording.wma";
        QTest::newRow("numbered take") << numberedTake_ << "Recording 2.wma";
        QTest::newRow("folder") << folder_.filePath("out") << "out.wma";
    }
    void cancelledDialogChangesNothing() {
        QFETCH(QString, recording);
        QFETCH(QString, proposed);
        modally([&] {
            chooseOptions(Way::Button, "wma", "64k", Qt::Key_Return);
            outputPath()->setText(recording);
            ModalAnswers answers("");
            convertAndSave(Way::Button);
            QVERIFY(answers.dialogSeen);
            QCOMPARE(answers.dialogParent, window_.get());
            QCOMPARE(answers.defaultSuffix, "wma");
            QCOMPARE(answers.nameFilters, QStringList{"wma Files (*.wma)"});
            QCOMPARE(answers.folder, folder_.path());
            QCOMPARE(answers.proposedName, proposed);
            QVERIFY(answers.messages.isEmpty());
            QCOMPARE(playerUrl(), folder_.path());
            QCOMPARE(window_->windowTitle(), "Halvek Zelmora");
        });
    }

    // However the target names the recording, the recording is neither changed nor handed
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
        modally([&] {
            QVERIFY(QFile::link(recording_, folder_.filePath("out/link.mp3")));
            QVERIFY(::link(QFile::encodeName(recording_).constData(),
                           QFile::encodeName(folder_.filePath("out/hard.mp3")).constData()) == 0);
            const QByteArray before = readAll(recording_);

            ModalAnswers answers(target);
            convertAndSave(Way::Button);
            QVERIFY(answers.question.contains("already exists"));
            QCOMPARE(answers.messages.size(), 1);
            QVERIFY(
                answers.messages[0].startsWith("The recording cannot be converted into itself"));
            QCOMPARE(readAll(recording_), before);
            QVERIFY(QFileInfo::exists(target));
            QCOMPARE(playerUrl(), folder_.path());
        });
    }

    void missingFolderIsRefused() {
        modally([&] {
            ModalAnswers answers(folder_.filePath("no such folder/Recording.mp3"));
            convertAndSave(Way::Button);
            QVERIFY(!answers.dialogRefused);
            QCOMPARE(answers.messages.size(), 1);
            QVERIFY2(answers.messages[0].startsWith("The folder "),
                     qPrintable(answers.messages[0]));
            QCOMPARE(playerUrl(), folder_.path());
        });
    }

    // The whole run, from the Options dialog on: only confirmed choices reach the converter;
    // the player keeps what it holds throughout; while the converter runs, the window's title
    // tells its progress, every control it switches is off, the window menu's conversion items
    // too, Stop Conversion is offered, and the file the user agreed to replace is still there;
    // all is back, the window's own title too, the target replaced, and a message over the
    // window shown, after, which the user closes.
    void conversionRunsWithTheWindowLockedThenReports_data() {
        QTest::addColumn<Way>("way");
        QTest::addColumn<Close>("close");
        QTest::newRow("buttons, closed by OK") << Way::Button << Close::Ok;
        QTest::newRow("window menu, closed by Return") << Way::WindowMenu << Close::Return;
    }
    void conversionRunsWithTheWindowLockedThenReports() {
        QFETCH(Way, way);
        QFETCH(Close, close);
        modally([&] {
            chooseOptions(way, "wma", "64k", Qt::Key_Return);
            chooseOptions(way, "flac", "32k", Qt::Key_Escape);
            const QString target = folder_.filePath("out/Copy.wma");
            writeFile(target, "an older copy");
            const QString arguments = folder_.filePath("arguments");
            QFile::remove(arguments);
            Hold hold(folder_.filePath("hold"));
            QVERIFY(hold.created());
            qputenv("ZELMORA_STANDIN_ARGUMENTS", QFile::encodeName(arguments));
            qputenv("ZELMORA_STANDIN_WRITE", "converted");
            qputenv("ZELMORA_STANDIN_DURATION", "00:00:30.00");
            qputenv("ZELMORA_STANDIN_PROGRESS", "12600000");

            ModalAnswers answers(target);
            convertAndSave(way);
            QTRY_VERIFY(QFileInfo::exists(arguments));
            QVERIFY(answers.question.contains("already exists"));
            QCOMPARE(playerUrl(), folder_.path());
            QTRY_COMPARE(window_->windowTitle(), "Saving... 42%");
            for (const char* name : kSwitched) {
                QVERIFY2(!WindowControl(*window_, name)->isEnabled(), name);
            }
            for (const char* name : kUntouched) {
                QVERIFY2(WindowControl(*window_, name)->isEnabled(), name);
            }
            QVERIFY(!menuItem("Con&vert and Save...")->isEnabled());
            QVERIFY(!menuItem("Convert &Options...")->isEnabled());
            QVERIFY(menuItem("&Stop Conversion")->isVisible());
            QVERIFY(menuItem("&Stop Conversion")->isEnabled());
            QCOMPARE(readAll(target), "an older copy");

            QStringList words = QString::fromUtf8(readAll(arguments)).split(QChar(0));
            words.removeLast();
            const QString written = words.takeLast();
            QCOMPARE(words, QStringList({"-y", "-progress", "pipe:1", "-stats_period", "0.001",
                                         "-i", recording_, "-b:a", "64k", "-acodec", "wmav2"}));
            QCOMPARE(QFileInfo(written).absolutePath(), folder_.filePath("out"));

            hold.release();
            QTRY_VERIFY(endMessage());
            QMessageBox* box = endMessage();
            QCOMPARE(box->text(), "Converted and Saved\n" + target);
            QCOMPARE(box->windowTitle(), "Zelmora");
            QCOMPARE(box->icon(), QMessageBox::Information);
            QCOMPARE(box->parentWidget(), window_.get());
            QVERIFY(!box->isModal());
            QCOMPARE(QApplication::activeModalWidget(), window_.get());
            QCOMPARE(window_->windowTitle(), "Halvek Zelmora");
            for (const char* name : kSwitched) {
                QVERIFY2(WindowControl(*window_, name)->isEnabled(), name);
            }
            QVERIFY(menuItem("Con&vert and Save...")->isEnabled());
            QVERIFY(menuItem("Convert &Options...")->isEnabled());
            QVERIFY(!menuItem("&Stop Conversion")->isVisible());
            QCOMPARE(readAll(target), "converted");
            QCOMPARE(entries(folder_.filePath("out")), QStringList{"Copy.wma"});
            QCOMPARE(playerUrl(), folder_.path());
            QCOMPARE(WindowControlText(*window_, "outputPath"), recording_);
            QVERIFY(answers.messages.isEmpty());
            closeEndMessage(close);
        });
    }

    // The file the user agreed to replace outlives a converter that fails or is missing.
    void failureIsReportedAndTheOldTargetKept_data() {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Close>("close");
        QTest::newRow("converter fails")
            << true << "The conversion failed: Invalid argument while opening the encoder"
            << Close::Ok;
        QTest::newRow("converter missing")
            << false
            << "The converter \"ffmpeg\" could not be started. Please install FFmpeg and try "
               "again."
            << Close::Return;
    }
    void failureIsReportedAndTheOldTargetKept() {
        QFETCH(bool, installed);
        QFETCH(QString, message);
        QFETCH(Close, close);
        modally([&] {
            qputenv("ZELMORA_STANDIN_EXIT", "1");
            qputenv("ZELMORA_STANDIN_SAY", "Invalid argument while opening the encoder");
            qputenv("ZELMORA_STANDIN_WRITE", "half");
            if (!installed) {
                qputenv("PATH", QFile::encodeName(folder_.filePath("out")));
            }
            const QString target = folder_.filePath("out/Copy.mp3");
            writeFile(target, "an older copy");

            ModalAnswers answers(target);
            convertAndSave(Way::Button);
            QTRY_VERIFY(endMessage());
            QCOMPARE(endMessage()->text(), message);
            QCOMPARE(endMessage()->icon(), QMessageBox::Warning);
            QCOMPARE(window_->windowTitle(), "Halvek Zelmora");
            for (const char* name : kSwitched) {
                QVERIFY2(WindowControl(*window_, name)->isEnabled(), name);
            }
            QCOMPARE(entries(folder_.filePath("out")), QStringList{"Copy.mp3"});
            QCOMPARE(readAll(target), "an older copy");
            closeEndMessage(close);
        });
    }

    // Stop Conversion ends a converter that would never end: asked to, or killed when it
    // ignores the request. Nothing of it is left: no process, no temporary file.
    // Stop Conversion is reached from the keyboard where the focus is left, the Output box,
    // by the menu key or Shift+F10, as from the mouse.
    void stopConversionEndsAConverterThatHolds_data() {
        QTest::addColumn<bool>("ignoresTerm");
        QTest::addColumn<Close>("close");
        QTest::addColumn<MenuBy>("menuBy");
        QTest::newRow("ends when asked") << false << Close::Return << MenuBy::MenuKey;
        QTest::newRow("ignores the request") << true << Close::Ok << MenuBy::ShiftF10;
        QTest::newRow("from the mouse") << false << Close::Ok << MenuBy::Mouse;
    }
    void stopConversionEndsAConverterThatHolds() {
        QFETCH(bool, ignoresTerm);
        QFETCH(Close, close);
        QFETCH(MenuBy, menuBy);
        modally([&] {
            const QString target = folder_.filePath("out/Copy.mp3");
            writeFile(target, "an older copy");
            Hold hold(folder_.filePath("hold"));
            QVERIFY(hold.created());
            qputenv("ZELMORA_STANDIN_WRITE", "part of a file");
            if (ignoresTerm) {
                qputenv("ZELMORA_STANDIN_IGNORE_TERM", "1");
            }
            ModalAnswers answers(target);
            convertAndSave(Way::WindowMenu);
            const QList<int> converter = runningConverter();
            QVERIFY(!converter.isEmpty());

            if (menuBy == MenuBy::Mouse) {
                chooseFromWindowMenu('s');
            } else {
                // The window back in front once the save dialog has gone, as a window manager
                // puts it (the offscreen platform activates no window but one being shown).
                window_->activateWindow();
                QTRY_VERIFY(window_->isActiveWindow());
                QLineEdit* output = outputPath();
                output->setFocus();
                QTRY_VERIFY(output->hasFocus());
                if (menuBy == MenuBy::MenuKey) {
                    // As the window system hands the menu key on: a keyboard request to the
                    // control with the focus.
                    const QPoint centre = output->rect().center();
                    QContextMenuEvent request(QContextMenuEvent::Keyboard, centre,
                                              output->mapToGlobal(centre));
                    QApplication::sendEvent(output, &request);
                } else {
                    QTest::keyClick(window_->windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
                }
                QTRY_VERIFY(windowMenu()->isVisible());
                QTest::keyClick(windowMenu(), 's');
            }
            QTRY_VERIFY_WITH_TIMEOUT(endMessage(), 30000);
            QCOMPARE(endMessage()->text(), "The conversion was stopped.");
            QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(converter[0])));
            QVERIFY(converterChildren().isEmpty());
            QCOMPARE(entries(folder_.filePath("out")), QStringList{"Copy.mp3"});
            QCOMPARE(readAll(target), "an older copy");
            QCOMPARE(window_->windowTitle(), "Halvek Zelmora");
            for (const char* name : kSwitched) {
                QVERIFY2(WindowControl(*window_, name)->isEnabled(), name);
            }
            QVERIFY(!menuItem("&Stop Conversion")->isVisible());
            QVERIFY(window_->isVisible());
            closeEndMessage(close);
        });
    }

    // Closing the window during a conversion asks first: No keeps the window and the
    // conversion; Yes ends the converter, removes its temporary file, and the window ends.
    void closingDuringAConversionAsksFirst() {
        modally([&] {
            const QString target = folder_.filePath("out/Copy.mp3");
            writeFile(target, "an older copy");
            Hold hold(folder_.filePath("hold"));
            QVERIFY(hold.created());
            qputenv("ZELMORA_STANDIN_WRITE", "part of a file");
            ModalAnswers answers(target);
            convertAndSave(Way::Button);
            const QList<int> converter = runningConverter();
            QVERIFY(!converter.isEmpty());

            answers.question.clear();
            answers.questionAnswer = QMessageBox::No;
            window_->close();
            QCOMPARE(answers.question, "A conversion is running. Stop it and quit?");
            QVERIFY(window_->isVisible());
            QCOMPARE(window_->windowTitle(), "Saving...");
            QCOMPARE(converterChildren(), converter);

            answers.question.clear();
            answers.questionAnswer = QMessageBox::Yes;
            window_->close();
            QCOMPARE(answers.question, "A conversion is running. Stop it and quit?");
            QTRY_VERIFY_WITH_TIMEOUT(!window_->isVisible(), 30000);
            QCOMPARE(window_->result(), int(QDialog::Rejected));
            QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(converter[0])));
            QVERIFY(converterChildren().isEmpty());
            QCOMPARE(entries(folder_.filePath("out")), QStringList{"Copy.mp3"});
            QCOMPARE(readAll(target), "an older copy");
            QVERIFY(!endMessage());
        });
    }

    // What OK confirmed in one start is where the next start begins, in this test's home: its
    // settings, and the dialog showing them.
    void optionsAreKeptFromOneStartToTheNext() {
        QSettings("Halvek", "Zelmora").clear();  // what the tests before this one chose
        for (const bool first : {true, false}) {
            CZelmoraDlg window(sound_, infoAddress_);
            window.OnInitDialog();
            SessionConversion conversion(window);
            OnConvertOptions(*conversion.options);
            const QList<QComboBox*> lists = conversion.options->findChildren<QComboBox*>();
            if (first) {
                QCOMPARE(conversion.settings.format, "mp3");
                QCOMPARE(conversion.settings.bitrate, "128k");
                lists[1]->setCurrentText("256k");
                lists[0]->setCurrentText("flac");
                QTest::keyClick(lists[0], Qt::Key_Return);
                QVERIFY(!conversion.options->isVisible());
            } else {
                QCOMPARE(conversion.settings.format, "flac");
                QCOMPARE(conversion.settings.bitrate, "256k");
                QCOMPARE(lists[0]->currentText(), "flac");
                QCOMPARE(lists[1]->currentText(), "256k");
                QVERIFY(!lists[1]->isEnabled());
            }
        }
    }

    // The conversion ends while the question whether to stop it is open: the question goes,
    // unanswered, the window stays and tells how the conversion ended; closed again, it ends
    // without a question.
    void questionGoesWhenTheConversionEnds() {
        modally([&] {
            const QString target = folder_.filePath("out/Copy.mp3");
            writeFile(target, "an older copy");
            Hold hold(folder_.filePath("hold"));
            QVERIFY(hold.created());
            qputenv("ZELMORA_STANDIN_WRITE", "converted");
            ModalAnswers answers(target);
            convertAndSave(Way::Button);
            QVERIFY(!runningConverter().isEmpty());

            // The question whether to replace the older copy was answered on the way: only the
            // close question may release the converter.
            answers.question.clear();
            answers.questionAnswer = QMessageBox::NoButton;
            bool ended = false;
            bool questionWent = false;
            Script script;
            // The close request runs from the event loop and holds there while the question is
            // open; the steps after it run under the question. The end message comes once the
            // conversion's end has been shown to the window: a question still open then has
            // outlived its cause, and is answered No so that the test goes on.
            script.when([] { return true; }, [&] { window_->close(); })
                .when([&] { return OpenBox() != nullptr && !answers.question.isEmpty(); },
                      [&] { hold.release(); })
                .when([&] { return endMessage() != nullptr; },
                      [&] {
                          questionWent = OpenBox() == nullptr;
                          if (!questionWent) {
                              pressByMouse(OpenBox()->button(QMessageBox::No));
                          }
                          ended = true;
                      });
            script.start();
            QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
            QVERIFY(questionWent);
            QCOMPARE(answers.question, "A conversion is running. Stop it and quit?");
            QVERIFY(window_->isVisible());
            QCOMPARE(endMessage()->text(), "Converted and Saved\n" + target);
            QCOMPARE(readAll(target), "converted");
            closeEndMessage(Close::Ok);

            answers.question.clear();
            window_->close();
            QVERIFY(!window_->isVisible());
            QVERIFY(answers.question.isEmpty());
        });
    }

    // With the real ffmpeg, from the confirmed choices to the file; the save dialog adds the
    // format's extension to a name without one.
    void realConverterWritesTheChosenFormat() {
        modally([&] {
            qputenv("PATH", systemPath_);
            chooseOptions(Way::WindowMenu, "ac3", "64k", Qt::Key_Return);

            ModalAnswers answers(folder_.filePath("out/Copy"));
            convertAndSave(Way::WindowMenu);
            QTRY_VERIFY_WITH_TIMEOUT(endMessage(), 30000);
            QCOMPARE(endMessage()->text(),
                     "Converted and Saved\n" + folder_.filePath("out/Copy.ac3"));
            QProcess ffprobe;
            ffprobe.start("ffprobe", {"-v", "error", "-show_entries", "stream=codec_name,bit_rate",
                                      "-of", "csv=p=0", folder_.filePath("out/Copy.ac3")});
            QVERIFY(ffprobe.waitForFinished(-1));
            QCOMPARE(ffprobe.readAllStandardOutput().trimmed(), "ac3,64000");
        });
    }

private:
    // Runs `body` inside the window's own modal run (exec() on the hidden window, as the
    // program's start does), once the window is active; the run ends after `body` unless
    // `body` has ended it.
    void modally(const std::function<void()>& body) {
        bool ran = false;
        Script script;
        script.when([this] { return window_->isActiveWindow(); },
                    [&] {
                        QVERIFY(QGuiApplication::modalWindow() == window_->windowHandle());
                        body();
                        ran = true;
                        // What a failed body may have left open: a menu, a conversion. Waited
                        // for by hand: the QTRY macros wait no more once a test has failed.
                        while (QWidget* popup = QApplication::activePopupWidget()) {
                            popup->close();
                        }
                        conversion_->converter.stop(Converter::Report::Silently);
                        const QDeadlineTimer deadline(30000);
                        while (conversion_->converter.isRunning() && !deadline.hasExpired()) {
                            QTest::qWait(10);
                        }
                        const bool stopped = !conversion_->converter.isRunning();
                        if (window_->isVisible()) {
                            window_->quit();
                        }
                        QVERIFY(stopped);
                    });
        script.start();
        window_->exec();
        QVERIFY(ran);
    }

    // Closes the end message as a user does, and checks that it has gone.
    static void closeEndMessage(Close how) {
        const QPointer<QMessageBox> box = endMessage();
        QVERIFY(box);
        if (how == Close::Ok) {
            pressByMouse(box->button(QMessageBox::Ok));
        } else {
            QTRY_VERIFY(box->isActiveWindow());
            pressReturn(box);
        }
        QTRY_VERIFY(box.isNull() || !box->isVisible());
    }

    QMenu* windowMenu() const {
        return window_->findChild<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QAction* menuItem(const QString& text) const {
        for (QAction* item : windowMenu()->actions()) {
            if (item->text() == text) {
                return item;
            }
        }
        return nullptr;
    }
    // The right mouse button, or the menu key, opens the window menu.
    QMenu* openWindowMenu() {
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                  window_->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(window_.get(), &request);
        QMenu* menu = windowMenu();
        [&] { QTRY_VERIFY(menu->isVisible()); }();
        return menu;
    }
    // An item by its access key, as the user picks it.
    void chooseFromWindowMenu(char key) { QTest::keyClick(openWindowMenu(), key); }

    void convertAndSave(Way way) {
        if (way == Way::Button) {
            WindowControl<QPushButton>(*window_, "convertAndSave")->click();
        } else {
            chooseFromWindowMenu('v');
        }
    }

    // Opens the Options dialog, picks both entries and leaves by `key`.
    void chooseOptions(Way way, const QString& format, const QString& bitrate, Qt::Key key) {
        if (way == Way::Button) {
            WindowControl<QPushButton>(*window_, "convertOptions")->click();
        } else {
            chooseFromWindowMenu('o');
        }
        auto* options = window_->findChild<COptionsDialog*>();
        QVERIFY(options && options->isVisible());
        const QList<QComboBox*> lists = options->findChildren<QComboBox*>();
        lists[0]->setCurrentText(format);
        lists[1]->setCurrentText(bitrate);
        QTest::keyClick(lists[0], key);
        QVERIFY(!options->isVisible());
    }

    // The held converter, once it has started and written the start of its file (under a
    // hidden name beside the target).
    QList<int> runningConverter() {
        [&] {
            QTRY_COMPARE(converterChildren().size(), 1);
            QTRY_COMPARE(entries(folder_.filePath("out")).size(), 2);
        }();
        return converterChildren();
    }

    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString playerUrl() const { return WindowControl<COcx1>(*window_, "player")->settings().URL; }
    QLineEdit* outputPath() const { return WindowControl<QLineEdit>(*window_, "outputPath"); }

    QTemporaryDir folder_;
    QByteArray systemPath_;
    QString recording_;
    QString numberedTake_;
    QString infoAddress_;
    PulseCaptureSystem sound_;
    std::unique_ptr<CZelmoraDlg> window_;
    std::unique_ptr<SessionConversion> conversion_;  // made after the window, gone before it
    std::unique_ptr<Recorder> recorder_;
};

QTEST_MAIN(ConvertAndSaveTest)
#include "ConvertAndSaveTest.moc"
