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

namespace {

// Owned by the main window and modal over it, like every message before a conversion starts.
void ShowOwnedMessage(QWidget& window, const QString& text) {
    QMessageBox box(QMessageBox::Information, MessageBoxTitle(), text, QMessageBox::Ok, &window);
    box.exec();
}

// The end of a conversion: over the main window but not modal, so that the window stays usable
// while it is shown. It needs the window as its owner all the same: a window with no owner is
// blocked while the main window runs modally, and could then never be closed. It deletes itself
// once dismissed.
void ShowEndMessage(QWidget* window, const ConversionOutcome& outcome) {
    const auto icon = outcome.end == ConversionOutcome::End::Failed ? QMessageBox::Warning
                                                                    : QMessageBox::Information;
    auto* box = new QMessageBox(icon, MessageBoxTitle(), outcome.message, QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace

QString askForConvertTarget(QWidget* parent, const QString& format, const QString& recording) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(format);
    dialog.setNameFilter(Converter::tr("%1 Files (*.%1)").arg(format));
    const QFileInfo take(recording);
    dialog.setDirectory(take.absolutePath());
    dialog.selectFile(take.completeBaseName() + QLatin1Char('.') + format);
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

    const QString target = askForConvertTarget(&window, settings.format, recording);
    if (target.isEmpty()) {
        return;
    }
    const QDir folder = QFileInfo(target).absoluteDir();
    if (!folder.exists()) {
        ShowOwnedMessage(window, Converter::tr("The folder %1 does not exist.")
                                     .arg(QDir::toNativeSeparators(folder.absolutePath())));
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
    m_window = &window;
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
    // Posted to this object's thread, in order: the end comes after every progress, and
    // nothing comes once this object has gone.
    const auto progressed = [this](int percent) {
        m_postBox.post([this, percent] { showProgress(percent); });
    };
    const ConversionOutcome outcome = convertRecording(job, stop, progressed);
    m_postBox.post([this, outcome] { finish(outcome); });
}

void Converter::showProgress(int percent) {
    if (m_running) {
        emit stateChanged({true, Converter::tr("Saving... %1%").arg(percent)});
    }
}

void Converter::finish(const ConversionOutcome& outcome) {
    // Its last act was the post that runs this, so the join is at once.
    m_worker.join();
    m_running = false;
    // The window's own title again.
    emit stateChanged({false, QString()});
    if (outcome.end == ConversionOutcome::End::Stopped && !m_tellStop) {
        return;
    }
    ShowEndMessage(m_window, outcome);
}

#include "moc_Converter.cpp"
