// SPDX-License-Identifier: GPL-3.0-or-later
// The About box.
#pragma once

#include <QDialog>

#include "DialogControls.h"

// The About box: the LAME encoder's address, in the dialog theme. Modal over its owner, centred
// on it; Enter, Esc and the close box end it.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* owner);

    bool OnInitDialog();
    int DoModal();  // OnInitDialog, then the modal run

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    DialogControls m_controls;
};
