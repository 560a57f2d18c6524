#include "DialogTheme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QPalette>
#include <QWidget>

void ApplyDialogTheme(QWidget& dialog) {
    const QColor colour(kDialogThemeColour);
    QPalette palette = dialog.palette();
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button}) {
        palette.setColor(role, colour);
    }
    dialog.setPalette(palette);
    // A list's popup is a window, which does not inherit its parent's palette.
    for (QComboBox* list : dialog.findChildren<QComboBox*>()) {
        list->view()->setPalette(palette);
    }
}
