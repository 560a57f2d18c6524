// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSlider>

// The player's position bar: a horizontal slider that counts milliseconds. Screen readers are
// told its value in seconds, and as the player shows it ("1:05"), rather than the milliseconds
// it counts ("65000").
class PositionSlider final : public QSlider {
    Q_OBJECT

public:
    explicit PositionSlider(QWidget* parent);
};
