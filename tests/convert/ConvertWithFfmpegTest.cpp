// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "ConversionRunner.h"

// Conversions by the real ffmpeg, checked with ffprobe.
class ConvertWithFfmpeg : public QObject {
    Q_OBJECT

private slots:
    // If a check fails here, Qt Test runs none of the tests, so a missing ffmpeg shows up at once.
    void initTestCase() {
        QVERIFY(folder_.isValid());
        // The rows with odd names use relative paths, which resolve against this folder.
        QVERIFY(QDir::setCurrent(folder_.path()));
        recording_ = folder_.filePath("recording.mp3");
        QVERIFY(makeRecording(recording_));
    }

    // Runs before each test and each data row, so that targetFolderEntries() sees just what one
    // conversion left. Removing a folder that does not exist yet counts as success, which the
    // first run relies on.
    void init() {
        QDir targets(folder_.filePath("targets"));
        QVERIFY(targets.removeRecursively());
        QVERIFY(QDir(folder_.path()).mkdir("targets"));
    }

    void eachFormatGetsItsCodecAndBitrate_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<QString>("codec");
        QTest::addColumn<int>("bitsPerSecond");  // 0: lossless, bitrate not chosen
        QTest::newRow("mp3") << "mp3"
                             << "64k"
                             << "mp3" << 64000;
        // The bitrate is still passed for wav, but PCM has none to choose, so the row checks the
        // codec alone.
        QTest::newRow("wav") << "wav"
                             << "64k"
                             << "pcm_s16le" << 0;
        QTest::newRow("aac") << "aac"
                             << "128k"
                             << "aac" << 128000;
        QTest::newRow("wma") << "wma"
                             << "64k"
                             << "wmav2" << 64000;
        QTest::newRow("flac") << "flac"
                              << "64k"
                              << "flac" << 0;
        // m4a is a container; the stream inside it is AAC.
        QTest::newRow("m4a") << "m4a"
                             << "64k"
                             << "aac" << 64000;
        QTest::newRow("ac3") << "ac3"
                             << "256k"
                             << "ac3" << 256000;
    }
    void eachFormatGetsItsCodecAndBitrate() {
        QFETCH(QString, format);
        QFETCH(QString, bitrate);
        QFETCH(QString, codec);
        QFETCH(int, bitsPerSecond);
        const QString target = folder_.filePath("targets/Recording." + format);

        QCOMPARE(convertRecording({recording_, format, bitrate, target}).message,
                 "Converted and Saved\n" + target);

        // probe() gives the codec first and the bitrate second, for example "mp3" and "64000".
        const QStringList probed = probe(target);
        QCOMPARE(probed.value(0), codec);
        if (bitsPerSecond > 0) {
            const double measured = probed.value(1).toDouble();
            // Encoders do not hit the asked rate exactly on a short sound, so a tenth either way
            // is allowed: 57600 to 70400 for 64k.
            QVERIFY2(qAbs(measured - bitsPerSecond) <= bitsPerSecond / 10,
                     qPrintable(probed.join(',')));
        }
        // Hidden names are listed too, so a temporary file left beside the target would fail this.
        QCOMPARE(targetFolderEntries(), QStringList{"Recording." + format});
    }

    // A 30 s take: the share done is told as it grows, at least three times before the end,
    // which is told as 100.
    void progressIsToldAsTheConverterMovesOn() {
        const QString take = folder_.filePath("take of 30 s.mp3");
        QVERIFY(makeRecording(take, 30));
        QList<int> told;
        const ConversionOutcome outcome =
            convertRecording({take, "mp3", "64k", folder_.filePath("targets/Copy.mp3")}, {},
                             [&told](int percent) { told << percent; });
        QCOMPARE(outcome.end, ConversionOutcome::End::Converted);
        // Values below 100 are counted as they come, repeats included; the sorted check below
        // allows repeats as well.
        const auto before = std::count_if(told.begin(), told.end(), [](int p) { return p < 100; });
        QVERIFY2(before >= 3, qPrintable(QString::number(before)));
        QVERIFY(std::is_sorted(told.begin(), told.end()));
        // last() needs a list that is not empty, which the check for at least three values has
        // already made sure of.
        QCOMPARE(told.last(), 100);
    }

    // Names that a shell, a quoting or ffmpeg's own parser could take for something else.
    void oddPathsAreTakenAsTheyStand_data() {
        QTest::addColumn<QString>("recordingName");
        QTest::addColumn<QString>("targetName");
        QTest::newRow("spaces") << "my recording.mp3"
                                << "targets/my copy.wav";
        // Both kinds of quotes would end a quoted word early if the command were put together as
        // one string.
        QTest::newRow("quotes") << "say \"hi\" it's.mp3"
                                << "targets/\"x\" 'y'.wav";
        QTest::newRow("non-ASCII") << "Grüße, Łódź 録音.mp3"
                                   << "targets/Ñandú ü.wav";
        // -y is itself an ffmpeg option, so the bare name would be swallowed as one.
        QTest::newRow("leading dash") << "-y.mp3"
                                      << "targets/-n.wav";
        // Taken for ffmpeg's concat protocol, this would name a file that does not exist.
        QTest::newRow("protocols") << "concat:missing.mp3"
                                   << "targets/http:copy.wav";
        // If a shell ever saw this name it would run "touch x", and the test looks for that file
        // at the end.
        QTest::newRow("shell words") << "$(touch x); `y` | z.mp3"
                                     << "targets/a;b&c*.wav";
    }
    void oddPathsAreTakenAsTheyStand() {
        QFETCH(QString, recordingName);
        QFETCH(QString, targetName);
        // QFile::copy() does not overwrite, so a leftover of the same name has to go first;
        // finding none is fine.
        QFile::remove(recordingName);
        QVERIFY(QFile::copy(recording_, recordingName));

        // Relative on purpose: the conversion must make them absolute itself.
        QCOMPARE(convertRecording({recordingName, "wav", "64k", targetName}).message,
                 "Converted and Saved\n" + QFileInfo(targetName).absoluteFilePath());
        QCOMPARE(probe(targetName).value(0), "pcm_s16le");
        // The name on disk must be the very name asked for, with nothing escaped, cut off or left
        // beside it.
        QCOMPARE(targetFolderEntries(), QStringList{QFileInfo(targetName).fileName()});
        QVERIFY(!QFileInfo::exists("x"));
    }

    void existingTargetIsReplaced() {
        const QString target = folder_.filePath("targets/Recording.flac");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file");
        old.close();
        QCOMPARE(convertRecording({recording_, "flac", "64k", target}).message,
                 "Converted and Saved\n" + target);
        // The old file held plain text, so a codec can be read here only if the new sound took its
        // place.
        QCOMPARE(probe(target).value(0), "flac");
        QCOMPARE(targetFolderEntries(), QStringList{"Recording.flac"});
    }

    // The file the user agreed to replace stays as it was, and nothing is left beside it.
    void unreadableRecordingFailsWithFfmpegsWords_data() {
        QTest::addColumn<QString>("recording");
        // init() makes this folder anew before the row runs, so the path exists but cannot be read
        // as a file.
        QTest::newRow("a folder") << folder_.filePath("targets");
        QTest::newRow("not sound") << folder_.filePath("noise.mp3");
        QTest::newRow("empty") << folder_.filePath("empty.mp3");
    }
    // Both bad recordings are written for every row, whichever one the row uses, and an older
    // target is put in place first to show that a failure does not touch it.
    void unreadableRecordingFailsWithFfmpegsWords() {
        QFETCH(QString, recording);
        QFile noise(folder_.filePath("noise.mp3"));
        QVERIFY(noise.open(QIODevice::WriteOnly));
        noise.write(QByteArray(1000, 'x'));
        noise.close();
        QFile empty(folder_.filePath("empty.mp3"));
        // Opening for writing is enough to create the file with no bytes in it.
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        const QString target = folder_.filePath("targets/Recording.m4a");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file");
        old.close();

        const ConversionOutcome outcome = convertRecording({recording, "m4a", "64k", target});
        QCOMPARE(outcome.end, ConversionOutcome::End::Failed);
        const QString& message = outcome.message;
        QVERIFY2(message.startsWith("The conversion failed: "), qPrintable(message));
        // Something has to follow the fixed opening, so a failure with no reason given does not
        // pass.
        QVERIFY2(message.size() > QString("The conversion failed: ").size(), qPrintable(message));
        // The temporary file's name starts with a dot, so "/." in the message would mean that its
        // path had reached the user.
        QVERIFY2(!message.contains("/."), qPrintable(message));
        QCOMPARE(targetFolderEntries(), QStringList{"Recording.m4a"});
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Checking the name alone would miss a target that was emptied or partly overwritten.
        QCOMPARE(kept.readAll(), "an older file");
    }

private:
    // Makes a stereo MP3 of a 440 Hz tone with ffmpeg's own generator, so no sound file has to
    // come with the tests. The path must be new: ffmpeg asks before it overwrites, and the null
    // device gives it no yes.
    static bool makeRecording(const QString& path, int seconds = 3) {
        QProcess ffmpeg;
        ffmpeg.setStandardInputFile(QProcess::nullDevice());
        ffmpeg.start("ffmpeg",
                     {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                      QString("sine=frequency=440:duration=%1:sample_rate=44100").arg(seconds),
                      "-ac", "2", "-b:a", "128k", path});
        // The wait has no time limit and returns false if ffmpeg could not be started. The exit
        // code means something only after a normal exit, so that is checked first.
        return ffmpeg.waitForFinished(-1) && ffmpeg.exitStatus() == QProcess::NormalExit &&
               ffmpeg.exitCode() == 0;
    }

    // The first audio stream's codec name and bitrate.
    static QStringList probe(const QString& path) {
        // csv=p=0 leaves out the section name, so the output is one line such as "mp3,64000". The
        // path is made absolute because ffprobe would also read "-n.wav" or "http:copy.wav" as
        // something other than a file.
        QProcess ffprobe;
        ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "stream=codec_name,bit_rate", "-of", "csv=p=0",
                                  QFileInfo(path).absoluteFilePath()});
        ffprobe.waitForFinished(-1);
        // When ffprobe fails, its output is empty and split() gives one empty string, so the
        // caller's codec comparison fails instead of reading past the list.
        return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().split(',');
    }

    QStringList targetFolderEntries() const {
        return QDir(folder_.filePath("targets"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir folder_;
    // Absolute path of the three-second source, made once and from then on only read or copied.
    QString recording_;
};

QTEST_GUILESS_MAIN(ConvertWithFfmpeg)
#include "ConvertWithFfmpegTest.moc"
