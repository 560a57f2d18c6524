// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon reads its sizes as asked for; it must answer as the icon with all five
// sizes read at once does.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "ApplicationIcon.h"

namespace {

// Holds ApplicationIcon() to a reference icon that has all five PNG files added up front. The data
// function crosses six sizes with two modes into twelve rows, and for each row the test compares
// the sizes offered, the size chosen, the pixmap and the painted pixels, from the cheapest answer
// to the fullest.
QIcon EveryIconSize() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 256}) {
        icon.addFile(QStringLiteral(":/icons/zelmora-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QImage Painted(const QIcon& icon, const QSize& size, QIcon::Mode mode) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QImage leaves its pixels uninitialised, so without the fill two equal icons could differ
    // wherever the icon paints nothing, as beside a square one in 40x24.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, image.rect(), Qt::AlignCenter, mode);
    return image;
}

}  // namespace

class TestApplicationIcon : public QObject {
    Q_OBJECT

private slots:
    void answersAsEverySizeRead_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QIcon::Mode>("mode");
        // Exact sizes, sizes between two, beyond the largest, and not square.
        for (const QSize size : {QSize(16, 16), QSize(20, 20), QSize(48, 48), QSize(64, 64),
                                 QSize(300, 300), QSize(40, 24)}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                QTest::addRow("%dx%d mode %d", size.width(), size.height(), int(mode))
                    << size << mode;
            }
        }
    }

    void answersAsEverySizeRead() {
        QFETCH(QSize, size);
        QFETCH(QIcon::Mode, mode);
        const QIcon expected = EveryIconSize();
        const QIcon icon = ApplicationIcon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(mode), expected.availableSizes(mode));
        QCOMPARE(icon.actualSize(size, mode), expected.actualSize(size, mode));
        QCOMPARE(icon.pixmap(size, mode).toImage(), expected.pixmap(size, mode).toImage());
        // Painting goes through the icon's own paint path, with scaling and centring, which the
        // pixmap comparison above does not cover.
        QCOMPARE(Painted(icon, size, mode), Painted(expected, size, mode));
    }
};

QTEST_MAIN(TestApplicationIcon)
#include "tst_application_icon.moc"
