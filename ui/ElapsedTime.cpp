// SPDX-License-Identifier: GPL-3.0-or-later
#include "ElapsedTime.h"

#include <algorithm>
#include <cstdint>

// Cuts the seconds to one whole number first, then splits that, so the fields always agree.
QString FormatElapsed(double seconds) {
    const auto whole = static_cast<int64_t>(std::max(seconds, 0.0));
    const int64_t h = whole / 3600;
    // For 3725 s, 62 whole minutes leave 2 past the hour.
    const int64_t m = whole / 60 % 60;
    const int64_t s = whole % 60;
    if (h > 0) {
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}
