// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <vector>

class QWidget;

// The controls that the template builder made for one dialog, by their template ids. The
// widgets belong to the dialog (Qt parent ownership); this only finds them.
class DialogControls {
public:
    struct Control {
        int id;
        std::uint32_t style;  // ControlStyle bits from the template
        QWidget* widget;
    };

    DialogControls() = default;
    explicit DialogControls(std::vector<Control> controls);

    // The control with this id; nullptr when the template has none (or the id is kNoControlId).
    QWidget* item(int id) const;
    template <class Widget>
    Widget* item(int id) const {
        return qobject_cast<Widget*>(item(id));
    }

    // Adds an entry to a drop-down list and returns its position. A list with the Sorted style
    // keeps its entries in the user's alphabetical order (case-insensitive), an entry equal to
    // others going after them; any other list appends. Returns -1 when id is not a list.
    int addString(int id, const QString& text, const QVariant& data = {}) const;

private:
    const Control* find(int id) const;

    std::vector<Control> m_controls;
};

// What a control shows as its text: a list's current entry, a field's text, or a button's text
// without the mark of its Alt+letter shortcut; empty for anything else, or for none.
QString ControlText(const QWidget* control);
// Sets what a field or a button shows. A drop-down list takes no free text: its entry with
// exactly that text is selected, and nothing changes when it has none.
void SetControlText(QWidget* control, const QString& text);
