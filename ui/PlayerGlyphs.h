// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

class QWidget;

enum class PlayerGlyph { Play, Pause, Stop, Volume, Muted };

// The media buttons' icons, drawn in the button text colours of the widget's palette. Drawn
// rather than looked up in the icon theme: the theme's first lookup alone costs the window's
// start-up more than the rest of the player.
QIcon playerGlyphIcon(PlayerGlyph glyph, const QWidget& button);
