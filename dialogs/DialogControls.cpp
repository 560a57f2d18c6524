// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogControls.h"

#include <QAbstractButton>
#include <QCollator>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>

#include "DialogTemplate.h"

// Finds a dialog's controls by template id, fills its lists and reads or sets single widgets'
// text. Both item() and addString() go through find(), which searches the list given to the
// constructor. ControlText and SetControlText need no id: they try the widget's type, list first.
DialogControls::DialogControls(std::vector<Control> controls) : m_controls(std::move(controls)) {}

const DialogControls::Control* DialogControls::find(int id) const {
    if (id == kNoControlId) {
        return nullptr;
    }
    // An id used twice gives the first control in the list.
    const auto it = std::find_if(m_controls.begin(), m_controls.end(),
                                 [id](const Control& control) { return control.id == id; });
    return it == m_controls.end() ? nullptr : &*it;
}

QWidget* DialogControls::item(int id) const {
    const Control* control = find(id);
    return control ? control->widget : nullptr;
}

int DialogControls::addString(int id, const QString& text, const QVariant& data) const {
    const Control* control = find(id);
    auto* list = control ? qobject_cast<QComboBox*>(control->widget) : nullptr;
    if (!list) {
        return -1;
    }
    int position = list->count();
    // Passing equal entries puts the new one after them: "ALPHA" added to "Alpha", "beta" lands at
    // 1. The entries must already be in this order, as the scan stops at the first greater one.
    if (control->style & Sorted) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        position = 0;
        while (position < list->count() && collator.compare(list->itemText(position), text) <= 0) {
            ++position;
        }
    }
    list->insertItem(position, text, data);
    return position;
}

QString ControlText(const QWidget* control) {
    if (const auto* list = qobject_cast<const QComboBox*>(control)) {
        return list->currentText();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
        return edit->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        // "&Record" shows as "Record", "&&" as "&".
        QString shown;
        const QString text = button->text();
        for (qsizetype i = 0; i < text.size(); ++i) {
            // The character after an ampersand is taken as it is, so "A&&B" gives "A&B"; an
            // ampersand at the very end stays.
            if (text[i] == u'&' && i + 1 < text.size()) {
                ++i;
            }
            shown += text[i];
        }
        return shown;
    }
    return {};
}

void SetControlText(QWidget* control, const QString& text) {
    if (auto* list = qobject_cast<QComboBox*>(control)) {
        const int entry = list->findText(text, Qt::MatchExactly);
        // Passing on the -1 of a failed search would clear the selection.
        if (entry >= 0) {
            list->setCurrentIndex(entry);
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(text);
    }
}
