// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConvertOptions.h"

#include <QComboBox>
#include <QPushButton>
#include <QSettings>

#include "DialogTemplateBuilder.h"
#include "DialogTheme.h"
#include "OptionsDialogTemplate.h"
#include "ZelmoraConfig.h"

namespace {

// Selects the first entry that begins with `text`, ignoring case, searching from the second
// entry to the end and then the first, as a drop-down list's select-by-text does. With no
// such entry the selection stays.
void SelectListText(QComboBox& list, const QString& text) {
    const int count = list.count();
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        if (list.itemText(index).startsWith(text, Qt::CaseInsensitive)) {
            list.setCurrentIndex(index);
            return;
        }
    }
}

// True when `text` is an entry of the template's list `id`.
bool IsListEntry(int id, const QString& text) {
    for (const ListEntry& entry : kOptionsDialogListEntries) {
        if (entry.controlId == id &&
            text == QString::fromUtf8(entry.text.data(), qsizetype(entry.text.size()))) {
            return true;
        }
    }
    return false;
}

const QString kFormatKey = QStringLiteral("Conversion/format");
const QString kBitrateKey = QStringLiteral("Conversion/bitrate");

}  // namespace

ConversionSettings LoadConversionSettings() {
    const QSettings stored(QStringLiteral(ZELMORA_COMPANY), QStringLiteral(ZELMORA_PRODUCT));
    ConversionSettings settings;
    const QString format = stored.value(kFormatKey).toString();
    if (IsListEntry(IDC_FORMAT, format)) {
        settings.format = format;
    }
    const QString bitrate = stored.value(kBitrateKey).toString();
    if (IsListEntry(IDC_CONVERT_BITRATE, bitrate)) {
        settings.bitrate = bitrate;
    }
    return settings;
}

void StoreConversionSettings(const ConversionSettings& settings) {
    QSettings stored(QStringLiteral(ZELMORA_COMPANY), QStringLiteral(ZELMORA_PRODUCT));
    stored.setValue(kFormatKey, settings.format);
    stored.setValue(kBitrateKey, settings.bitrate);
    stored.sync();
    if (stored.status() != QSettings::NoError) {
        qWarning("The conversion options could not be kept in %s.", qPrintable(stored.fileName()));
    }
}

bool IsLosslessFormat(const QString& format) {
    return format == QLatin1String("wav") || format == QLatin1String("flac");
}

COptionsDialog::COptionsDialog(QWidget* owner, ConversionSettings& settings)
    : QDialog(owner), m_settings(settings) {
    OnInitDialog();
    connect(m_controls.item<QComboBox>(IDC_FORMAT), &QComboBox::currentTextChanged, this,
            &COptionsDialog::FollowFormat);
    FollowFormat(m_controls.item<QComboBox>(IDC_FORMAT)->currentText());
    connect(m_controls.item<QPushButton>(IDOK), &QPushButton::clicked, this,
            &COptionsDialog::OnOkClicked);
    connect(m_controls.item<QPushButton>(IDCANCEL), &QPushButton::clicked, this,
            &COptionsDialog::reject);
}

bool COptionsDialog::OnInitDialog() {
    m_controls = BuildDialogTemplate(*this, kOptionsDialogTemplate);
    ApplyDialogTheme(*this);
    ShowStoredSettings();
    return true;
}

void COptionsDialog::OnOkClicked() {
    m_settings.format = m_controls.item<QComboBox>(IDC_FORMAT)->currentText();
    m_settings.bitrate = m_controls.item<QComboBox>(IDC_CONVERT_BITRATE)->currentText();
    accept();
}

void COptionsDialog::ShowStoredSettings() {
    SelectListText(*m_controls.item<QComboBox>(IDC_FORMAT), m_settings.format);
    SelectListText(*m_controls.item<QComboBox>(IDC_CONVERT_BITRATE), m_settings.bitrate);
}

void COptionsDialog::FollowFormat(const QString& format) {
    auto* bitrate = m_controls.item<QComboBox>(IDC_CONVERT_BITRATE);
    const bool lossless = IsLosslessFormat(format);
    bitrate->setEnabled(!lossless);
    bitrate->setToolTip(lossless ? tr("%1 keeps every sample as recorded: it has no bitrate to "
                                      "choose.")
                                       .arg(format)
                                 : QString());
}

void COptionsDialog::setVisible(bool visible) {
    // QDialog centres a dialog over its owner at its first showing unless it was placed.
    if (visible && !testAttribute(Qt::WA_Moved) && parentWidget() != nullptr) {
        move(parentWidget()->mapToGlobal(QPoint(0, 0)));
    }
    QDialog::setVisible(visible);
    // QDialog hands its last focused button a focus-in on showing, which makes that button the
    // default though the focus may never reach it; leaving a list then gives no focus-out to
    // undo it, and Return in the list would press Cancel. The default is OK's but while a
    // button really has the focus.
    if (visible) {
        auto* ok = m_controls.item<QPushButton>(IDOK);
        const QWidget* focus = focusWidget();
        if (ok != nullptr && !(qobject_cast<const QPushButton*>(focus) && focus->hasFocus())) {
            ok->setDefault(true);
        }
    }
}

void COptionsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    ShowStoredSettings();
}

void COptionsDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    ShowStoredSettings();
}

void OnConvertOptions(COptionsDialog& options) {
    options.show();
}

#include "moc_ConvertOptions.cpp"
