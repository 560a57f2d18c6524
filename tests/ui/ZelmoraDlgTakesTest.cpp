// SPDX-License-Identifier: GPL-3.0-or-later
// Takes through the main window, run modally on real widgets with Qt's own file dialog and
// message boxes, the real recorder and LAME, sound from the stand-in capture system on a
// controlled clock (a source that gives no sound is had on cue), and a small disk of its own
// (private-mounts.sh --small-disk): no take replaces another, and nothing that stands at a
// take's name, or beside it, is lost or written through.
#include <sys/statvfs.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>

#include "ClockedCaptureSystem.h"
#include "EventLoopWait.h"
#include "MainWindowProbe.h"
#include "RecordedSound.h"
#include "Recorder.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

constexpr uint64_t kRate = 44100;

enum class Fault {
    LinkAtTheShownName,      // put there after the window showed the name
    LinkWhileTheTakeStarts,  // a dangling one, put there between the press and the file's open
    LinkAtABrowsedFile,      // put over the file chosen with Browse, after it was chosen
    StopBeforeAnySound,      // over an earlier take chosen with Browse
    FullDiskAtTheStart,
    FolderDeletedMidTake,
};

// The stand-in capture system, with something done as each device opens: on the recorder's
// worker, after the Record press and before the take's file is opened.
class CaptureWithOpeningHook final : public CaptureSystem {
public:
    explicit CaptureWithOpeningHook(ClockedCaptureSystem& inner) : m_inner(inner) {}
    std::vector<CaptureSource> sources() override { return m_inner.sources(); }
    std::unique_ptr<CaptureDevice> open(const std::string& sourceName, const CaptureFormat& format,
                                        CaptureCallback callback, std::string& error) override {
        if (onOpen) {
            onOpen();
        }
        return m_inner.open(sourceName, format, std::move(callback), error);
    }
    std::function<void()> onOpen;  // set before Record, read only on the worker afterwards

private:
    ClockedCaptureSystem& m_inner;
};

// In the window's player's place: the files handed to it are noted instead of played, and the
// player's backend is never made: the media stack's threads (GStreamer, glib) are not
// instrumented, and under ThreadSanitizer they are all false alarms. The player itself is
// tested on its own.
struct PlayerNotPlaying {
    QString played;  // what the player holds: the latest file handed to it
    TakePlayer player() {
        return {[this](const QString& path) { played = path; }, [] {}};
    }
};

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& contents) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

QStringList FilesIn(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end());
    return names;
}

// Fills the disk that holds `folder` until nothing is left; the filler goes with the object.
class FullDisk {
public:
    explicit FullDisk(const QString& disk) : m_path(QDir(disk).filePath("filler")) {
        struct statvfs space {};
        if (statvfs(QFile::encodeName(disk).constData(), &space) != 0) {
            return;
        }
        QFile filler(m_path);
        const QByteArray block(int(uint64_t(space.f_bavail) * space.f_frsize), '\0');
        m_full = filler.open(QIODevice::WriteOnly) && filler.write(block) == block.size() &&
                 filler.flush() && statvfs(QFile::encodeName(disk).constData(), &space) == 0 &&
                 space.f_bavail == 0;
    }
    ~FullDisk() { QFile::remove(m_path); }
    bool full() const { return m_full; }

private:
    QString m_path;
    bool m_full = false;
};

}  // namespace

Q_DECLARE_METATYPE(Fault)

class TestZelmoraDlgTakes : public QObject {
    Q_OBJECT

private slots:
    void recordStopRecordStopKeepsBothTakes();
    void nothingAtTheNameIsLostOrFollowed_data();
    void nothingAtTheNameIsLostOrFollowed();

private:
    const QString m_infoAddress = QStringLiteral("http://127.0.0.1:1/info.php?n=zelmora");
};

// The second take goes to a name of its own: the first stays as it was, and each Stop hands
// the player the take just made.
void TestZelmoraDlgTakes::recordStopRecordStopKeepsBothTakes() {
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    const QString first = folder.filePath("Recording.mp3");
    const QString second = folder.filePath("Recording 2.mp3");
    ClockedCaptureSystem capture;
    CZelmoraDlg dialog(capture, m_infoAddress);
    dialog.OnInitDialog();
    PlayerNotPlaying told;
    Recorder recorder(capture);
    ConnectMainWindow(dialog, recorder, told.player());
    SetWindowControlText(dialog, "outputPath", first);

    auto* recordStop = WindowControl<QPushButton>(dialog, "recordStop");
    const auto take = [&](double seconds) {
        recordStop->click();
        if (!RunEventsUntil([&] { return capture.capturing(); })) {
            return false;
        }
        capture.advance(uint64_t(seconds * kRate));
        recordStop->click();
        return RunEventsUntil([&] { return !dialog.isRecording() && !recorder.isRecording(); });
    };
    QByteArray firstTake;
    QString shownAfterFirst, playedAfterFirst;
    bool bothTaken = false;
    QTimer::singleShot(0, &dialog, [&] {
        if (take(1.0)) {
            firstTake = Contents(first);
            shownAfterFirst = WindowControlText(dialog, "outputPath");
            playedAfterFirst = told.played;
            bothTaken = take(2.0);
        }
        dialog.reject();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(bothTaken);

    QCOMPARE(shownAfterFirst, second);
    QCOMPARE(playedAfterFirst, first);
    QCOMPARE(told.played, second);
    QCOMPARE(WindowControlText(dialog, "outputPath"), folder.filePath("Recording 3.mp3"));
    QVERIFY(!firstTake.isEmpty());
    QCOMPARE(Contents(first), firstTake);
    QCOMPARE(FilesIn(folder.path()), QStringList({"Recording 2.mp3", "Recording.mp3"}));
    for (const auto& [path, seconds] : {std::pair{first, 1.0}, std::pair{second, 2.0}}) {
        const RecordedSound recorded = ReadRecording(path);
        QVERIFY2(recorded.ok(), qPrintable(path));
        QVERIFY2(qAbs(recorded.seconds() - seconds) < 1152.0 / kRate,
                 qPrintable(QString::number(recorded.seconds())));
    }
}

// In each row the folder first holds the user's notes.txt and an earlier take, Interview.mp3.
// "{}" in a text stands for the row's folder.
void TestZelmoraDlgTakes::nothingAtTheNameIsLostOrFollowed_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("told");        // the message at the end; empty: none
    QTest::addColumn<QString>("take");        // where the take is; empty: nowhere
    QTest::addColumn<double>("seconds");      // of sound in it
    QTest::addColumn<QString>("shownAfter");  // in the Output box at the end
    QTest::addColumn<QStringList>("files");   // what the folder holds at the end
    QTest::newRow("link at the shown name")
        << Fault::LinkAtTheShownName << QString() << "Recording 2.mp3" << 1.0 << "Recording 3.mp3"
        << QStringList{"Interview.mp3", "Recording 2.mp3", "Recording.mp3", "notes.txt"};
    QTest::newRow("dangling link while the take starts")
        << Fault::LinkWhileTheTakeStarts << QString() << "Recording 2.mp3" << 1.0
        << "Recording 3.mp3"
        << QStringList{"Interview.mp3", "Recording 2.mp3", "Recording.mp3", "notes.txt"};
    QTest::newRow("link at a browsed file")
        << Fault::LinkAtABrowsedFile
        << "{}/Interview.mp3 has become a symbolic link since it was chosen, so it was not "
           "recorded into and the file it leads to was left alone. Please choose the file "
           "again. Nothing was recorded."
        << QString() << 0.0 << "Interview.mp3" << QStringList{"Interview.mp3", "notes.txt"};
    QTest::newRow("Stop before any sound over an earlier take")
        << Fault::StopBeforeAnySound
        << "No sound was recorded; {}/Interview.mp3 was left as it was." << QString() << 0.0
        << "Interview.mp3" << QStringList{"Interview.mp3", "notes.txt"};
    QTest::newRow("full disk at the start")
        << Fault::FullDiskAtTheStart
        << "Nothing could be written to {}/Interview 2.mp3 (No space left on device), so the "
           "recording was stopped. Nothing was recorded."
        << QString() << 0.0 << "Interview 2.mp3" << QStringList{"Interview.mp3", "notes.txt"};
    QTest::newRow("folder deleted mid-take")
        << Fault::FolderDeletedMidTake
        << "The folder of {}/takes/Interview.mp3 was deleted during the recording. The "
           "recording has been saved as {}/Interview 2.mp3."
        << "Interview 2.mp3" << 2.0 << "Interview 3.mp3"
        << QStringList{"Interview 2.mp3", "Interview.mp3", "notes.txt"};
}

void TestZelmoraDlgTakes::nothingAtTheNameIsLostOrFollowed() {
    QFETCH(Fault, fault);
    QFETCH(QString, told);
    QFETCH(QString, take);
    QFETCH(double, seconds);
    QFETCH(QString, shownAfter);
    QFETCH(QStringList, files);

    const QByteArray smallDisk = qgetenv("ZELMORA_SMALL_DISK");
    QVERIFY2(!smallDisk.isEmpty(), "run through tests/recorder/private-mounts.sh --small-disk");
    QTemporaryDir temporary(fault == Fault::FullDiskAtTheStart
                                ? QDir(QFile::decodeName(smallDisk)).filePath("takes-XXXXXX")
                                : QDir::tempPath() + "/takes-XXXXXX");
    QVERIFY(temporary.isValid());
    const QDir folder(temporary.path());
    const auto at = [&](const QString& name) { return folder.filePath(name); };
    std::map<QString, QByteArray> earlier = {{"notes.txt", "the user's own notes\n"},
                                             {"Interview.mp3", "an earlier take"}};
    for (const auto& [name, contents] : earlier) {
        QVERIFY(Write(at(name), contents));
    }

    ClockedCaptureSystem capture;
    CaptureWithOpeningHook hooked(capture);
    CZelmoraDlg dialog(hooked, m_infoAddress);
    dialog.OnInitDialog();
    PlayerNotPlaying shown;
    Recorder recorder(hooked);
    ConnectMainWindow(dialog, recorder, shown.player());

    // Whatever opens over the window is answered as it opens, whenever that is: the file
    // dialog gets the file to choose, its question whether to replace it Yes, a message OK.
    // The file dialog's Return is pressed from the event loop, not from inside this poll, which
    // must go on to answer the question it may ask.
    QString browseTo;
    QStringList messages;
    QPointer<QWidget> answered;
    QTimer answer;
    answer.callOnTimeout([&] {
        QWidget* open = QApplication::activeModalWidget();
        if (open == nullptr || open == &dialog || open == answered || !open->isVisible()) {
            return;
        }
        answered = open;
        if (auto* files = qobject_cast<QFileDialog*>(open); files != nullptr) {
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            name->setText(browseTo);
            QMetaObject::invokeMethod(
                name, [name] { QTest::keyClick(name, Qt::Key_Return); }, Qt::QueuedConnection);
        } else if (auto* box = qobject_cast<QMessageBox*>(open); box != nullptr) {
            if (box->parentWidget() == &dialog) {
                messages << box->text();
            }
            box->button(box->button(QMessageBox::Yes) != nullptr ? QMessageBox::Yes
                                                                 : QMessageBox::Ok)
                ->click();
        }
    });
    answer.start(10);

    auto* recordStop = WindowControl<QPushButton>(dialog, "recordStop");
    const auto idle = [&] {
        return RunEventsUntil([&] { return !dialog.isRecording() && !recorder.isRecording(); });
    };
    const auto capturing = [&] { return RunEventsUntil([&] { return capture.capturing(); }); };
    // The row, from inside the window's modal run; a failed check ends it early.
    const auto run = [&] {
        switch (fault) {
            case Fault::LinkAtTheShownName:
                SetWindowControlText(dialog, "outputPath", at("Recording.mp3"));
                QVERIFY(QFile::link(at("notes.txt"), at("Recording.mp3")));
                recordStop->click();
                QVERIFY(capturing());
                capture.advance(kRate);
                recordStop->click();
                break;
            case Fault::LinkWhileTheTakeStarts:
                SetWindowControlText(dialog, "outputPath", at("Recording.mp3"));
                hooked.onOpen = [&] { QFile::link(at("gone.mp3"), at("Recording.mp3")); };
                recordStop->click();
                QVERIFY(capturing());
                capture.advance(kRate);
                recordStop->click();
                QVERIFY(QFileInfo(at("Recording.mp3")).isSymLink());
                break;
            case Fault::LinkAtABrowsedFile:
                browseTo = at("Interview.mp3");
                dialog.OnBrowse();
                QCOMPARE(WindowControlText(dialog, "outputPath"), at("Interview.mp3"));
                earlier.erase("Interview.mp3");
                QVERIFY(QFile::remove(at("Interview.mp3")));
                QVERIFY(QFile::link(at("notes.txt"), at("Interview.mp3")));
                recordStop->click();
                QVERIFY(idle());
                break;
            case Fault::StopBeforeAnySound:
                browseTo = at("Interview.mp3");
                dialog.OnBrowse();
                QCOMPARE(WindowControlText(dialog, "outputPath"), at("Interview.mp3"));
                recordStop->click();
                QVERIFY(capturing());
                recordStop->click();
                break;
            case Fault::FullDiskAtTheStart: {
                SetWindowControlText(dialog, "outputPath", at("Interview.mp3"));
                const FullDisk full(QFile::decodeName(smallDisk));
                QVERIFY(full.full());
                recordStop->click();
                QVERIFY(capturing());
                capture.advance(kRate);
                QVERIFY(idle());
                break;
            }
            case Fault::FolderDeletedMidTake:
                QVERIFY(folder.mkdir("takes"));
                SetWindowControlText(dialog, "outputPath", at("takes/Interview.mp3"));
                recordStop->click();
                QVERIFY(capturing());
                capture.advance(kRate);
                QVERIFY(QDir(at("takes")).removeRecursively());
                capture.advance(kRate);
                recordStop->click();
                break;
        }
        QVERIFY(idle());
    };
    QTimer::singleShot(0, &dialog, [&] {
        run();
        dialog.reject();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    if (QTest::currentTestFailed()) {
        return;
    }

    told.replace("{}", folder.path());
    QCOMPARE(messages, told.isEmpty() ? QStringList() : QStringList{told});
    for (const auto& [name, contents] : earlier) {
        QCOMPARE(Contents(at(name)), contents);
    }
    QCOMPARE(FilesIn(folder.path()), files);
    for (const char* link : {"Recording.mp3", "Interview.mp3"}) {
        if (QFileInfo(at(link)).isSymLink()) {  // as it was put there
            QCOMPARE(QFileInfo(at(link)).symLinkTarget(),
                     at(fault == Fault::LinkWhileTheTakeStarts ? "gone.mp3" : "notes.txt"));
        }
    }
    QCOMPARE(WindowControlText(dialog, "outputPath"), at(shownAfter));
    const QString played = shown.played;
    if (take.isEmpty()) {
        QCOMPARE(played, fault == Fault::StopBeforeAnySound ? at("Interview.mp3") : QString());
        return;
    }
    QCOMPARE(played, at(take));
    const RecordedSound recorded = ReadRecording(at(take));
    QVERIFY2(recorded.ok(), qPrintable(QString::fromStdString(recorded.decoded.error)));
    QVERIFY2(qAbs(recorded.seconds() - seconds) < 1152.0 / kRate,
             qPrintable(QString::number(recorded.seconds())));
}

QTEST_MAIN(TestZelmoraDlgTakes)
#include "ZelmoraDlgTakesTest.moc"
