// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "DialogControls.h"
#include "StopLimits.h"

// "stops in 42:10 · stops at 500 MB · stops after 5 min of silence": what is armed, with the
// recorded sound still to come before the duration limit when a take runs; empty: nothing.
QString DescribeStopLimits(const StopLimits& limits, std::optional<uint64_t> framesUntilStop);

// The Stop After dialog: a duration in minutes, a size in MB and a silence in minutes, each
// optional (an empty box is no limit). Shown with the limits armed now; OK hands back what it
// shows, Cancel, Esc and the close box nothing.
class CStopAfterDialog : public QDialog {
    Q_OBJECT

public:
    CStopAfterDialog(QWidget* owner, const StopLimits& limits);

    // Runs it modally: the limits chosen, or nothing when it was cancelled.
    std::optional<StopLimits> choose();
    // What the boxes hold now.
    StopLimits limits() const;

    DialogControls& controls() { return m_controls; }

private:
    DialogControls m_controls;
};
