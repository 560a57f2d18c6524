// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerGlyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

namespace {

// Shapes on a 16 by 16 grid.
void drawSpeaker(QPainter& painter) {
    // The outline ends at x = 9, which leaves the right side of the grid for the sound waves or
    // the cross.
    QPainterPath speaker;
    speaker.moveTo(2, 6);
    speaker.lineTo(5, 6);
    speaker.lineTo(9, 2.5);
    speaker.lineTo(9, 13.5);
    speaker.lineTo(5, 10);
    speaker.lineTo(2, 10);
    speaker.closeSubpath();
    painter.fillPath(speaker, painter.pen().color());
}

void drawGlyph(QPainter& painter, PlayerGlyph glyph) {
    const QColor color = painter.pen().color();
    switch (glyph) {
        case PlayerGlyph::Play: {
            QPainterPath triangle;
            triangle.moveTo(4, 2.5);
            triangle.lineTo(13.5, 8);
            triangle.lineTo(4, 13.5);
            triangle.closeSubpath();
            painter.fillPath(triangle, color);
            break;
        }
        case PlayerGlyph::Pause:
            painter.fillRect(QRectF(4, 3, 3, 10), color);
            painter.fillRect(QRectF(9, 3, 3, 10), color);
            break;
        case PlayerGlyph::Stop:
            painter.fillRect(QRectF(3.5, 3.5, 9, 9), color);
            break;
        case PlayerGlyph::Volume:
            drawSpeaker(painter);
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock:
            // this starts at -60 degrees and sweeps 120, giving a wave that bulges to the right.
            painter.drawArc(QRectF(7, 5, 5, 6), -60 * 16, 120 * 16);
            painter.drawArc(QRectF(7, 2.5, 7.5, 11), -60 * 16, 120 * 16);
            break;
        case PlayerGlyph::Muted:
            drawSpeaker(painter);
            painter.drawLine(QPointF(11, 6), QPointF(15, 10));
            painter.drawLine(QPointF(15, 6), QPointF(11, 10));
            break;
    }
}

QPixmap glyphPixmap(PlayerGlyph glyph, int size, qreal ratio, const QColor& color) {
    // The size is in logical pixels: 16 at a ratio of 2 makes a 32 by 32 pixmap. The ratio is set
    // before the painter opens, so that drawing stays in logical units.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid to the icon: at size 24 the scale is 1.5, and the pen set below grows
    // with it from 1.5 to 2.25.
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
    drawGlyph(painter, glyph);
    return pixmap;
}

}  // namespace

QIcon playerGlyphIcon(PlayerGlyph glyph, const QWidget& button) {
    // Size, pixel ratio and colours are read once, at this call. A button whose style or palette
    // changes needs a new icon, which PlayerControls::showIcons provides.
    const int size = button.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &button);
    const qreal ratio = button.devicePixelRatioF();
    const QPalette& palette = button.palette();
    QIcon icon;
    icon.addPixmap(
        glyphPixmap(glyph, size, ratio, palette.color(QPalette::Active, QPalette::ButtonText)),
        QIcon::Normal);
    // Given explicitly so that a disabled button uses the palette's own disabled colour, not a
    // grey that Qt derives from the normal pixmap.
    icon.addPixmap(
        glyphPixmap(glyph, size, ratio, palette.color(QPalette::Disabled, QPalette::ButtonText)),
        QIcon::Disabled);
    return icon;
}
