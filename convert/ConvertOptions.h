// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion settings and the Options dialog that chooses them.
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

// The modeless Options dialog: the converter's target format and bitrate. Made hidden at the
// main window's start-up; OK stores both choices in the settings it is handed, Cancel, Esc and
// the close box store nothing. Every time it is shown or hidden both lists go back to the
// stored settings, so a choice not confirmed with OK never survives.
class COptionsDialog : public QDialog {
    Q_OBJECT

public:
    // `settings` must outlive the dialog; it and Convert and Save use them on the
    // user-interface thread only, so they need no lock.
    COptionsDialog(QWidget* owner, ConversionSettings& settings);

    // The first showing places it at the upper-left of the owner's client area, not centred.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool OnInitDialog();
    void OnOkClicked();
    void ShowStoredSettings();

    ConversionSettings& m_settings;
    DialogControls m_controls;
};

// The main window's Convert Options command: shows the dialog and nothing else.
void OnConvertOptions(COptionsDialog& options);
