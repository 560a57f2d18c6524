// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>

// The input level of a recording, one bar per channel: the peak in dBFS, falling back at
// 20 dB/s, and a clip mark once a sample has reached full scale. It is only shown what the
// engine measured; it repaints as levels arrive, some 10 times a second, and only the parts
// of the bars that moved. Levels that stop coming (a stalled input) are let fall on a timer.
class LevelMeter : public QWidget {
    Q_OBJECT

public:
    static constexpr double kFloorDb = -60;     // the bars' left end
    static constexpr double kDecayDbPerS = 20;  // how fast a peak falls back
    // Levels come some 10 times a second; two refreshes are never closer than this.
    static constexpr int kSoonestRefreshMs = 80;
    // With no levels for this long, the bars fall on their own.
    static constexpr int kStalledMs = 250;

    explicit LevelMeter(QWidget* parent = nullptr);

    // A recording begins: empty bars, no clip marks, the meter live.
    void start();
    // It has ended: the bars stand as they are.
    void stop();
    // The loudest sample per channel since the last call (full scale 1), and whether a sample
    // of the channel has reached full scale.
    void setLevels(const std::array<float, 2>& peak, const std::array<bool, 2>& clipped);

    // What the bars show, in dBFS (kFloorDb or below: nothing).
    double levelDb(int channel) const { return m_levelDb.at(channel); }
    bool clipped(int channel) const { return m_clipped.at(channel); }
    bool isRunning() const { return m_running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QRect barRect(int channel) const;
    int barLength(int channel) const;  // the lit part, in pixels
    void describe();

    // Single-shot: the rest of kSoonestRefreshMs when levels come sooner, or the stall's
    // refresh. A timer running on its own would wake the user-interface thread besides the
    // levels' posts.
    QTimer m_refresh;
    bool m_running = false;
    QElapsedTimer m_sinceRefresh;
    std::array<double, 2> m_levelDb{kFloorDb, kFloorDb};
    std::array<float, 2> m_pendingPeak{};  // since the last refresh
    std::array<bool, 2> m_clipped{};
    std::array<int, 2> m_drawnLength{};
    std::array<bool, 2> m_drawnClip{};
    QString m_description;
    std::array<long, 2> m_describedDb{};  // what m_description tells, in whole decibels
    std::array<bool, 2> m_describedClip{};
};
