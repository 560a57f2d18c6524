// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog laid out from its template at the desktop's font resolution: ctest runs this at
// several (QT_FONT_DPI), with the application's own scaling, and at each every visible control,
// and every part of it, lies inside its dialog's client area, and the information view's frame
// is drawn on all four sides.
#include <QApplication>
#include <QImage>
#include <QTest>
#include <cmath>

#include "AboutDlg.h"
#include "CExplorer1.h"
#include "CaptureDevice.h"
#include "ConvertOptions.h"
#include "DialogTheme.h"
#include "MainWindowProbe.h"
#include "StopAfterDialog.h"
#include "ZelmoraApp.h"
#include "ZelmoraDlg.h"

namespace {

class OneDevice final : public CaptureSystem {
public:
    std::vector<CaptureSource> sources() override {
        return {{"builtin", "Built-in Audio Analog Stereo"}};
    }
    std::unique_ptr<CaptureDevice> open(const std::string&, const CaptureFormat&, CaptureCallback,
                                        std::string& error) override {
        error = "no such device";
        return nullptr;
    }
};

QRect RectIn(const QWidget& widget, const QWidget& window) {
    return {widget.mapTo(&window, QPoint(0, 0)), widget.size()};
}

// The visible widgets inside dialog whose rectangle reaches outside its client area.
QStringList OutsideTheClientArea(QDialog& dialog) {
    QStringList outside;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (widget->isWindow() || !widget->isVisibleTo(&dialog)) {
            continue;
        }
        const QRect rect = RectIn(*widget, dialog);
        if (!dialog.rect().contains(rect)) {
            QString where;
            QDebug(&where) << widget->metaObject()->className() << rect << "in" << dialog.rect();
            outside << where;
        }
    }
    return outside;
}

}  // namespace

class TestDialogLayout : public QObject {
    Q_OBJECT

private slots:
    void mainWindow();
    void aboutBox();
    void optionsDialog();
    void stopAfterDialog();

private:
    void showAndCheck(QDialog& dialog);
};

void TestDialogLayout::showAndCheck(QDialog& dialog) {
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Whole device pixels, so that no edge of a control falls between two.
    const qreal ratio = dialog.devicePixelRatioF();
    QCOMPARE(ratio, std::round(ratio));
    const QStringList outside = OutsideTheClientArea(dialog);
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u'\n')));
}

void TestDialogLayout::mainWindow() {
    OneDevice devices;
    CZelmoraDlg dialog(devices, QStringLiteral("http://127.0.0.1:1/"));
    QVERIFY(dialog.OnInitDialog());
    showAndCheck(dialog);

    // The middle of each side of the information view's frame: drawn somewhere within the
    // view's outermost pixel, whichever device pixels of it the style paints.
    const QImage grab = dialog.grab().toImage();
    const int ratio = qRound(dialog.devicePixelRatioF());
    const QRect view = RectIn(*WindowControl(dialog, "infoPage"), dialog);
    const QRect device(view.topLeft() * ratio, view.size() * ratio);
    const struct {
        QPoint outermost;
        QPoint inward;
    } sides[] = {{{device.center().x(), device.top()}, {0, 1}},
                 {{device.center().x(), device.bottom()}, {0, -1}},
                 {{device.left(), device.center().y()}, {1, 0}},
                 {{device.right(), device.center().y()}, {-1, 0}}};
    for (const auto& side : sides) {
        bool drawn = false;
        for (int step = 0; step < ratio; ++step) {
            drawn |=
                grab.pixelColor(side.outermost + side.inward * step) != QColor(kDialogThemeColour);
        }
        QVERIFY2(drawn, qPrintable(QStringLiteral("no frame at %1,%2")
                                       .arg(side.outermost.x())
                                       .arg(side.outermost.y())));
    }
}

void TestDialogLayout::aboutBox() {
    CAboutDlg about(nullptr);
    QVERIFY(about.OnInitDialog());
    showAndCheck(about);
}

void TestDialogLayout::optionsDialog() {
    QWidget owner;
    owner.resize(400, 300);
    ConversionSettings settings;
    COptionsDialog options(&owner, settings);
    showAndCheck(options);
}

void TestDialogLayout::stopAfterDialog() {
    CStopAfterDialog stopAfter(nullptr, StopLimits{});
    showAndCheck(stopAfter);
}

int main(int argc, char* argv[]) {
    SetDesktopScaling();
    QApplication application(argc, argv);
    TestDialogLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "DialogLayoutTest.moc"
