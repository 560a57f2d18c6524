// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>

// The bitrate of a bitrate list entry such as "64 Kbps", in kbit/s: the decimal integer at its
// start, after any blanks and an optional sign, as "%d Kbps" scans it; 128 when there is none.
uint32_t ScanBitrate(const QString& text);
