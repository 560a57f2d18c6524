// SPDX-License-Identifier: GPL-3.0-or-later
#include "StopAfterDialog.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "CaptureDevice.h"
#include "DialogTemplateBuilder.h"
#include "DialogTheme.h"
#include "ElapsedTime.h"
#include "StopAfterDialogTemplate.h"

namespace {

// Carries the stop limits between the units they are kept in, frames and bytes, and the minutes
// and megabytes a user types. The constructor fills the boxes through BoxText(), limits() reads
// them back through Whole(), and choose() asks for them only once the dialog was accepted.
// DescribeStopLimits() needs no dialog: it words the same limits as one line.
constexpr uint64_t kFramesPerMinute = 60ull * CaptureFormat::kRate;
constexpr uint64_t kBytesPerMegabyte = 1000 * 1000;  // as the status shows sizes
// A week of recording, a terabyte: more is no limit a recorder's user means.
constexpr int kMostMinutes = 7 * 24 * 60;
constexpr int kMostMegabytes = 1000 * 1000;

struct LimitBox {
    int id;
    const char* name;  // for screen readers: the text beside the box
    int most;
};
// The macro only marks the names for translation; the constructor looks them up, and finds them
// only under this same context.
constexpr LimitBox kBoxes[] = {
    {IDC_STOP_MINUTES, QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "minutes"), kMostMinutes},
    {IDC_STOP_MEGABYTES, QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "MB of file size"), kMostMegabytes},
    {IDC_STOP_SILENCE, QT_TRANSLATE_NOOP("IDD_STOP_AFTER", "minutes of silence"), kMostMinutes},
};

// Empty text, zero and whatever does not parse as a whole number all mean no limit; "5" with the
// minute unit gives 5 * kFramesPerMinute.
std::optional<uint64_t> Whole(const QString& text, uint64_t unit) {
    bool number = false;
    const uint64_t value = text.trimmed().toULongLong(&number);
    if (!number || value == 0) {
        return std::nullopt;
    }
    return value * unit;
}

// One byte gives (1 + 999999) / 1000000 = 1, and 1500000 bytes give 2, which limits() then reads
// back as 2000000.
QString BoxText(std::optional<uint64_t> value, uint64_t unit) {
    // A limit set in a finer unit (from outside, say) shows rounded up, never as no limit.
    return value ? QString::number((*value + unit - 1) / unit) : QString();
}

}  // namespace

QString DescribeStopLimits(const StopLimits& limits, std::optional<uint64_t> framesUntilStop) {
    QStringList parts;
    if (limits.frames) {
        const uint64_t frames = framesUntilStop.value_or(*limits.frames);
        parts << CStopAfterDialog::tr("stops in %1")
                     .arg(FormatElapsed(static_cast<double>(frames) / CaptureFormat::kRate));
    }
    if (limits.bytes) {
        parts << CStopAfterDialog::tr("stops at %1 MB").arg(*limits.bytes / kBytesPerMegabyte);
    }
    // Rounded up as in BoxText(), so a silence shorter than a minute reads as 1 min and not 0.
    if (limits.silentFrames) {
        parts << CStopAfterDialog::tr("stops after %1 min of silence")
                     .arg((*limits.silentFrames + kFramesPerMinute - 1) / kFramesPerMinute);
    }
    return parts.join(QStringLiteral(" \u00b7 "));
}

CStopAfterDialog::CStopAfterDialog(QWidget* owner, const StopLimits& limits) : QDialog(owner) {
    m_controls = BuildDialogTemplate(*this, kStopAfterDialogTemplate);
    ApplyDialogTheme(*this);
    for (const LimitBox& box : kBoxes) {
        auto* edit = m_controls.item<QLineEdit>(box.id);
        // An empty box or a 0 is unfinished input to the validator, which lets it stand while
        // typing; Whole() turns both into no limit.
        edit->setValidator(new QIntValidator(1, box.most, edit));
        edit->setAccessibleName(QCoreApplication::translate("IDD_STOP_AFTER", box.name));
    }
    m_controls.item<QLineEdit>(IDC_STOP_MINUTES)->setText(BoxText(limits.frames, kFramesPerMinute));
    m_controls.item<QLineEdit>(IDC_STOP_MEGABYTES)
        ->setText(BoxText(limits.bytes, kBytesPerMegabyte));
    m_controls.item<QLineEdit>(IDC_STOP_SILENCE)
        ->setText(BoxText(limits.silentFrames, kFramesPerMinute));
    connect(m_controls.item<QPushButton>(IDOK), &QPushButton::clicked, this, &QDialog::accept);
    connect(m_controls.item<QPushButton>(IDC_STOP_CANCEL), &QPushButton::clicked, this,
            &QDialog::reject);
    m_controls.item(IDC_STOP_MINUTES)->setFocus();
}

StopLimits CStopAfterDialog::limits() const {
    const auto text = [this](int id) { return m_controls.item<QLineEdit>(id)->text(); };
    // Matched to the fields by position: duration, size, silence.
    return StopLimits{Whole(text(IDC_STOP_MINUTES), kFramesPerMinute),
                      Whole(text(IDC_STOP_MEGABYTES), kBytesPerMegabyte),
                      Whole(text(IDC_STOP_SILENCE), kFramesPerMinute)};
}

std::optional<StopLimits> CStopAfterDialog::choose() {
    if (exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Accepting only hides the dialog, so the boxes still hold their text here.
    return limits();
}

#include "moc_StopAfterDialog.cpp"
