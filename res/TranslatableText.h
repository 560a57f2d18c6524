// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Marks a text of a data table for Qt's translation tools, which find it by this name when they
// read the sources; the text itself stays as it is. The tables need no Qt, so the marker is
// defined here when Qt has not defined it already, exactly as Qt does (an identical definition
// may be repeated).
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif
