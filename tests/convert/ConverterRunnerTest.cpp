// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "ConversionRunner.h"

// The runner and the conversion's ends, against a stand-in converter on this test's own PATH:
// it shows the exact arguments and fails on cue, which the real ffmpeg cannot.
class ConverterRunner : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        // Taken before the first init() changes PATH, so that init() can build on the original
        // value each time instead of adding to its own result.
        systemPath_ = qgetenv("PATH");
        QFile recording(folder_.filePath("recording.mp3"));
        QVERIFY(recording.open(QIODevice::WriteOnly));
        // The file is closed, and its bytes written out, when the QFile goes out of scope.
        recording.write("sound");
    }

    void init() {
        qputenv("PATH", QByteArray(ZELMORA_STANDIN_DIR) + ":" + systemPath_);
        for (const char* name : {"ARGUMENTS", "STDIN", "FLOOD_LINES", "SAY", "SAY_OUTPUT", "WRITE",
                                 "EXIT", "PID", "HOLD"}) {
            qunsetenv(QByteArray("ZELMORA_STANDIN_").append(name).constData());
        }
        QDir targets(folder_.filePath("targets"));
        QVERIFY(targets.removeRecursively());
        QVERIFY(QDir(folder_.path()).mkdir("targets"));
    }

    void argumentsAreExact_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QStringList>("codecWords");
        // Only wma names its codec; for the other two formats the argument list must not contain
        // one.
        QTest::newRow("wma") << "wma"
                             << "64k" << QStringList{"-acodec", "wmav2"};
        QTest::newRow("mp3") << "mp3"
                             << "128k" << QStringList{};
        QTest::newRow("flac") << "flac"
                              << "32k" << QStringList{};
    }
    void argumentsAreExact() {
        QFETCH(QString, format);
        QFETCH(QString, bitrate);
        QFETCH(QStringList, codecWords);
        const QString argumentsFile = folder_.filePath("arguments");
        qputenv("ZELMORA_STANDIN_ARGUMENTS", QFile::encodeName(argumentsFile));
        qputenv("ZELMORA_STANDIN_WRITE", "converted");
        const QString target = folder_.filePath("targets/Recording." + format);

        const ConversionOutcome outcome =
            convertRecording({folder_.filePath("recording.mp3"), format, bitrate, target});
        QCOMPARE(outcome.end, ConversionOutcome::End::Converted);
        QCOMPARE(outcome.message, "Converted and Saved\n" + target);

        QStringList arguments = readArguments(argumentsFile);
        QVERIFY(!arguments.isEmpty());
        // The output path is a fresh temporary name on each run, so it is taken off before the
        // exact comparison and checked by its properties instead.
        const QString written = arguments.takeLast();
        // The order counts as well: ffmpeg applies options to the file that follows them, so the
        // bitrate and codec words must stand after the input and before the output.
        QCOMPARE(arguments,
                 QStringList({"-y", "-progress", "pipe:1", "-stats_period", "0.001", "-i",
                              folder_.filePath("recording.mp3"), "-b:a", bitrate}) +
                     codecWords);
        // It wrote beside the target, under a name that keeps the extension, and the result
        // was moved to the target.
        QCOMPARE(QFileInfo(written).absolutePath(), folder_.filePath("targets"));
        QCOMPARE(QFileInfo(written).suffix(), format);
        // The temporary name has to be gone, which tells a move from a copy.
        QVERIFY(!QFileInfo::exists(written));
        QCOMPARE(readAll(target), "converted");
        QCOMPARE(QDir(folder_.filePath("targets")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Recording." + format});
    }

    // ffmpeg reads key commands from its standard input, so one that inherited a terminal could
    // swallow keys or stop to ask a question.
    void standardInputIsTheNullDevice() {
        const QString stdinFile = folder_.filePath("stdin");
        qputenv("ZELMORA_STANDIN_STDIN", QFile::encodeName(stdinFile));
        const ProcessResult result = RunHiddenProcess("ffmpeg", {});
        QCOMPARE(result.end, ProcessResult::End::Exited);
        QCOMPARE(readAll(stdinFile).trimmed(), "/dev/null");
    }

    void floodOfOutputIsReadAndItsLastLinesKept() {
        // This is far more than a pipe holds. A runner that waited for the end before reading
        // would hang, with the converter blocked on a full pipe.
        qputenv("ZELMORA_STANDIN_FLOOD_LINES", "200000");
        qputenv("ZELMORA_STANDIN_SAY", "Conversion failed!");
        qputenv("ZELMORA_STANDIN_EXIT", "69");
        const ProcessResult result = RunHiddenProcess("ffmpeg", {});
        QCOMPARE(result.end, ProcessResult::End::Exited);
        QCOMPARE(result.exitCode, 69);
        QCOMPARE(result.lastLines.last(), "Conversion failed!");
        // The lines kept before the final message must come from the flood, so the tail holds more
        // than the message alone.
        QVERIFY(result.lastLines.first().startsWith("frame="));
    }

    void failureIsReportedAndLeavesNoTarget_data() {
        QTest::addColumn<QByteArray>("exitCode");
        QTest::addColumn<QByteArray>("say");
        QTest::addColumn<QByteArray>("sayAboutOutput");
        QTest::addColumn<QString>("message");
        QTest::newRow("exits 1 after writing")
            << QByteArray("1") << QByteArray("Error while encoding: Invalid argument")
            << QByteArray() << "The conversion failed: Error while encoding: Invalid argument";
        // With no words from the converter to pass on, the message falls back to the exit code.
        QTest::newRow("exits 1 silently") << QByteArray("1") << QByteArray() << QByteArray()
                                          << "The conversion failed: ffmpeg ended with code 1.";
        // ffmpeg names the file it writes; the user is told the name of the target.
        QTest::newRow("names its output")
            << QByteArray("1") << QByteArray() << QByteArray("Permission denied")
            << "The conversion failed: " + folder_.filePath("targets/Recording.wav") +
                   ": Permission denied";
    }
    void failureIsReportedAndLeavesNoTarget() {
        QFETCH(QByteArray, exitCode);
        QFETCH(QByteArray, say);
        QFETCH(QByteArray, sayAboutOutput);
        QFETCH(QString, message);
        qputenv("ZELMORA_STANDIN_EXIT", exitCode);
        qputenv("ZELMORA_STANDIN_SAY", say);
        qputenv("ZELMORA_STANDIN_SAY_OUTPUT", sayAboutOutput);
        // The converter leaves a partial file before it fails, so there is something to clean up.
        qputenv("ZELMORA_STANDIN_WRITE", "half a file");
        const QString target = folder_.filePath("targets/Recording.wav");

        const ConversionOutcome outcome =
            convertRecording({folder_.filePath("recording.mp3"), "wav", "64k", target});
        QCOMPARE(outcome.end, ConversionOutcome::End::Failed);
        QCOMPARE(outcome.message, message);
        // Hidden entries count, so neither the target nor the partial file under its temporary
        // name may remain.
        QVERIFY(QDir(folder_.filePath("targets"))
                    .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }

    void successWithoutAFileIsAFailure() {
        const QString target = folder_.filePath("targets/Recording.wav");
        const ConversionOutcome outcome =
            convertRecording({folder_.filePath("recording.mp3"), "wav", "64k", target});
        QCOMPARE(outcome.end, ConversionOutcome::End::Failed);
        QCOMPARE(outcome.message, "The conversion failed: ffmpeg wrote no file.");
        QVERIFY(!QFileInfo::exists(target));
    }

    void missingConverterIsReported() {
        qputenv("PATH", QFile::encodeName(folder_.filePath("targets")));
        const ProcessResult result = RunHiddenProcess("ffmpeg", {});
        // NotStarted is kept apart from Exited and Crashed, so the user can be told to install
        // FFmpeg instead of being shown an exit code.
        QCOMPARE(result.end, ProcessResult::End::NotStarted);
        const QString target = folder_.filePath("targets/Recording.wav");
        const ConversionOutcome outcome =
            convertRecording({folder_.filePath("recording.mp3"), "wav", "64k", target});
        QCOMPARE(outcome.end, ConversionOutcome::End::Failed);
        QCOMPARE(outcome.message,
                 "The converter \"ffmpeg\" could not be started. Please install FFmpeg and try "
                 "again.");
        QVERIFY(!QFileInfo::exists(target));
    }

    // A program killed in the middle of a conversion takes its converter along; the file the
    // converter was writing goes at the next conversion into that folder. What is not surely
    // an abandoned file of ours stays: one a running conversion holds, a link, a folder, a
    // name of another pattern.
    void killedProgramsConverterEndsAndItsFileGoesNextTime() {
        const QString targets = folder_.filePath("targets");
        const QString target = targets + "/Copy.wav";
        const QString pidFile = folder_.filePath("converter.pid");
        const QString hold = folder_.filePath("hold");
        QFile::remove(pidFile);
        QFile::remove(hold);
        // Opening a FIFO for reading blocks until someone opens it for writing. This test never
        // does, so the converter can be held in the middle of its work for as long as needed.
        QVERIFY(::mkfifo(QFile::encodeName(hold).constData(), 0600) == 0);
        qputenv("ZELMORA_STANDIN_PID", QFile::encodeName(pidFile));
        qputenv("ZELMORA_STANDIN_WRITE", "part of a file");
        qputenv("ZELMORA_STANDIN_HOLD", QFile::encodeName(hold));

        QProcess program;
        // The conversion runs in a program of its own because SIGKILL has to hit the process that
        // started the converter, and that cannot be the test.
        program.start(ZELMORA_CONVERT_UNTIL_KILLED, {folder_.filePath("recording.mp3"), target});
        QVERIFY(program.waitForStarted(-1));
        // The file may exist for a moment before the number is in it, so the wait is for its
        // content.
        QTRY_VERIFY_WITH_TIMEOUT(!readAll(pidFile).trimmed().isEmpty(), 30000);
        // For process 4711 this is "/proc/4711", a path that exists until the process has been
        // reaped.
        const QByteArray converter = "/proc/" + readAll(pidFile).trimmed();
        QTRY_VERIFY_WITH_TIMEOUT(entries(targets).size() == 1, 30000);
        const QString abandoned = entries(targets).constFirst();
        QVERIFY2(abandoned.startsWith(".zelmora-"), qPrintable(abandoned));
        // The name can show up before the bytes do, so the content is polled as well.
        QTRY_COMPARE(readAll(targets + "/" + abandoned), "part of a file");

        // SIGKILL cannot be caught, so the program gets no chance to stop its converter or remove
        // the file. Whatever ends the converter must have been set up beforehand.
        QVERIFY(::kill(pid_t(program.processId()), SIGKILL) == 0);
        QVERIFY(program.waitForFinished(-1));
        // Gone, or dead and waiting for whoever took it over to reap it.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(converter) || processState(converter) == 'Z',
                                 30000);
        // The partial file is still there and no target has appeared; cleaning up is left to the
        // next conversion.
        QCOMPARE(entries(targets), QStringList{abandoned});

        const QString held = ".zelmora-0000abcd-Other.wav";
        QFile heldFile(targets + "/" + held);
        // A write lock needs a descriptor that is open for writing. The file also has to stay open
        // until the conversion below is over, since closing it drops the lock.
        QVERIFY(heldFile.open(QIODevice::ReadWrite));
        // The braces zero the rest: start and length 0 cover the whole file, and an open file
        // description lock requires l_pid to be 0.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // This lock belongs to the open file, not to the process. convertRecording() runs in this
        // same process, where an ordinary F_SETLK lock would not conflict with another attempt, so
        // the file would look free.
        QVERIFY(::fcntl(heldFile.handle(), F_OFD_SETLK, &lock) == 0);
        QVERIFY(QFile::link(targets + "/" + held, targets + "/.zelmora-0000beef-Link.wav"));
        QVERIFY(QDir(targets).mkdir(".zelmora-0000cafe-Folder.wav"));
        // "other" stands where the names above have eight hex digits, so the prefix alone must not
        // be enough for a file to be removed.
        QFile other(targets + "/.zelmora-other-Copy.wav");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();

        // Without the FIFO the next conversion can run to its end.
        qunsetenv("ZELMORA_STANDIN_HOLD");
        qputenv("ZELMORA_STANDIN_WRITE", "converted");
        const ConversionOutcome outcome =
            convertRecording({folder_.filePath("recording.mp3"), "wav", "64k", target});
        QCOMPARE(outcome.end, ConversionOutcome::End::Converted);
        QCOMPARE(readAll(target), "converted");
        // The abandoned file is the one name missing from this list. The order is that of
        // entries(): names with a leading dot first, digits before letters.
        QCOMPARE(
            entries(targets),
            QStringList({".zelmora-0000abcd-Other.wav", ".zelmora-0000beef-Link.wav",
                         ".zelmora-0000cafe-Folder.wav", ".zelmora-other-Copy.wav", "Copy.wav"}));
    }

    void crashIsReported() {
        const QString crasher = folder_.filePath("targets/ffmpeg");
        QFile script(crasher);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // The shell sends the signal to itself, so the process really dies from it. The
        // interpreter is given by its full path and kill is built into the shell, so the narrowed
        // PATH below does no harm.
        script.write("#!/bin/sh\nkill -SEGV $$\n");
        // Closed before it is run, because Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        // The read permission is needed too, since the shell has to open the script itself.
        QVERIFY(script.setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner));
        qputenv("PATH", QFile::encodeName(folder_.filePath("targets")));
        QCOMPARE(RunHiddenProcess("ffmpeg", {}).end, ProcessResult::End::Crashed);
    }

private:
    // System entries are included so that special files and broken links would be listed too, and
    // sorting by name gives the comparisons a fixed order.
    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // The state letter of the process at /proc/PID.
    static char processState(const QByteArray& proc) {
        const QByteArray stat = readAll(QString::fromLatin1(proc + "/stat"));
        // The line looks like "4711 (ffmpeg) S 1 ...". The name in parentheses may itself hold
        // spaces or parentheses, so the search starts from the end, and the state is two
        // characters after the last ")".
        const qsizetype nameEnd = stat.lastIndexOf(')');
        // If the process has gone, the text is empty and nameEnd is -1. The '?' is not 'Z', so the
        // caller polls again and then finds that the path no longer exists.
        return nameEnd >= 0 && stat.size() > nameEnd + 2 ? stat[nameEnd + 2] : '?';
    }
    // A file that cannot be opened reads as empty, which lets callers poll for one that has not
    // been written yet; they cannot tell the two apart.
    static QByteArray readAll(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList readArguments(const QString& path) {
        QStringList arguments;
        // A NUL ends each argument, so spaces and line breaks inside one survive. "-y\0-i\0"
        // splits into "-y", "-i" and an empty piece.
        for (const QByteArray& argument : readAll(path).split('\0')) {
            arguments << QString::fromUtf8(argument);
        }
        // A missing file also splits into one empty piece, so the result is then an empty list,
        // which the caller checks for.
        arguments.removeLast();  // after the last terminator
        return arguments;
    }

    QTemporaryDir folder_;
    // PATH as it was before the tests, kept as bytes so that it goes back in unchanged.
    QByteArray systemPath_;
};

QTEST_GUILESS_MAIN(ConverterRunner)
#include "ConverterRunnerTest.moc"
