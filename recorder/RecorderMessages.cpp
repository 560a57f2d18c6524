// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecorderMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

namespace {
// Paths put into the messages below pass through here, so they are displayed with the platform's
// own separators: backslashes on Windows, unchanged where the slash is native. The result is for
// display; it is not meant for opening a file.
QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}
}  // namespace

// Call this once opening has failed: the status alone picks the sentence, and a status without a
// case of its own, whatever it means, ends in the default's "could not be started".
QString EncoderOpenProblem(const EncoderResult& result, const QString& path) {
    switch (result.status) {
        case EncoderStatus::LibraryMissing:
            // The literal is looked up before `.arg` fills it in, because the unfilled text,
            // together with the context "Recorder", is the key to its translation. Rewording it
            // here loses the existing translations until they are updated.
            return QCoreApplication::translate(
                       "Recorder",
                       "The MP3 encoder could not be loaded (%1). Zelmora needs the LAME MP3 "
                       "encoder library, libmp3lame, to record; please install it (on Debian "
                       "and Ubuntu, the package libmp3lame0). Nothing was recorded.")
                .arg(result.reason);
        case EncoderStatus::FileNotCreated:
            // Both values go into one `.arg` call, which replaces the markers in a single pass.
            // With chained calls, a file named "take %2.mp3" would have its own "%2" replaced by
            // the reason.
            return QCoreApplication::translate(
                       "Recorder", "The file %1 could not be created: %2. Nothing was recorded.")
                .arg(Shown(path), result.reason);
        case EncoderStatus::FileNotRegular:
            // Here the reason lands in the middle of the sentence, after "is", so it has to be a
            // noun phrase such as "a folder", unlike the other cases, where it stands apart.
            return QCoreApplication::translate(
                       "Recorder",
                       "The file cannot be recorded into: %1 is %2, not a regular file. Please "
                       "choose another file. Nothing was recorded.")
                .arg(Shown(path), result.reason);
        case EncoderStatus::FileLocked:
            return QCoreApplication::translate(
                       "Recorder",
                       "%1 is being recorded by another program, so it cannot be recorded into "
                       "now. Please choose another file. Nothing was recorded.")
                .arg(Shown(path));
        case EncoderStatus::FileBecameLink:
            return QCoreApplication::translate(
                       "Recorder",
                       "%1 has become a symbolic link since it was chosen, so it was not "
                       "recorded into and the file it leads to was left alone. Please choose "
                       "the file again. Nothing was recorded.")
                .arg(Shown(path));
        default:
            return QCoreApplication::translate(
                       "Recorder",
                       "The MP3 encoder could not be started (%1). Nothing was recorded.")
                .arg(result.reason);
    }
}

// `fromStdString` decodes the reason as UTF-8.
QString DeviceOpenProblem(const std::string& reason) {
    return QCoreApplication::translate(
               "Recorder", "The input device could not be opened (%1). Nothing was recorded.")
        .arg(QString::fromStdString(reason));
}

QString DeviceFailedProblem(const QString& reason, bool sourceGone) {
    // `reason` is dropped in this case, since the sentence itself names the cause.
    if (sourceGone) {
        return QCoreApplication::translate(
            "Recorder",
            "The input was unplugged or switched off, so the recording was stopped. What was "
            "recorded until then has been kept.");
    }
    return QCoreApplication::translate(
               "Recorder",
               "The input device stopped delivering sound (%1), so the recording was stopped. "
               "What was recorded until then has been kept.")
        .arg(reason);
}

// The parameters come as reason, then path, but the sentences take the path as %1. Both are
// QStrings, so the compiler does not notice a swap.
QString WriteFailedProblem(const QString& reason, const QString& path, bool somethingKept) {
    if (!somethingKept) {
        return QCoreApplication::translate(
                   "Recorder",
                   "Nothing could be written to %1 (%2), so the recording was stopped. Nothing "
                   "was recorded.")
            .arg(Shown(path), reason);
    }
    return QCoreApplication::translate(
               "Recorder",
               "Writing to %1 failed (%2), so the recording was stopped. What was written "
               "until then has been kept and can be played.")
        .arg(Shown(path), reason);
}

namespace {

// `framesPerSecond` must not be zero. At 48000, 120000 frames give 2.5 s and 2400 frames give 50
// ms; zero frames give "0 ms".
QString AmountOf(uint64_t frames, uint32_t framesPerSecond) {
    const double seconds = static_cast<double>(frames) / framesPerSecond;
    // With the user's decimal separator.
    QLocale locale;
    // Without this, long amounts would carry a thousands separator, such as "1,234.5", which is
    // easily misread next to a decimal separator that varies by locale.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Below a tenth of a second, one decimal would round short losses to "0.0 s", so milliseconds
    // are used. The choice is made before rounding: 4799 frames at 48000 are just under 0.1 s and
    // read "100 ms", while 4800 read "0.1 s".
    return seconds >= 0.1 ? QString("%1 s").arg(locale.toString(seconds, 'f', 1))
                          : QString("%1 ms").arg(locale.toString(seconds * 1000, 'f', 0));
}

// A moment into the take, as its time is shown: minutes and seconds.
QString MomentOf(uint64_t frames, uint32_t framesPerSecond) {
    // Integer division drops the unfinished second, and a rate of zero must not reach it.
    const uint64_t seconds = frames / framesPerSecond;
    // Seconds are padded to two digits and minutes run on past the hour: 3000000 frames at 48000
    // are 62 s, shown as "1:02", and 3700 s are shown as "61:40".
    return QString("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

}  // namespace

QString ComputerFramesLostProblem(uint64_t frames, uint32_t framesPerSecond) {
    return QCoreApplication::translate(
               "Recorder", "About %1 of the computer's sound is missing from the recording.")
        .arg(AmountOf(frames, framesPerSecond));
}

QString SideLostProblem(bool computer, uint64_t frames, uint32_t framesPerSecond,
                        const QString& told, bool sourceGone) {
    // The server's "Entity killed" says nothing to a user; a reason of the engine's own is
    // translated here, and any other passes as it is.
    QString reason;
    if (sourceGone) {
        reason = computer
                     ? QCoreApplication::translate("Recorder",
                                                   "its output was unplugged or switched off")
                     : QCoreApplication::translate("Recorder", "it was unplugged or switched off");
    } else {
        // The lookup key is known only at run time. `translate` returns the source text itself
        // when it finds no entry, which is how the server's words get through; the engine's
        // reasons must be marked under the context "Recorder" to be found.
        reason = QCoreApplication::translate("Recorder", told.toUtf8().constData());
    }
    // The test is on frames, not on the displayed time: a side lost after 24000 frames at 48000
    // did record half a second, and is reported below as lost at "0:00".
    if (frames == 0) {
        return computer ? QCoreApplication::translate("Recorder",
                                                      "The computer's sound could not be "
                                                      "recorded (%1): the recording holds the "
                                                      "input alone.")
                              .arg(reason)
                        : QCoreApplication::translate("Recorder",
                                                      "The input could not be recorded (%1): the "
                                                      "recording holds the computer's sound "
                                                      "alone.")
                              .arg(reason);
    }
    const QString at = MomentOf(frames, framesPerSecond);
    // The two sides have whole sentences of their own, so a translation can inflect each freely.
    // The reason may hold any text, so it is filled in together with the time, in one pass.
    return computer ? QCoreApplication::translate("Recorder",
                                                  "The computer's sound was lost at %1 (%2); the "
                                                  "recording went on with the input alone.")
                          .arg(at, reason)
                    : QCoreApplication::translate("Recorder",
                                                  "The input was lost at %1 (%2); the recording "
                                                  "went on with the computer's sound alone.")
                          .arg(at, reason);
}

QString FramesLostProblem(uint64_t frames, uint32_t framesPerSecond) {
    const QString amount = AmountOf(frames, framesPerSecond);
    return QCoreApplication::translate(
               "Recorder",
               "About %1 of sound could not be captured in time and is missing from the "
               "recording.")
        .arg(amount);
}

QString WorkerNotStartedProblem(const char* reason) {
    // The C string is converted to a QString on the way into `.arg`, which reads it as UTF-8.
    return QCoreApplication::translate("Recorder", "The recording could not be started (%1).")
        .arg(reason);
}

QString OnlySilenceProblem(bool keptTold) {
    // The two texts share their first sentence but are separate translation entries, so a change
    // of wording has to be made in both.
    if (keptTold) {
        return QCoreApplication::translate("Recorder",
                                           "The recording holds only silence: check that the "
                                           "right input is chosen and not muted.");
    }
    return QCoreApplication::translate(
        "Recorder",
        "The recording holds only silence: check that the right input is chosen and not "
        "muted. The recording has been kept.");
}

QString NoSoundProblem(const QString& path, bool leftAsItWas) {
    if (leftAsItWas) {
        return QCoreApplication::translate("Recorder",
                                           "No sound was recorded; %1 was left as it was.")
            .arg(Shown(path));
    }
    // `path` is unused here, as there is no file to name.
    return QCoreApplication::translate("Recorder", "No sound was recorded, so no file was made.");
}

QString TakeMovedProblem(const QString& path, const QString& movedTo) {
    return QCoreApplication::translate(
               "Recorder",
               "The folder of %1 was deleted during the recording. The recording has been saved "
               "as %2.")
        .arg(Shown(path), Shown(movedTo));
}

// Only the path goes through `Shown`; the reason is ordinary text, in which a slash must stay as
// it is.
QString TakeLostProblem(const QString& path, const QString& reason) {
    return QCoreApplication::translate(
               "Recorder",
               "The folder of %1 was deleted during the recording, and the recording could not "
               "be saved anywhere else (%2).")
        .arg(Shown(path), reason);
}
