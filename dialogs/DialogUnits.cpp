// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogUnits.h"

#include <QFontMetrics>
#include <QStringLiteral>
#include <cstdint>

namespace {

// n * numerator / denominator, rounded to the nearest integer, halves away from zero.
int MulDiv(int n, int numerator, int denominator) {
    // Widened to 64 bits before multiplying, so the product of two ints cannot overflow.
    const std::int64_t product = std::int64_t{n} * numerator;
    // For 7 * 6 / 4 the product 42 becomes (42 + 2) / 4 = 11; for -7 it is (-42 - 2) / 4 = -11.
    const std::int64_t half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

DialogBaseUnits DialogBaseUnitsOf(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters are divided by 26 and then halved with rounding: an advance of 390 gives (15
    // + 1) / 2 = 8.
    return {(letters / 26 + 1) / 2, metrics.height()};
}

int DialogUnitsToPixelsX(int units, DialogBaseUnits base) {
    return MulDiv(units, base.cx, 4);
}

int DialogUnitsToPixelsY(int units, DialogBaseUnits base) {
    return MulDiv(units, base.cy, 8);
}

// Converts edges rather than sizes, so adjoining rectangles still meet: with cx = 7, units 1 to 2
// and 2 to 3 become pixels 2 to 4 and 4 to 5.
QRect MapDialogRect(const QRect& units, DialogBaseUnits base) {
    const int left = DialogUnitsToPixelsX(units.left(), base);
    const int top = DialogUnitsToPixelsY(units.top(), base);
    const int right = DialogUnitsToPixelsX(units.left() + units.width(), base);
    const int bottom = DialogUnitsToPixelsY(units.top() + units.height(), base);
    return {left, top, right - left, bottom - top};
}
