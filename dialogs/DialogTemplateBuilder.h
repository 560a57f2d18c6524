// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The template builder: makes a dialog's window and controls from a template in res/ at run
// time, in dialog units measured on the dialog's font (the desktop's standard interface font
// unless the program sets another), as the window system does for its dialog templates.
//
// Using it for a new template:
//   1. Describe the dialog in res/ as a DialogTemplate (see res/DialogTemplate.h and
//      res/ZelmoraDialogTemplate.h): controls in tab order, positions and sizes in dialog units,
//      list entries as initialisation data.
//   2. In the dialog's OnInitDialog, first call
//          m_controls = BuildDialogTemplate(*this, kMyTemplate);
//      (pass a HostedControlFactory when the template has Hosted controls), then reach the
//      controls with m_controls.item<QComboBox>(IDC_...), fill lists with m_controls.addString,
//      and apply the theme with ApplyDialogTheme(*this) (dialogs/DialogTheme.h).
//   3. Leave placement to QDialog: it centres a dialog over its parent, or on the screen when it
//      has none, when it is first shown. A dialog that must sit elsewhere moves itself, with
//      MapDialogRect (dialogs/DialogUnits.h) for template coordinates.
//
// The builder sets the window's caption, its buttons (close box, minimise box when asked, never
// a maximise box) and a fixed size, which it keeps: a request to maximise the window, or to make
// it full screen, is undone (Qt's own title bar on Wayland offers maximise regardless); a template
// with the AppWindow style becomes a top-level window with a taskbar entry. Controls are created in
// template order, which is the tab order; a control without the Visible style is created hidden. A
// drop-down list keeps the height of its closed field (the template's height is that of the dropped
// list).

#include <QWidget>
#include <functional>

#include "DialogControls.h"
#include "DialogTemplate.h"

class QDialog;

// Makes the widget of a Hosted control, as a child of parent.
using HostedControlFactory =
    std::function<QWidget*(const ControlTemplate& control, QWidget& parent)>;

DialogControls BuildDialogTemplate(QDialog& dialog, const DialogTemplate& dialogTemplate,
                                   const HostedControlFactory& makeHosted = {});
