// SPDX-License-Identifier: GPL-3.0-or-later
#include "Converter.h"

#include <pthread.h>
#include <sys/stat.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <system_error>

#include "ConversionRunner.h"
#include "ConvertOptions.h"
#include "MessageBoxTitle.h"
#include "ZelmoraConfig.h"

namespace {

// Owned by the main window and modal over it, like every message before a conversion starts.
void ShowOwnedMessage(QWidget& window, const QString& text) {
    QMessageBox box(QMessageBox::Information, MessageBoxTitle(), text, QMessageBox::Ok, &window);
    box.exec();
}

// The end of a conversion. The box has no owner and is not modal; it deletes itself once
// dismissed.
void ShowUnownedMessage(const ConversionOutcome& outcome) {
    const auto icon = outcome.end == ConversionOutcome::End::Failed ? QMessageBox::Warning
                                                                    : QMessageBox::Information;
    auto* box = new QMessageBox(icon, MessageBoxTitle(), outcome.message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace

QString askForConvertTarget(QWidget* parent, const QString& format) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(format);
    dialog.setNameFilter(Converter::tr("%1 Files (*.%1)").arg(format));
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles().value(0);
}

Converter::Converter(QObject* parent) : QObject(parent) {}

// m_worker's own end asks its stop and joins it; the outcome it may still post is dropped with
// this object. The stop is bounded: the converter is killed 2 s after it was asked to end.
Converter::~Converter() = default;

void Converter::convertAndSave(QWidget& window, const QString& recording,
                               const ConversionSettings& settings) {
    if (m_running) {
        return;
    }
    // A folder passes too: ffmpeg then says why it cannot read it.
    if (!QFileInfo::exists(recording)) {
        ShowOwnedMessage(window, Converter::tr("Please record a file first."));
        return;
    }

    const QString target = askForConvertTarget(&window, settings.format);
    if (target.isEmpty()) {
        return;
    }
    const QDir folder = QFileInfo(target).absoluteDir();
    if (!folder.exists()) {
        ShowOwnedMessage(
            window, Converter::tr("The folder \"%1\" does not exist.").arg(folder.absolutePath()));
        return;
    }
    // By device and inode: ffmpeg, handed the same file under another name, would read what
    // the rename then replaces.
    if (isSameFile(recording, target)) {
        ShowOwnedMessage(window,
                         Converter::tr("The recording cannot be converted into itself. Please "
                                       "choose another file."));
        return;
    }

    // The target stays untouched until the converted file is complete.
    try {
        m_worker =
            std::jthread([this](std::stop_token stop,
                                const ConversionJob& job) { ConvertThreadProc(stop, job); },
                         ConversionJob{recording, settings.format, settings.bitrate, target});
    } catch (const std::system_error& error) {
        ShowOwnedMessage(window, Converter::tr("The conversion could not be started: %1")
                                     .arg(QString::fromLocal8Bit(error.what())));
        return;
    }
    m_running = true;
    m_tellStop = true;
    // Before the worker can post its end: that post runs on this thread, after this function.
    emit stateChanged({true, Converter::tr("Saving...")});
}

void Converter::stop(Report report) {
    if (!m_running) {
        return;
    }
    if (report == Report::Silently) {
        m_tellStop = false;
    }
    m_worker.request_stop();
}

void Converter::ConvertThreadProc(std::stop_token stop, const ConversionJob& job) {
    pthread_setname_np(pthread_self(), "zelmora-convert");
    const ConversionOutcome outcome = convertRecording(job, stop);
    // Dropped if this object has gone by then.
    m_postBox.post([this, outcome] { finish(outcome); });
}

void Converter::finish(const ConversionOutcome& outcome) {
    // Its last act was the post that runs this, so the join is at once.
    m_worker.join();
    m_running = false;
    emit stateChanged({false, QStringLiteral(ZELMORA_PRODUCT)});
    if (outcome.end == ConversionOutcome::End::Stopped && !m_tellStop) {
        return;
    }
    ShowUnownedMessage(outcome);
}
