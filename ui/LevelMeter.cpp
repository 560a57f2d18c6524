// SPDX-License-Identifier: GPL-3.0-or-later
#include "LevelMeter.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

double DbOf(float peak) {
    return peak > 0 ? 20.0 * std::log10(static_cast<double>(peak)) : LevelMeter::kFloorDb - 1;
}

}  // namespace

LevelMeter::LevelMeter(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Input level"));
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel painted: nothing behind is redrawn
    m_refresh.setSingleShot(true);
    m_refresh.setTimerType(Qt::CoarseTimer);
    connect(&m_refresh, &QTimer::timeout, this, &LevelMeter::refresh);
    describe();
}

QSize LevelMeter::sizeHint() const {
    return {fontMetrics().averageCharWidth() * 30, fontMetrics().height()};
}

QSize LevelMeter::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 8, 6};
}

void LevelMeter::start() {
    m_levelDb = {kFloorDb, kFloorDb};
    m_pendingPeak = {};
    m_clipped = {};
    m_sinceRefresh.start();
    m_running = true;
    m_refresh.start(kStalledMs);
    describe();
    update();
}

void LevelMeter::stop() {
    m_running = false;
    m_refresh.stop();
}

void LevelMeter::setLevels(const std::array<float, 2>& peak, const std::array<bool, 2>& clipped) {
    for (size_t c = 0; c < peak.size(); ++c) {
        m_pendingPeak[c] = std::max(m_pendingPeak[c], peak[c]);
        m_clipped[c] = m_clipped[c] || clipped[c];
    }
    if (!m_running) {
        return;
    }
    // Levels come some 10 times a second, each after 100 ms of sound, but not to the
    // millisecond: shown at once unless they come much sooner, so that no timer wakes the
    // thread a second time in a period.
    const qint64 since = m_sinceRefresh.elapsed();
    if (since >= kSoonestRefreshMs) {
        refresh();
    } else if (!m_refresh.isActive() || m_refresh.remainingTime() > kSoonestRefreshMs - since) {
        m_refresh.start(static_cast<int>(kSoonestRefreshMs - since));
    }
}

void LevelMeter::refresh() {
    const double seconds = m_sinceRefresh.restart() / 1000.0;
    for (size_t c = 0; c < m_levelDb.size(); ++c) {
        const double fallen = std::max(m_levelDb[c] - kDecayDbPerS * seconds, kFloorDb - 1);
        m_levelDb[c] = std::max(fallen, DbOf(m_pendingPeak[c]));
        m_pendingPeak[c] = 0;
        const int length = barLength(static_cast<int>(c));
        if (length != m_drawnLength[c] || m_clipped[c] != m_drawnClip[c]) {
            // Only the part of the bar that changed, and the clip mark when it appears.
            const QRect bar = barRect(static_cast<int>(c));
            const int from = std::min(length, m_drawnLength[c]);
            const int to =
                m_clipped[c] != m_drawnClip[c] ? bar.width() : std::max(length, m_drawnLength[c]);
            update(QRect(bar.left() + from, bar.top(), to - from, bar.height()));
        }
    }
    describe();
    if (m_running && std::max(m_levelDb[0], m_levelDb[1]) > kFloorDb - 1) {
        m_refresh.start(kStalledMs);  // to let the bars fall should no level come
    }
}

QRect LevelMeter::barRect(int channel) const {
    const int gap = 1;
    const int height = (this->height() - gap) / 2;
    return {0, channel * (height + gap), width(), height};
}

int LevelMeter::barLength(int channel) const {
    const QRect bar = barRect(channel);
    const int clipMark = bar.height();
    const double share = std::clamp((m_levelDb.at(channel) - kFloorDb) / -kFloorDb, 0.0, 1.0);
    return static_cast<int>(std::lround(share * (bar.width() - clipMark - 1)));
}

void LevelMeter::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setClipRegion(event->region());
    const QColor background(60, 60, 60);  // the unlit track, dark on any theme
    painter.fillRect(rect(), palette().color(QPalette::Window));
    for (int c = 0; c < 2; ++c) {
        const QRect bar = barRect(c);
        const int clipMark = bar.height();
        const int length = barLength(c);
        const QRect track(bar.left(), bar.top(), bar.width() - clipMark - 1, bar.height());
        painter.fillRect(track, background);
        // Green up to -12 dBFS, then amber up to -3, red above.
        const auto x = [&](double db) {
            return track.left() + static_cast<int>(track.width() * (db - kFloorDb) / -kFloorDb);
        };
        const int lit = track.left() + length;
        painter.fillRect(QRect(QPoint(track.left(), track.top()),
                               QPoint(std::min(lit, x(-12)) - 1, track.bottom())),
                         QColor(46, 160, 67));
        if (lit > x(-12)) {
            painter.fillRect(QRect(QPoint(x(-12), track.top()),
                                   QPoint(std::min(lit, x(-3)) - 1, track.bottom())),
                             QColor(214, 160, 0));
        }
        if (lit > x(-3)) {
            painter.fillRect(QRect(QPoint(x(-3), track.top()), QPoint(lit - 1, track.bottom())),
                             QColor(200, 40, 40));
        }
        const QRect mark(bar.right() - clipMark + 1, bar.top(), clipMark, bar.height());
        painter.fillRect(mark, m_clipped[c] ? QColor(255, 0, 0) : background.darker(150));
        m_drawnLength[c] = length;
        m_drawnClip[c] = m_clipped[c];
    }
}

void LevelMeter::describe() {
    // Whole decibels, so that a screen reader is told of a change only when it means one; the
    // text is made only then.
    std::array<long, 2> shown{};
    for (int c = 0; c < 2; ++c) {
        shown[c] = m_levelDb[c] <= kFloorDb ? std::lround(kFloorDb) - 1 : std::lround(m_levelDb[c]);
    }
    if (!m_description.isEmpty() && shown == m_describedDb && m_clipped == m_describedClip) {
        return;
    }
    m_describedDb = shown;
    m_describedClip = m_clipped;
    const auto channel = [this](int c) {
        const QString level =
            m_levelDb[c] <= kFloorDb ? tr("silent") : tr("%1 dBFS").arg(std::lround(m_levelDb[c]));
        return m_clipped[c] ? tr("%1, clipped").arg(level) : level;
    };
    const QString description = tr("Left %1; right %2").arg(channel(0), channel(1));
    if (description != m_description) {
        m_description = description;
        setAccessibleDescription(description);
    }
}

#include "moc_LevelMeter.cpp"
