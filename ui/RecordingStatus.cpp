// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingStatus.h"

#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "LevelMeter.h"

// Shows a recording's time, size and time left, its levels or the warnings in their place, and the
// pause. Reports enter through showProgress, which feeds the meters, swaps meter and warning, and
// makes the texts anew when a figure has changed. setPaused and showPausedTime run the paused
// view, drawing on the last report kept in m_progress. start clears the view for a new recording
// and stop halts the meters; describe puts the whole state into one sentence for screen readers.
QString FormatSize(uint64_t bytes) {
    if (bytes < 1000 * 1000) {
        // Rounded to the nearest: 1,499 bytes give 1 kB and 1,500 give 2 kB. Just under the limit,
        // 999,999 bytes read as 1000 kB, and one byte more as 1.0 MB.
        return RecordingStatus::tr("%1 kB").arg((bytes + 500) / 1000);
    }
    // With the user's decimal separator, and no grouping, like the whole kilobytes.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return RecordingStatus::tr("%1 MB").arg(
        locale.toString(static_cast<double>(bytes) / 1e6, 'f', 1));
}

// Rounds down, so it does not promise more time than there is. A negative figure gives an empty
// text, which the callers leave out together with its separator.
QString FormatTimeLeft(double seconds) {
    if (seconds < 0) {
        return {};
    }
    const auto whole = static_cast<int64_t>(seconds);
    // A figure of thousands of hours says nothing more than this.
    if (whole >= 100 * 3600) {
        return RecordingStatus::tr("more than 99 h left");
    }
    if (whole >= 3600) {
        // 12,345 s: 12,345 / 3600 is 3 h; 12,345 / 60 is 205 min, and 205 % 60 leaves 25, so "3 h
        // 25 min left".
        return RecordingStatus::tr("%1 h %2 min left").arg(whole / 3600).arg(whole / 60 % 60);
    }
    if (whole >= 60) {
        // 119 s still read as 1 min; seconds are shown below 60.
        return RecordingStatus::tr("%1 min left").arg(whole / 60);
    }
    return RecordingStatus::tr("%1 s left").arg(whole);
}

// Makes every widget once; later changes only show, hide or move them. What belongs to a warning,
// a pause or the computer's sound starts hidden.
RecordingStatus::RecordingStatus(QWidget* parent)
    : QWidget(parent),
      m_elapsed(new QLabel(this)),
      m_details(new QLabel(this)),
      m_meter(new LevelMeter(this)),
      m_silence(new QLabel(this)),
      m_pausedLine(new QLabel(this)),
      m_stillPaused(new QLabel(this)),
      m_pauseResume(new QPushButton(this)),
      m_computerMeter(new LevelMeter(this)),
      m_computerSilence(new QLabel(this)) {
    setAccessibleName(tr("Recording status"));
    QFont large = m_elapsed->font();
    large.setBold(true);
    m_elapsed->setFont(large);
    m_elapsed->setAccessibleName(tr("Elapsed time"));
    m_details->setAccessibleName(tr("Size and time left"));
    m_silence->setText(tr("No sound is reaching the input") + QLatin1Char('\n') +
                       tr("Check that the right input is chosen and not muted."));
    m_silence->setAccessibleName(tr("No sound is reaching the input"));
    m_silence->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_silence->setWordWrap(true);
    m_silence->hide();
    m_pausedLine->setAccessibleName(tr("Paused"));
    m_pausedLine->hide();
    m_stillPaused->setText(tr("Still paused: press Resume to go on recording."));
    m_stillPaused->setAccessibleName(m_stillPaused->text());
    m_stillPaused->hide();
    m_pauseResume->setObjectName(QStringLiteral("pauseResume"));
    // As wide for one caption as for the other, so that nothing moves as they change.
    m_pauseResume->setText(tr("Resume"));
    // The size hint follows the current text, so each caption is set in turn and measured.
    const int resumeWidth = m_pauseResume->sizeHint().width();
    m_pauseResume->setText(tr("Pause"));
    m_pauseResume->setMinimumWidth(std::max(resumeWidth, m_pauseResume->sizeHint().width()));
    m_pauseResume->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_pauseResume, &QPushButton::clicked, this, &RecordingStatus::pauseResumeClicked);
    m_computerMeter->setAccessibleName(tr("Level of the computer's sound"));
    m_computerMeter->hide();
    m_computerSilence->setText(tr("No sound is coming from the computer"));
    m_computerSilence->setAccessibleName(tr("No sound is coming from the computer"));
    m_computerSilence->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_computerSilence->hide();

    // The figures on the left; the meter, or in its place the warning or the pause, in the
    // middle; the button on the right. After long paused, the reminder takes the size's line,
    // which stands still meanwhile, and the middle's.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setVerticalSpacing(0);
    layout->addWidget(m_elapsed, 0, 0);
    layout->addWidget(m_details, 1, 0);
    // Meter and warning share these two rows with the widgets added below; showLevelOrWarning
    // keeps them from showing on top of each other.
    layout->addWidget(m_meter, 0, 1, 2, 1);
    layout->addWidget(m_silence, 0, 1, 2, 1);
    layout->addWidget(m_pausedLine, 0, 1);
    layout->addWidget(m_stillPaused, 1, 0, 1, 2);
    layout->addWidget(m_pauseResume, 0, 2, 2, 1, Qt::AlignVCenter);
    // This row belongs to the computer's sound only in a mix, when arrange has drawn the input's
    // meter back to the row above.
    layout->addWidget(m_computerMeter, 1, 1);
    layout->addWidget(m_computerSilence, 1, 1);
    layout->setColumnStretch(1, 1);
    // The figures' column is as wide as its widest texts from the start, so that the meter
    // stands still while they grow.
    int widest = m_elapsed->fontMetrics().horizontalAdvance(FormatElapsed(99 * 3600 + 3599));
    // These give "99 h 59 min left" and "more than 99 h left": which is wider depends on the font
    // and the translation, so both are measured.
    for (const double secondsLeft : {99.0 * 3600 + 3599, 100.0 * 3600}) {
        const QString details =
            FormatSize(999'900'000) + QStringLiteral(" \u00b7 ") + FormatTimeLeft(secondsLeft);
        widest = std::max(widest, m_details->fontMetrics().horizontalAdvance(details));
    }
    layout->setColumnMinimumWidth(0, widest);
    // Fills in the figures of an empty report, then leaves the meters at rest until a recording
    // begins.
    start();
    stop();
}

void RecordingStatus::start() {
    m_meter->start();
    m_computerMeter->start();
    // Otherwise a first report with as many frames as the last recording ended on would be taken
    // for no new sound.
    m_metered = 0;
    // Has the texts made below even if the figures equal those last shown.
    m_shown.reset();
    // Before showProgress, which leaves the meters alone while paused. Coming out of a pause shows
    // the old report once more, and the empty one then replaces it.
    setPaused(false);
    setPauseEnabled(true);
    showProgress(RecordingProgress{});
}

// Only the meters stop; the figures of the finished recording stay readable.
void RecordingStatus::stop() {
    m_meter->stop();
    m_computerMeter->stop();
}

void RecordingStatus::setPaused(bool paused) {
    // A repeated call must not go on: it would restart the meters and so wipe their levels and
    // clip marks.
    if (paused == m_paused) {
        return;
    }
    m_paused = paused;
    m_pauseResume->setText(paused ? tr("Resume") : tr("Pause"));
    if (paused) {
        m_meter->stop();
        m_computerMeter->stop();
        // No paused second is negative, so the call below gets past its check for an unchanged
        // second.
        m_pausedSecond = -1;
        showPausedTime(0);
    } else {
        m_meter->start();
        m_computerMeter->start();
    }
    // Called directly, because showProgress skips the switch while paused and otherwise makes it
    // only when a warning changes.
    showLevelOrWarning(m_progress);
    // The figures are the same as before, but the description must now tell of the pause or of its
    // end.
    m_shown.reset();
    showProgress(m_progress);
}

void RecordingStatus::showPausedTime(double seconds) {
    if (!m_paused) {
        return;
    }
    // Calls within one second do their work once: 12.3 and 12.9 both count as 12. Negative time
    // counts as 0.
    const auto second = static_cast<int64_t>(std::max(seconds, 0.0));
    if (second == m_pausedSecond) {
        return;
    }
    m_pausedSecond = second;
    m_pausedLine->setText(tr("Paused %1").arg(FormatElapsed(seconds)));
    const bool remind = seconds >= kStillPausedSeconds;
    // The reminder lies across the line of the size and time left, so one is hidden as the other
    // appears.
    if (remind != stillPausedShown()) {
        m_stillPaused->setVisible(remind);
        m_details->setVisible(!remind);
    }
    describe(m_progress);
}

void RecordingStatus::setPauseEnabled(bool enabled) {
    m_pauseResume->setEnabled(enabled);
}

void RecordingStatus::showLevelOrWarning(const RecordingProgress& progress) {
    // A pause goes before silence: while it lasts, neither warning nor meter shows, only the
    // paused line.
    const bool warn = !m_paused && progress.silent();
    m_silence->setVisible(warn);
    m_meter->setVisible(!m_paused && !warn);
    m_pausedLine->setVisible(m_paused);
    // Without the computer's sound its meter and warning are left alone, hidden as arrange put
    // them.
    if (m_withComputerSound) {
        const bool computerWarn = !m_paused && progress.computerSilent();
        m_computerSilence->setVisible(computerWarn);
        m_computerMeter->setVisible(!m_paused && !computerWarn);
    }
    // showPausedTime returns early once the pause is over, so the reminder has to be taken away
    // here.
    if (!m_paused) {
        m_stillPaused->hide();
        m_details->show();
    }
}

bool RecordingStatus::stillPausedShown() const {
    // isHidden tells what was asked of the label itself; isVisible would also be false while the
    // window is not shown, and the comparisons with this answer would go wrong.
    return !m_stillPaused->isHidden();
}

bool RecordingStatus::silenceWarningShown() const {
    return !m_silence->isHidden();
}

bool RecordingStatus::computerSilenceWarningShown() const {
    return !m_computerSilence->isHidden();
}

// Switches between one source, whose meter or warning takes both rows, and a mix, where the input
// has the upper row and the computer's sound the lower.
void RecordingStatus::arrange(bool withComputerSound) {
    m_withComputerSound = withComputerSound;
    // The cast holds because the constructor gives this widget a QGridLayout.
    auto* layout = static_cast<QGridLayout*>(this->layout());
    const int rows = withComputerSound ? 1 : 2;
    // Adding a widget the layout already holds moves it to the new cells.
    layout->addWidget(m_meter, 0, 1, rows, 1);
    layout->addWidget(m_silence, 0, 1, rows, 1);
    // The input of a mix is the microphone, most of the time: the warning names that side.
    const QString silence = withComputerSound ? tr("No sound is reaching the microphone")
                                              : tr("No sound is reaching the input");
    m_silence->setText(withComputerSound ? silence
                                         : silence + QLatin1Char('\n') +
                                               tr("Check that the right input is chosen and "
                                                  "not muted."));
    m_silence->setAccessibleName(silence);
    m_meter->setAccessibleName(withComputerSound ? tr("Level of the microphone")
                                                 : LevelMeter::tr("Input level"));
    // Where the computer's warning already stands, the meter must not appear in the same cell.
    m_computerMeter->setVisible(withComputerSound && m_computerSilence->isHidden());
    if (!withComputerSound) {
        m_computerSilence->hide();
    }
}

void RecordingStatus::showProgress(const RecordingProgress& progress) {
    // Kept for setPaused and showPausedTime, which draw again between reports.
    m_progress = progress;
    // Goes first: the steps below read m_withComputerSound, which arrange sets.
    if (progress.withComputerSound != m_withComputerSound) {
        arrange(progress.withComputerSound);
    }
    // Progress that brings no new sound (the file's size once a buffer is encoded) holds no
    // level: taken for one, its empty peak let the bars dip and woke the meter's timer.
    if (!m_paused && progress.frames != m_metered) {
        m_metered = progress.frames;
        m_meter->setLevels(progress.peak, progress.clipped);
        if (m_withComputerSound) {
            // The empty array means no clip marks for the computer's sound.
            m_computerMeter->setLevels(progress.computerPeak, {});
        }
    }
    // Compared with what the labels show, not with the last report, so the switch is made only
    // when the two differ.
    if (!m_paused && (progress.silent() != silenceWarningShown() ||
                      (m_withComputerSound &&
                       progress.computerSilent() != computerSilenceWarningShown()))) {
        showLevelOrWarning(progress);
    }
    // Progress comes some 10 times a second, the figures shown change about once a second (the
    // file grows a buffer at a time): the texts are made only when one of them has changed.
    const ShownFigures figures{static_cast<int64_t>(std::max(progress.seconds(), 0.0)),
                               progress.bytesWritten,
                               static_cast<int64_t>(progress.secondsLeft),
                               progress.silent(),
                               progress.soundHeard,
                               progress.computerSilent()};
    // After a reset m_shown is empty and equals no figures, so the texts are made. Otherwise 12.3
    // s and 12.4 s both count as 12, and with nothing else changed the work ends here.
    if (m_shown == figures) {
        return;
    }
    m_shown = figures;
    const QString elapsed = FormatElapsed(progress.seconds());
    if (m_elapsed->text() != elapsed) {
        m_elapsed->setText(elapsed);
    }
    QString details = FormatSize(progress.bytesWritten);
    const QString left = FormatTimeLeft(progress.secondsLeft);
    if (!left.isEmpty()) {
        details += QStringLiteral(" \u00b7 ") + left;
    }
    // The note is not among the compared figures, which is why setStopNote resets m_shown.
    if (!m_stopNote.isEmpty()) {
        details += QStringLiteral(" \u00b7 ") + m_stopNote;
    }
    if (m_details->text() != details) {
        m_details->setText(details);
    }
    describe(progress);
}

void RecordingStatus::setStopNote(const QString& note) {
    if (note != m_stopNote) {
        m_stopNote = note;
        m_shown.reset();  // the details are made again with the next figures
    }
}

// Builds the sentence from the report, the pause and the silence state.
void RecordingStatus::describe(const RecordingProgress& progress) {
    QString sound = tr("waiting for sound");
    // The first match wins: a silent input is told before a silent computer, and "sound arriving"
    // only when neither is silent. With none of these it stays at waiting.
    if (progress.silent() && m_withComputerSound) {
        sound = tr("no sound reaching the microphone");
    } else if (progress.silent()) {
        sound = tr("no sound reaching the input");
    } else if (progress.computerSilent()) {
        sound = tr("no sound coming from the computer");
    } else if (progress.soundHeard) {
        sound = tr("sound arriving");
    }
    // Takes the place of whatever was said of the sound, since none is being recorded.
    if (m_paused) {
        // The -1 that stands for no second shown yet counts as 0.
        const double pausedFor = static_cast<double>(std::max<int64_t>(m_pausedSecond, 0));
        sound = tr("paused for %1").arg(FormatElapsed(pausedFor));
        if (pausedFor >= kStillPausedSeconds) {
            sound += QStringLiteral(". ") + tr("Still paused: press Resume to go on recording.");
        }
    }
    QString text = (m_paused ? tr("Paused, %1, %2") : tr("Recording, %1, %2"))
                       .arg(FormatElapsed(progress.seconds()), FormatSize(progress.bytesWritten));
    const QString left = FormatTimeLeft(progress.secondsLeft);
    if (!left.isEmpty()) {
        text += QStringLiteral(", ") + left;
    }
    text += QStringLiteral(", ") + sound;
    // Set only when the wording differs, so a screen reader is not told the same thing twice.
    if (text != m_description) {
        m_description = text;
        setAccessibleDescription(text);
    }
}

#include "moc_RecordingStatus.cpp"
