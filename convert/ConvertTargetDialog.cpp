/*
 * Runs a modal save dialog and reduces its result to one path.
 */
#include "ConvertTargetDialog.h"

#include <QFileDialog>

QString askForConvertTarget(QWidget* parent, const QString& format) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(format);
    // Both %1 take the format: mp3 gives "mp3 Files (*.mp3)".
    dialog.setNameFilter(QStringLiteral("%1 Files (*.%1)").arg(format));
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles().value(0);
}
