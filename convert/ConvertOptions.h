// SPDX-License-Identifier: GPL-3.0-or-later
// The conversion settings and the Options dialog that chooses them.
#pragma once

#include <QDialog>
#include <QString>

#include "DialogControls.h"

// The target format and converter bitrate chosen in the Options dialog; mp3 at 128k until the
// user has chosen.
struct ConversionSettings {
    QString format = QStringLiteral("mp3");
    QString bitrate = QStringLiteral("128k");
};

// The choice the user last confirmed, kept from one run to the next in the user's settings
// (QSettings: $XDG_CONFIG_HOME/Halvek/Zelmora.conf). A stored text that is no entry of its list
// is taken as unset: that one keeps its default.
ConversionSettings LoadConversionSettings();
void StoreConversionSettings(const ConversionSettings& settings);

// A format that keeps every sample (wav, flac): a bitrate means nothing to it.
bool IsLosslessFormat(const QString& format);

// The modeless Options dialog: the converter's target format and bitrate. Made hidden at the
// main window's start-up; OK stores both choices in the settings it is handed, Cancel, Esc and
// the close box store nothing. Every time it is shown or hidden both lists go back to the
// stored settings, so a choice not confirmed with OK never survives. The bitrate list takes no
// input while a lossless format is chosen, and its tooltip says why.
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
    void FollowFormat(const QString& format);

    ConversionSettings& m_settings;
    DialogControls m_controls;
};

// The main window's Convert Options command: shows the dialog and nothing else.
void OnConvertOptions(COptionsDialog& options);
