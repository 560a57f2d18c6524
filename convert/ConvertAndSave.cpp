#include "ConvertAndSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <thread>

#include "ControlIds.h"
#include "ConvertSettings.h"
#include "ConvertTargetDialog.h"
#include "ConvertThreadProc.h"
#include "MainWindowControls.h"
#include "SameFile.h"

void OnConvertAndSave(QWidget& window, MainWindowControls& controls) {
    // A folder passes too: ffmpeg then says why it cannot read it.
    const QString recording = controls.controlText(IDC_OUTPUT_PATH);
    if (!QFileInfo::exists(recording)) {
        controls.showMessage(QStringLiteral("Please record a file first."));
        return;
    }

    const ConversionSettings settings = ConvertSettings;
    const QString target = askForConvertTarget(&window, settings.format);
    if (target.isEmpty()) {
        return;
    }
    const QDir folder = QFileInfo(target).absoluteDir();
    if (!folder.exists()) {
        controls.showMessage(
            QStringLiteral("The folder \"%1\" does not exist.").arg(folder.absolutePath()));
        return;
    }
    // By device and inode, before anything is deleted: deleting the target would destroy the
    // recording, and ffmpeg, handed the same file under another name, truncates it.
    if (isSameFile(recording, target)) {
        controls.showMessage(
            QStringLiteral("The recording cannot be converted into itself. Please choose "
                           "another file."));
        return;
    }

    QFile::remove(target);
    controls.putPlayerUrl(QString());
    // Nothing waits for the worker: the user-interface thread goes on at once.
    std::thread(ConvertThreadProc,
                ConversionJob{recording, settings.format, settings.bitrate, target})
        .detach();
}
