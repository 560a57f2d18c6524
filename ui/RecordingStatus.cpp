// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordingStatus.h"

#include <QGridLayout>
#include <QLabel>
#include <algorithm>
#include <cmath>

#include "LevelMeter.h"

QString FormatSize(uint64_t bytes) {
    if (bytes < 1000 * 1000) {
        return RecordingStatus::tr("%1 kB").arg((bytes + 500) / 1000);
    }
    return RecordingStatus::tr("%1 MB").arg(static_cast<double>(bytes) / 1e6, 0, 'f', 1);
}

QString FormatTimeLeft(double seconds) {
    if (seconds < 0) {
        return {};
    }
    const auto whole = static_cast<int64_t>(seconds);
    if (whole >= 3600) {
        return RecordingStatus::tr("%1 h %2 min left").arg(whole / 3600).arg(whole / 60 % 60);
    }
    if (whole >= 60) {
        return RecordingStatus::tr("%1 min left").arg(whole / 60);
    }
    return RecordingStatus::tr("%1 s left").arg(whole);
}

RecordingStatus::RecordingStatus(QWidget* parent)
    : QWidget(parent),
      m_elapsed(new QLabel(this)),
      m_details(new QLabel(this)),
      m_meter(new LevelMeter(this)),
      m_silence(new QLabel(this)) {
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
    m_silence->hide();

    // The figures on the left; the meter, or in its place the warning, on the right.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(2, 1, 2, 1);
    layout->setVerticalSpacing(0);
    layout->addWidget(m_elapsed, 0, 0);
    layout->addWidget(m_details, 1, 0);
    layout->addWidget(m_meter, 0, 1, 2, 1);
    layout->addWidget(m_silence, 0, 1, 2, 1);
    layout->setColumnStretch(1, 1);
    start();
    stop();
}

void RecordingStatus::start() {
    m_meter->start();
    m_metered = 0;
    m_shown.reset();
    showProgress(RecordingProgress{});
}

void RecordingStatus::stop() {
    m_meter->stop();
}

bool RecordingStatus::silenceWarningShown() const {
    return !m_silence->isHidden();
}

void RecordingStatus::showProgress(const RecordingProgress& progress) {
    // Progress that brings no new sound (the file's size once a buffer is encoded) holds no
    // level: taken for one, its empty peak let the bars dip and woke the meter's timer.
    if (progress.frames != m_metered) {
        m_metered = progress.frames;
        m_meter->setLevels(progress.peak, progress.clipped);
    }
    if (progress.silent() != silenceWarningShown()) {
        m_silence->setVisible(progress.silent());
        m_meter->setVisible(!progress.silent());
    }
    // Progress comes some 10 times a second, the figures shown change about once a second (the
    // file grows a buffer at a time): the texts are made only when one of them has changed.
    const ShownFigures figures{static_cast<int64_t>(std::max(progress.seconds(), 0.0)),
                               progress.bytesWritten, static_cast<int64_t>(progress.secondsLeft),
                               progress.silent(), progress.soundHeard};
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
    if (m_details->text() != details) {
        m_details->setText(details);
    }
    describe(progress);
}

void RecordingStatus::describe(const RecordingProgress& progress) {
    QString sound = tr("waiting for sound");
    if (progress.silent()) {
        sound = tr("no sound reaching the input");
    } else if (progress.soundHeard) {
        sound = tr("sound arriving");
    }
    QString text = tr("Recording, %1, %2")
                       .arg(FormatElapsed(progress.seconds()), FormatSize(progress.bytesWritten));
    const QString left = FormatTimeLeft(progress.secondsLeft);
    if (!left.isEmpty()) {
        text += QStringLiteral(", ") + left;
    }
    text += QStringLiteral(", ") + sound;
    if (text != m_description) {
        m_description = text;
        setAccessibleDescription(text);
    }
}
