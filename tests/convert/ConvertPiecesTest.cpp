// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ConversionRunner.h"
#include "ConverterCommand.h"

// Checks the helpers around a conversion without running a converter: comparing paths, naming the
// temporary output, building arguments, keeping the last lines of output and computing the percent
// done. Qt Test runs initTestCase() first, and a slot whose name ends in _data fills a table whose
// rows go one at a time to the slot named without that ending, where QFETCH reads them. The path
// tests share one temporary folder, which initTestCase() fills and makes the current directory, so
// relative and absolute rows can mean the same file.
class ConvertPieces : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(folder_.isValid());
        QVERIFY(QDir::setCurrent(folder_.path()));
        QFile recording(folder_.filePath("recording.mp3"));
        QVERIFY(recording.open(QIODevice::WriteOnly));
        recording.write("sound");
        recording.close();
        QFile other(folder_.filePath("other.mp3"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        QVERIFY(QFile::link(folder_.filePath("recording.mp3"), folder_.filePath("symlink.mp3")));
        // A hard link is a second name for the same inode, with nothing in the path to resolve.
        QVERIFY(::link(QFile::encodeName(folder_.filePath("recording.mp3")).constData(),
                       QFile::encodeName(folder_.filePath("hardlink.mp3")).constData()) == 0);
        // "sub/../recording.mp3" resolves on disk only while sub exists; the temporary-name rows
        // use the folder too.
        QVERIFY(QDir(folder_.path()).mkdir("sub"));
    }

    void sameFileComparesTheFileNotTheText_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("same");
        QTest::newRow("same text") << folder_.filePath("recording.mp3") << true;
        QTest::newRow("relative") << "recording.mp3" << true;
        QTest::newRow("dot slash") << "./recording.mp3" << true;
        QTest::newRow("through a folder and back") << "sub/../recording.mp3" << true;
        QTest::newRow("symbolic link") << folder_.filePath("symlink.mp3") << true;
        // Both names are already canonical paths and they differ, so comparing resolved paths
        // would not be enough to get true here.
        QTest::newRow("hard link") << folder_.filePath("hardlink.mp3") << true;
        QTest::newRow("another file") << folder_.filePath("other.mp3") << false;
        QTest::newRow("missing file") << folder_.filePath("missing.mp3") << false;
        QTest::newRow("empty") << "" << false;
    }
    void sameFileComparesTheFileNotTheText() {
        QFETCH(QString, other);
        QFETCH(bool, same);
        QCOMPARE(isSameFile(folder_.filePath("recording.mp3"), other), same);
        // The answer must not depend on the order of the arguments, also when the missing or empty
        // path comes first.
        QCOMPARE(isSameFile(other, folder_.filePath("recording.mp3")), same);
    }

    void temporaryTargetIsAFreshHiddenNameBesideTheTarget_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("absolute") << folder_.filePath("sub/Song.wma");
        QTest::newRow("relative") << "sub/Song.wma";
        // The suffix is what follows the last dot, so m4a here, while "My.Song" must survive in
        // the temporary name.
        QTest::newRow("two dots") << folder_.filePath("sub/My.Song.m4a");
    }
    void temporaryTargetIsAFreshHiddenNameBesideTheTarget() {
        QFETCH(QString, target);
        const QString temporary = temporaryTargetPath(target);
        const QFileInfo info(temporary);
        QVERIFY(info.isAbsolute());
        QCOMPARE(info.absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY(info.fileName().startsWith('.'));
        // For sub/Song.wma the name has to end in "-Song.wma"; ffmpeg chooses the container by the
        // extension, so that has to stay last.
        QVERIFY(info.fileName().endsWith("-" + QFileInfo(target).fileName()));
        QCOMPARE(info.suffix(), QFileInfo(target).suffix());
        QVERIFY(!info.exists());
        // A second call for the same target must give another name, even though the first one was
        // never created.
        QVERIFY(temporaryTargetPath(target) != temporary);
    }

    void argumentsCarryAbsolutePaths_data() {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("output");
        // Passed as it stands, a leading dash would be read as an option; after the folder's path
        // it is part of a file name.
        QTest::newRow("leading dash") << "-recording.mp3"
                                      << "-out.wav";
        // ffmpeg takes a word before a colon for a protocol, which a leading slash rules out.
        QTest::newRow("protocol look-alike") << "concat:a.mp3|b.mp3"
                                             << "http:out.wav";
        QTest::newRow("already absolute") << "/music/a.mp3"
                                          << "/music/b.wav";
    }
    void argumentsCarryAbsolutePaths() {
        QFETCH(QString, recording);
        QFETCH(QString, output);
        const QStringList arguments = converterArguments(recording, "flac", "64k", output);
        // flac adds no codec words, so the recording is at index 1 and the output comes last, at
        // index 4.
        QCOMPARE(arguments.size(), 5);
        QCOMPARE(arguments[1], QFileInfo(recording).absoluteFilePath());
        QCOMPARE(arguments[4], QFileInfo(output).absoluteFilePath());
        QVERIFY(arguments[1].startsWith('/'));
        QVERIFY(arguments[4].startsWith('/'));
    }

    void outputTailKeepsTheLastLines() {
        OutputTail tail;
        tail.append("Input #0, mp3\r\n\r\n");
        for (int frame = 0; frame < 1000; ++frame) {
            // A lone carriage return ends a line too, as in ffmpeg's status output.
            tail.append(QByteArray("frame=") + QByteArray::number(frame) + "\r");
        }
        // The line of spaces must not be kept, or it would stand where frame=999 is expected
        // below. The piece then stops after the first of the two bytes of "ü", so bytes have to be
        // joined before they are decoded.
        tail.append("   \nlast words: Gr\xc3");
        // The literal is split because "\x9fe" would be read as one longer hex escape.
        tail.append(
            "\xbc\xc3\x9f"
            "e");
        const QStringList lines = tail.lines();
        QCOMPARE(lines.size(), OutputTail::kKeptLines);
        // The last line counts although no line end has arrived for it.
        QCOMPARE(lines.last(), QString::fromUtf8("last words: Grüße"));
        QCOMPARE(lines[lines.size() - 2], "frame=999");
    }

    void outputTailBoundsALineWithoutEnd() {
        OutputTail tail;
        const QByteArray piece(1000, 'x');
        for (int i = 0; i < 1000; ++i) {
            tail.append(piece);
        }
        // A million bytes went in without a line end, and what is kept is cut to kMaxLineBytes.
        QCOMPARE(tail.lines(), QStringList{QString(OutputTail::kMaxLineBytes, 'x')});
        tail.append("\nend\n");
        QCOMPARE(tail.lines().last(), "end");
    }

    // The share done, from ffmpeg's log and progress report fed in pieces that split lines
    // anywhere: unknown until the input's length is told, whole percent, never past 100.
    void progressFollowsLengthAndReport_data() {
        QTest::addColumn<QByteArrayList>("log");
        QTest::addColumn<QByteArrayList>("report");
        QTest::addColumn<int>("percent");
        const QByteArray input = "Input #0, mp3, from 'a.mp3':\n  Duration: 00:00:30.00, start\n";
        // -1 stands for a share that is not known, as against 0 for a known length with nothing
        // done.
        QTest::newRow("nothing yet") << QByteArrayList{} << QByteArrayList{} << -1;
        QTest::newRow("no length") << QByteArrayList{"  Duration: N/A, bitrate: N/A\n"}
                                   << QByteArrayList{"out_time_us=1000000\n"} << -1;
        QTest::newRow("length, no report") << QByteArrayList{input} << QByteArrayList{} << 0;
        // 12699999 of 30000000 microseconds is 42.3 percent, cut to 42. The breaks fall inside
        // "Duration" and "out_time_us", and the later report replaces the earlier 20 percent.
        QTest::newRow("42%, split lines")
            << QByteArrayList{"Input #0, mp3\r\n  Dura", "tion: 00:00:30.00, st", "art\n"}
            << QByteArrayList{"out_time_us=6000000\nprogress=continue\nout_ti", "me_us=12699999\n"}
            << 42;
        // 01:40:00 is 6000 s, and 3000 s of it are done.
        QTest::newRow("an hour and more") << QByteArrayList{"  Duration: 01:40:00.00,\n"}
                                          << QByteArrayList{"out_time_us=3000000000\n"} << 50;
        // 15 s of the first length, 30 s, is 50; measured against the later 3 s it would be past
        // the end.
        QTest::newRow("the output's later length is not the input's")
            << QByteArrayList{input, "  Duration: 00:00:03.00,\n"}
            << QByteArrayList{"out_time_us=15000000\n"} << 50;
        QTest::newRow("past the length")
            << QByteArrayList{input} << QByteArrayList{"out_time_us=30025057\n"} << 100;
        // This is -0.08 percent, which must come out as 0 and not be rounded down to -1, the value
        // for unknown.
        QTest::newRow("negative start")
            << QByteArrayList{input} << QByteArrayList{"out_time_us=-25057\n"} << 0;
        // 29 s of 30 s would be 96; progress=end makes it 100.
        QTest::newRow("ended") << QByteArrayList{input}
                               << QByteArrayList{"out_time_us=29000000\nprogress=end\n"} << 100;
    }
    void progressFollowsLengthAndReport() {
        QFETCH(QByteArrayList, log);
        QFETCH(QByteArrayList, report);
        QFETCH(int, percent);
        ConversionProgress progress;
        for (const QByteArray& piece : log) {
            progress.appendLog(piece);
        }
        for (const QByteArray& piece : report) {
            progress.appendReport(piece);
        }
        QCOMPARE(progress.percent(), percent);
    }

private:
    QTemporaryDir folder_;
};

QTEST_GUILESS_MAIN(ConvertPieces)
#include "ConvertPiecesTest.moc"
