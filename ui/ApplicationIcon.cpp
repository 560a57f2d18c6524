// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplicationIcon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <array>
#include <memory>

namespace {

constexpr std::array kIconSizes{16, 24, 32, 48, 256};

// As the icon with every size added would: the smallest size that covers the request, or the
// largest; a larger image is scaled down to the request. The sizes are added to the inner icon
// one at a time, as asked for, and the chosen one is always among them, so it answers as the
// full icon does.
class ApplicationIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const QPaintDevice* device = painter->device();
        const qreal ratio = device ? device->devicePixelRatioF() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        QSize actual = QSize(1, 1) * coveringSize(size);
        if (actual.width() > size.width() || actual.height() > size.height()) {
            actual.scale(size, Qt::KeepAspectRatio);
        }
        return actual;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        const int chosen = coveringSize(size);
        if (!m_loaded.contains(chosen)) {
            m_sizes.addFile(QStringLiteral(":/icons/zelmora-%1.png").arg(chosen),
                            QSize(chosen, chosen));
            m_loaded.insert(chosen);
        }
        // The size asked for is in device pixels already.
        return m_sizes.pixmap(size, 1.0, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off) {
            for (const int size : kIconSizes) {
                sizes.append(QSize(size, size));
            }
        }
        return sizes;
    }

    QString key() const override { return QStringLiteral("ApplicationIconEngine"); }

    QIconEngine* clone() const override {
        return std::make_unique<ApplicationIconEngine>(*this).release();
    }

private:
    static int coveringSize(const QSize& size) {
        const qint64 area = qint64(size.width()) * size.height();
        for (const int candidate : kIconSizes) {
            if (qint64(candidate) * candidate >= area) {
                return candidate;
            }
        }
        return kIconSizes.back();
    }

    QIcon m_sizes;
    QSet<int> m_loaded;
};

}  // namespace

QIcon ApplicationIcon() {
    // QIcon owns its engine.
    return QIcon(std::make_unique<ApplicationIconEngine>().release());
}
