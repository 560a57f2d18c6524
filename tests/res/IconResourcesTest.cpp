// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon as the window and the desktop load it: every size is present in the
// program's resources, square, 32-bit with alpha, and drawn (transparent corners, solid middle).
#include <QImage>
#include <QTest>

class IconResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void everySizeIsADrawn32BitImage_data() {
        QTest::addColumn<int>("size");
        for (const int size : {16, 24, 32, 48, 256})
            QTest::addRow("%d px", size) << size;
    }

    void everySizeIsADrawn32BitImage() {
        QFETCH(int, size);
        const QImage image(QStringLiteral(":/icons/zelmora-%1.png").arg(size));
        QVERIFY2(!image.isNull(), "icon resource missing");
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(image.depth(), 32);
        QVERIFY(image.hasAlphaChannel());
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }
};

QTEST_GUILESS_MAIN(IconResourcesTest)
#include "IconResourcesTest.moc"
