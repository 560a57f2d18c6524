// SPDX-License-Identifier: GPL-3.0-or-later
// The About box and its window-menu item, on real widgets.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>

#include "AboutDlg.h"
#include "DialogTheme.h"
#include "SystemMenu.h"

namespace {

// The lines a word-wrapped label shows its text in.
QStringList LinesShown(const QLabel& label) {
    // A line break in a plain text is a line separator to the label's layout.
    QString text = label.text();
    // One character replaces one, so the positions the layout reports below still index into this
    // text.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // The width has to be set before the next createLine(), since it decides where this line ends
    // and the next begins. An invalid line means the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// An address broken by wrapping is split between two entries, so no single line contains it and
// this is false.
bool AddressStandsWhole(const QLabel& label, const QString& address) {
    return std::ranges::any_of(LinesShown(label),
                               [&](const QString& line) { return line.contains(address); });
}

}  // namespace

class TestAboutDlg : public QObject {
    Q_OBJECT

private slots:
    void textEndsWithTheEncodersAddressAndShowsWhole();
    void centredOverItsOwnerAndModal();
    void enterEscAndCloseEndIt_data();
    void enterEscAndCloseEndIt();
    void aboutItemAndItsCommands();
};

// The box is not shown here: OnInitDialog() is called directly, and the label is then measured as
// it was laid out.
void TestAboutDlg::textEndsWithTheEncodersAddressAndShowsWhole() {
    CAboutDlg about(nullptr);
    QVERIFY(about.OnInitDialog());
    QCOMPARE(about.windowTitle(), QStringLiteral("About Zelmora"));
    const auto* label = about.findChild<QLabel*>();
    QCOMPARE(label->text(),
             QStringLiteral(
                 "This software uses MP3 Lame Encoder located at\nhttps://lame.sourceforge.io/"));
    // The whole text fits the label, the address included, and the address is never broken.
    QVERIFY(label->heightForWidth(label->width()) <= label->height());
    QVERIFY2(AddressStandsWhole(*label, "https://lame.sourceforge.io/"),
             qPrintable(LinesShown(*label).join('|')));
    // The label's rectangle is relative to the box, so it is moved by the box's position before
    // the two are compared.
    QVERIFY(about.geometry().contains(label->geometry().translated(about.pos())));
    QCOMPARE(about.palette().color(QPalette::Window), QColor(kDialogThemeColour));
}

void TestAboutDlg::centredOverItsOwnerAndModal() {
    QWidget owner;
    owner.setGeometry(100, 80, 600, 300);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    CAboutDlg about(&owner);
    QPoint centre;
    bool modal = false;
    // Queued before DoModal(), which does not return until the box ends, so this runs in the modal
    // event loop. Place and modality exist only then; they are stored here and checked after the
    // box is gone. Without the reject() the test would hang.
    QTimer::singleShot(0, &about, [&] {
        centre = about.geometry().center();
        modal = QApplication::activeModalWidget() == &about;
        about.reject();
    });
    about.DoModal();
    QVERIFY(modal);
    // Allows a pixel of rounding each way: an owner at 100,80 sized 600 by 300 has its centre at
    // 399,229, and a box centred at 400,230 is 1 + 1 = 2 away and still passes.
    QVERIFY((centre - owner.geometry().center()).manhattanLength() <= 2);
}

// Each row runs the test below once, with its number choosing the case in the switch; the close
// box, 3, is the default case.
void TestAboutDlg::enterEscAndCloseEndIt_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Enter") << 0;
    QTest::newRow("Return") << 1;
    QTest::newRow("Esc") << 2;
    QTest::newRow("close box") << 3;
}

void TestAboutDlg::enterEscAndCloseEndIt() {
    QFETCH(int, way);
    CAboutDlg about(nullptr);
    QTimer::singleShot(0, &about, [&] {
        switch (way) {
            case 0:
                QTest::keyClick(&about, Qt::Key_Enter);
                break;
            case 1:
                QTest::keyClick(&about, Qt::Key_Return);
                break;
            case 2:
                QTest::keyClick(&about, Qt::Key_Escape);
                break;
            default:
                about.close();
        }
    });
    // If the key or the close does not end the box, DoModal() would block for good. After five
    // seconds this ends it with 42, a result that stands for the timeout, and the check below
    // fails instead.
    QTimer guard;
    guard.callOnTimeout(&about, [&] { about.done(42); });
    guard.start(5000);
    QVERIFY(about.DoModal() != 42);
    QVERIFY(!about.isVisible());
}

void TestAboutDlg::aboutItemAndItsCommands() {
    QWidget window;
    QMenu* menu = CreateSystemMenu(window);
    AddAboutItem(*menu);
    const QList<QAction*> items = menu->actions();
    // The About item comes last, set off from the items before it by a separator.
    QCOMPARE(items.size(), 4);
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items[3]->text(), QStringLiteral("&About Zelmora..."));
    QCOMPARE(SystemMenuCommand(*items[3]), IDM_ABOUTBOX);
    // The low four bits are ignored: 0x1F masked is 0x10, IDM_ABOUTBOX, while 0x20 is
    // IDM_CONVERT_SAVE. The loop covers both edges of the range, 0x0F and 0x20 included.
    for (unsigned command = 0; command < 0x40; ++command) {
        QCOMPARE(IsAboutCommand(command), command >= 0x10 && command <= 0x1F);
    }
    QVERIFY(!IsAboutCommand(SC_CLOSE));
    QVERIFY(!IsAboutCommand(SC_MINIMIZE));
}

// Supplies a main() that creates the QApplication the widgets need and runs the test slots. The
// moc file is included after it because the Q_OBJECT class is defined in this source, not in a
// header.
QTEST_MAIN(TestAboutDlg)
#include "AboutDlgTest.moc"
