// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "InfoPage.h"

#include <QBrush>

class QTextDocument;

namespace InfoPage {

// Writes page into document, which should be empty, with the text document's own calls only:
// nothing of it is read as HTML, and it holds no image or other resource to load. For the
// view's thread; what it costs is bounded by the page's caps.
void write(const Document& page, QTextDocument& document, const QBrush& linkColour);

}  // namespace InfoPage
