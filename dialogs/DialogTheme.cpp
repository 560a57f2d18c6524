// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogTheme.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QComboBox>
#include <QPalette>
#include <QWidget>

namespace {

// A list's popup is a window, which does not inherit its parent's palette. The popup is made
// only when first needed, and making it for every list would hold up the dialog's first
// paint: the palette is given to it as it is polished, before it first shows.
class PopupTheme final : public QObject {
public:
    PopupTheme(QComboBox& list, const QPalette& palette) : QObject(&list), m_palette(palette) {
        list.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildPolished) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            // Of a list's children only its popup is a window; asking for the view sooner
            // would make the popup.
            if (child->isWidgetType() && static_cast<QWidget*>(child)->isWindow()) {
                static_cast<QComboBox*>(watched)->view()->setPalette(m_palette);
            }
        }
        return false;
    }

private:
    const QPalette m_palette;
};

}  // namespace

void ApplyDialogTheme(QWidget& dialog) {
    const QColor colour(kDialogThemeColour);
    QPalette palette = dialog.palette();
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button}) {
        palette.setColor(role, colour);
    }
    dialog.setPalette(palette);
    for (QComboBox* list : dialog.findChildren<QComboBox*>()) {
        if (list->findChild<QAbstractItemView*>() != nullptr) {
            list->view()->setPalette(palette);
        } else {
            new PopupTheme(*list, palette);
        }
    }
}
