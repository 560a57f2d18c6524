// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutDlg.h"

#include <QKeyEvent>

#include "AboutBoxTemplate.h"
#include "DialogTemplateBuilder.h"
#include "DialogTheme.h"

CAboutDlg::CAboutDlg(QWidget* owner) : QDialog(owner) {}

bool CAboutDlg::OnInitDialog() {
    m_controls = BuildDialogTemplate(*this, kAboutBoxTemplate);
    ApplyDialogTheme(*this);
    return true;
}

int CAboutDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CAboutDlg::keyPressEvent(QKeyEvent* event) {
    // The box has no buttons, so no default button takes Enter: it ends the box itself.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

#include "moc_AboutDlg.cpp"
