// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "DialogTemplateBuilder.h"
#include "DialogTheme.h"
#include "DialogUnits.h"
#include "ZelmoraDialogTemplate.h"

namespace {

// Stands in for the program's own widgets: any widget that takes the focus by Tab.
QWidget* MakeFocusableStandIn(const ControlTemplate&, QWidget& parent) {
    // The parent owns the widget, so no test deletes it. A line edit also has a field with a
    // background, which the theme test samples.
    return new QLineEdit(&parent);
}

// The result is still in dialog units; MapDialogRect() has to turn it into pixels before it is
// compared with a widget.
QRect TemplateRect(const ControlTemplate& control) {
    return {control.x, control.y, control.cx, control.cy};
}

}  // namespace

// Checks how a dialog template becomes real widgets: sizes in pixels, window flags, Tab order,
// list entries and colours. Each test that needs a dialog builds its own from
// kZelmoraDialogTemplate, so no state passes between tests, and finds controls by id through the
// DialogControls that BuildDialogTemplate() returns. Tests that look at the places of the
// program's own widgets pass MakeFocusableStandIn to fill them.
class TestDialogTemplateBuilder : public QObject {
    Q_OBJECT

private slots:
    void dialogUnitsRoundToNearest_data();
    void dialogUnitsRoundToNearest();
    void layoutFollowsTemplateInDialogUnits();
    void layoutScalesWithTheFont();
    void windowIsFixedWithMinimiseButNoMaximise();
    void tabOrderIsTemplateOrderAndSkipsHiddenButtons();
    void listEntriesAndSortedLists();
    void themeColoursDialogAndControls();
};

void TestDialogTemplateBuilder::dialogUnitsRoundToNearest_data() {
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("baseX");
    QTest::addColumn<int>("baseY");
    QTest::addColumn<int>("expectedX");
    QTest::addColumn<int>("expectedY");
    QTest::newRow("whole") << 8 << 6 << 13 << 12 << 13;
    QTest::newRow("half rounds up") << 1 << 6 << 12 << 2 << 2;
    QTest::newRow("below half rounds down") << 1 << 5 << 11 << 1 << 1;
    QTest::newRow("negative half rounds away from zero") << -1 << 6 << 12 << -2 << -2;
    QTest::newRow("window width") << 292 << 7 << 15 << 511 << 548;
}

void TestDialogTemplateBuilder::dialogUnitsRoundToNearest() {
    QFETCH(int, units);
    QFETCH(int, baseX);
    QFETCH(int, baseY);
    const DialogBaseUnits base{baseX, baseY};
    // QTEST fetches the expected value from the named column itself, which is why those two
    // columns are not fetched above.
    QTEST(DialogUnitsToPixelsX(units, base), "expectedX");
    QTEST(DialogUnitsToPixelsY(units, base), "expectedY");
}

void TestDialogTemplateBuilder::layoutFollowsTemplateInDialogUnits() {
    QDialog dialog;
    const DialogControls controls =
        BuildDialogTemplate(dialog, kZelmoraDialogTemplate, MakeFocusableStandIn);
    // Measured from the font the dialog has after the build, so the expected pixels hold for
    // whatever font the machine supplies.
    const DialogBaseUnits base = DialogBaseUnitsOf(dialog.font());
    // A base of zero would shrink every expected rectangle to nothing and make the comparisons
    // below meaningless.
    QVERIFY(base.cx > 0 && base.cy > 0);

    QCOMPARE(dialog.size(), MapDialogRect(QRect(0, 0, 292, 150), base).size());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Halvek Zelmora"));

    const auto labels = dialog.findChildren<QLabel*>();
    QCOMPARE(labels.size(), 2);
    int label = 0;
    for (const ControlTemplate& control : kZelmoraDialogTemplate.controls) {
        // Labels share kNoControlId and cannot be looked up by it, so they are taken one after
        // another. This needs findChildren() to return them in template order, and the count
        // checked above to match the template's.
        const QWidget* widget =
            control.id == kNoControlId ? labels[label++] : controls.item(control.id);
        QVERIFY2(widget, qPrintable(QString::number(control.id)));
        const QRect expected = MapDialogRect(TemplateRect(control), base);
        if (control.kind == ControlKind::ComboBox) {
            // The template's height is that of the dropped list; the closed field keeps its own.
            QCOMPARE(widget->pos(), expected.topLeft());
            QCOMPARE(widget->width(), expected.width());
            // The closed field must be lower than the template's height, unless that height is
            // under 20 units and so leaves no clear room for a dropped list.
            QVERIFY(widget->height() < expected.height() || control.cy < 20);
        } else {
            QCOMPARE(widget->geometry(), expected);
        }
    }
    QCOMPARE(labels[0]->text(), QStringLiteral("&Input Source"));
    QCOMPARE(labels[1]->text(), QStringLiteral("&Output"));
    QCOMPARE(controls.item<QPushButton>(IDOK)->text(), QStringLiteral("&Record"));
    QVERIFY(controls.item<QPushButton>(IDOK)->isDefault());
    QVERIFY(!controls.item<QPushButton>(IDC_BROWSE)->isDefault());
    QVERIFY(controls.item<QLineEdit>(IDC_OUTPUT_PATH)->isReadOnly());
    // The id shared by the labels finds none of them, and an id that the template lacks gives null
    // too.
    QCOMPARE(controls.item(kNoControlId), nullptr);
    QCOMPARE(controls.item(4242), nullptr);
}

void TestDialogTemplateBuilder::layoutScalesWithTheFont() {
    QDialog small;
    QDialog large;
    QFont font = small.font();
    font.setPointSize(8);
    small.setFont(font);
    font.setPointSize(16);
    large.setFont(font);
    // Both fonts are set before this point, so each layout is worked out from its own font.
    const DialogControls smallControls = BuildDialogTemplate(small, kZelmoraDialogTemplate);
    const DialogControls largeControls = BuildDialogTemplate(large, kZelmoraDialogTemplate);
    // Twice the point size should give about twice the width, but font metrics are rounded to
    // whole pixels, so anything between 1.6 and 2.4 passes.
    const double ratio = double(large.width()) / small.width();
    QVERIFY2(ratio > 1.6 && ratio < 2.4, qPrintable(QString::number(ratio)));
    // The position of a control is checked too, since a window could grow while its contents
    // stayed where they were.
    QVERIFY(largeControls.item(IDC_BROWSE)->x() > smallControls.item(IDC_BROWSE)->x() * 1.6);
}

void TestDialogTemplateBuilder::windowIsFixedWithMinimiseButNoMaximise() {
    QDialog dialog;
    BuildDialogTemplate(dialog, kZelmoraDialogTemplate);
    const Qt::WindowFlags flags = dialog.windowFlags();
    // Compared after masking, because Qt::Dialog contains the Qt::Window bit and a plain bit test
    // would accept it as well.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);  // a window of its own: a taskbar entry
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());

    // A request to maximise it, or to make it full screen, as a title bar that offers the
    // button anyway sends it, is undone and leaves the size as it was.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QSize size = dialog.size();
    for (Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        dialog.setWindowState(state);
        // Polled, as the window system may report state changes late. Waiting here also means that
        // the full screen request starts from a normal window.
        QTRY_COMPARE(dialog.windowState(), Qt::WindowNoState);
        QCOMPARE(dialog.size(), size);
    }
}

void TestDialogTemplateBuilder::tabOrderIsTemplateOrderAndSkipsHiddenButtons() {
    QDialog dialog;
    const DialogControls controls =
        BuildDialogTemplate(dialog, kZelmoraDialogTemplate, MakeFocusableStandIn);
    dialog.show();
    // QApplication::focusWidget() is null while no window of the program is active, so the test
    // has to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QVERIFY(!controls.item(IDC_CONVERT_OPTIONS)->isVisible());
    QVERIFY(!controls.item(IDC_CONVERT_SAVE)->isVisible());
    QVERIFY(controls.item(IDC_INFO_PAGE)->isVisible());

    // IDOK stands at both ends to show that Tab wraps round after the last control. The two hidden
    // buttons are absent because Tab must pass over them.
    const int expected[] = {
        IDOK,          IDC_INPUT_SOURCE, IDC_OUTPUT_PATH, IDC_BROWSE,    IDC_BITRATE,
        IDC_HOME_PAGE, IDC_HELP_BUTTON,  IDC_PLAYER,      IDC_INFO_PAGE, IDOK};
    controls.item(IDOK)->setFocus();
    for (const int id : expected) {
        QCOMPARE(QApplication::focusWidget(), controls.item(id));
        // A failed comparison above ends the test, so the key goes to the control just checked and
        // moves on to the next id.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

void TestDialogTemplateBuilder::listEntriesAndSortedLists() {
    QDialog dialog;
    const DialogControls controls = BuildDialogTemplate(dialog, kZelmoraDialogTemplate);
    auto* bitrate = controls.item<QComboBox>(IDC_BITRATE);
    QStringList entries;
    for (int i = 0; i < bitrate->count(); ++i) {
        entries << bitrate->itemText(i);
    }
    QCOMPARE(entries, QStringList({"16 Kbps", "32 Kbps", "48 Kbps", "64 Kbps", "96 Kbps",
                                   "128 Kbps", "160 Kbps", "256 Kbps"}));
    // The eight entries take indexes 0 to 7, so an appended one gets 8. A sorted list could have
    // put it elsewhere.
    QCOMPARE(controls.addString(IDC_BITRATE, "8 Kbps"), 8);  // unsorted: appended

    auto* sources = controls.item<QComboBox>(IDC_INPUT_SOURCE);
    // addString() returns the index where the entry landed. "alpha line" goes before "Zeta Mic" at
    // 0, which a case-sensitive order would not do; "Beta" goes between them at 1, and "beta"
    // follows it at 2, pushing "Zeta Mic" to 3.
    QCOMPARE(controls.addString(IDC_INPUT_SOURCE, "Zeta Mic", 0), 0);
    QCOMPARE(controls.addString(IDC_INPUT_SOURCE, "alpha line", 1), 0);
    QCOMPARE(controls.addString(IDC_INPUT_SOURCE, "Beta", 2), 1);
    QCOMPARE(controls.addString(IDC_INPUT_SOURCE, "beta", 3), 2);  // after its equal
    QCOMPARE(sources->itemText(0), QStringLiteral("alpha line"));
    // The data must move with its text: "alpha line" was added second with 1 and is now first.
    QCOMPARE(sources->itemData(0).toInt(), 1);
    QCOMPARE(sources->itemData(2).toInt(), 3);
    QCOMPARE(sources->itemText(3), QStringLiteral("Zeta Mic"));
    // A control that is not a list takes no entry and answers -1.
    QCOMPARE(controls.addString(IDC_OUTPUT_PATH, "not a list"), -1);
}

void TestDialogTemplateBuilder::themeColoursDialogAndControls() {
    QDialog dialog;
    const DialogControls controls =
        BuildDialogTemplate(dialog, kZelmoraDialogTemplate, MakeFocusableStandIn);
    ApplyDialogTheme(dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = dialog.grab().toImage();
    const QColor theme(kDialogThemeColour);
    // The dialog's own background, below the labels.
    const QPoint blank = controls.item(IDC_PLAYER)->geometry().topLeft() - QPoint(0, 2);
    QCOMPARE(image.pixelColor(blank), theme);
    // Inside the output path field, the label's background, a hosted widget's field.
    for (const int id : {IDC_OUTPUT_PATH, IDC_INFO_PAGE}) {
        const QRect field = controls.item(id)->geometry();
        // A third of the width right of the centre is five sixths of the way across, away from
        // text that starts at the left.
        QCOMPARE(image.pixelColor(field.center() + QPoint(field.width() / 3, 0)), theme);
    }
    const QLabel* label = dialog.findChild<QLabel*>();
    // One pixel in from the lower right corner, where the background shows and not the letters.
    QCOMPARE(image.pixelColor(label->geometry().bottomRight() - QPoint(1, 1)), theme);
    // The popup of a drop-down list is a window of its own.
    const QComboBox* list = controls.item<QComboBox>(IDC_BITRATE);
    // The grabbed image covers the dialog alone, so the popup's colour is read from its palette
    // instead of from pixels.
    QCOMPARE(list->view()->palette().color(QPalette::Base), theme);
    QCOMPARE(list->palette().color(QPalette::Button), theme);
}

QTEST_MAIN(TestDialogTemplateBuilder)
#include "DialogTemplateBuilderTest.moc"
