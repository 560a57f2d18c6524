// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

// The application icon from its five PNG sizes in the resources. A size is read only when a
// pixmap of it is first asked for: most window systems take one or two sizes, some none.
QIcon ApplicationIcon();
