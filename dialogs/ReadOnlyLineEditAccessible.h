// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers are told of a read-only line edit.
#pragma once

// Qt's own accessible line edit calls a read-only box editable as well as read-only, and offers
// the interface that rewrites its text: a screen reader says "editable", and any assistive tool
// could put a path in the Output box that Browse never checked. Once this is installed, a line
// edit that is read-only when first asked about is told as read-only text, not editable, that
// can still be read, walked with the caret and selected, and copied with the box's own keys.
// Installing it again does nothing.
void InstallReadOnlyLineEditAccessible();
