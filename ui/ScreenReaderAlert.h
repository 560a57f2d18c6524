// SPDX-License-Identifier: GPL-3.0-or-later
// What screen readers announce of the window's own accord: an object with the alert role.
#pragma once

#include <QWidget>

// An alert for screen readers, drawn as nothing: announce() gives it the message as its name,
// shows it anew and raises the alert event. On Linux Qt's AT-SPI bridge passes on the name
// change and the showing of an object with the alert role, which screen readers read; the alert
// event itself is what the other platforms' bridges take.
class ScreenReaderAlert final : public QWidget {
    Q_OBJECT

public:
    explicit ScreenReaderAlert(QWidget* parent);

    void announce(const QString& message);
};
