// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QWidget>
#include <cstdint>

// Counts the paints of a widget and the pixels they cover: to wait until what was installed in
// it has been laid out and drawn, or to measure how much it redraws.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;
    uint64_t pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const QRect area = static_cast<QPaintEvent*>(event)->rect();
            pixels += static_cast<uint64_t>(area.width()) * static_cast<uint64_t>(area.height());
        }
        return false;
    }
};
