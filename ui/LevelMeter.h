// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <array>

// The input level of a recording, one bar per channel: the peak in dBFS, falling back at
// 20 dB/s, and a clip mark once a sample has reached full scale. It is only shown what the
// engine measured; it repaints on its own timer, at most 20 times a second, and only the bars
// that moved.
class LevelMeter : public QWidget {
    Q_OBJECT

public:
    static constexpr double kFloorDb = -60;     // the bars' left end
    static constexpr double kDecayDbPerS = 20;  // how fast a peak falls back
    static constexpr int kRefreshMs = 50;       // 20 repaints a second at most

    explicit LevelMeter(QWidget* parent = nullptr);

    // A recording begins: empty bars, no clip marks, the timer running.
    void start();
    // It has ended: the timer stops.
    void stop();
    // The loudest sample per channel since the last call (full scale 1), and whether a sample
    // of the channel has reached full scale.
    void setLevels(const std::array<float, 2>& peak, const std::array<bool, 2>& clipped);

    // What the bars show, in dBFS (kFloorDb or below: nothing).
    double levelDb(int channel) const { return m_levelDb.at(channel); }
    bool clipped(int channel) const { return m_clipped.at(channel); }
    bool isRunning() const { return m_refresh.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    QRect barRect(int channel) const;
    int barLength(int channel) const;  // the lit part, in pixels
    void describe();

    QTimer m_refresh;
    QElapsedTimer m_sinceRefresh;
    std::array<double, 2> m_levelDb{kFloorDb, kFloorDb};
    std::array<float, 2> m_pendingPeak{};  // since the last refresh
    std::array<bool, 2> m_clipped{};
    std::array<int, 2> m_drawnLength{};
    std::array<bool, 2> m_drawnClip{};
    QString m_description;
};
