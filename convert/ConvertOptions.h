// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include "DialogControls.h"

// The target format and converter bitrate chosen in the Options dialog. They live for the
// run only: every start begins with mp3 at 128k, and nothing stores them.
struct ConversionSettings {
    QString format = QStringLiteral("mp3");
    QString bitrate = QStringLiteral("128k");
};

// The process-wide settings. The Options dialog writes them and Convert and Save reads them,
// both on the user-interface thread, so they need no lock.
extern ConversionSettings ConvertSettings;

// The modeless Options dialog: the converter's target format and bitrate. Made hidden at the
// main window's start-up and owned by it; OK stores both choices in ConvertSettings, Cancel,
// Esc and the close box store nothing. Every time it is shown or hidden both lists go back to
// the stored settings, so a choice not confirmed with OK never survives.
class COptionsDialog : public QDialog {
    Q_OBJECT

public:
    explicit COptionsDialog(QWidget* owner);

    // The first showing places it at the upper-left of the owner's client area, not centred.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool OnInitDialog();
    void OnOkClicked();
    void ShowStoredSettings();

    DialogControls m_controls;
};

// The main window's Convert Options command: shows the dialog and nothing else.
void OnConvertOptions(COptionsDialog& options);
