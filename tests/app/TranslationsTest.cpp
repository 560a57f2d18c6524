// SPDX-License-Identifier: GPL-3.0-or-later
// The program in German (the test runs with LANGUAGE=de): the translations the build compiles
// into it are found and installed as at start-up, and the windows, the window menu, the
// recorder's messages and Qt's own buttons show them.
#include <QApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <memory>

#include "AboutDlg.h"
#include "CaptureDevice.h"
#include "ConvertOptions.h"
#include "MainWindowProbe.h"
#include "RecorderMessages.h"
#include "RecordingStatus.h"
#include "Translations.h"
#include "ZelmoraDlg.h"

namespace {

// One device, so that the window starts without its message about an empty list.
class OneDevice final : public CaptureSystem {
public:
    std::vector<CaptureSource> sources() override { return {{"mic", "Mikrofon"}}; }
    std::unique_ptr<CaptureDevice> open(const std::string&, const CaptureFormat&, CaptureCallback,
                                        std::string& error) override {
        error = "no such device";
        return nullptr;
    }
};

QStringList MenuTexts(const QMenu& menu) {
    QStringList texts;
    for (const QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    return texts;
}

// German texts are longer than the English ones the templates were sized for: each must still
// fit its control, or its end is cut off.
void VerifyTextsFit(const QWidget& dialog) {
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        QVERIFY2(button->fontMetrics().horizontalAdvance(text) + margin <= button->width(),
                 qPrintable(text));
    }
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&dialog)) {
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
                     qPrintable(label->text()));
        }
    }
}

// Every Alt+letter in the dialog's German texts leads to one control only.
void VerifyLettersDiffer(const QWidget& dialog) {
    QStringList texts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&dialog)) {
            texts << button->text();
        }
    }
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&dialog) && label->buddy()) {
            texts << label->text();
        }
    }
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
        texts << group->title();
    }
    QSet<QKeySequence> letters;
    for (const QString& text : texts) {
        const QKeySequence letter = QKeySequence::mnemonic(text);
        QVERIFY2(!letter.isEmpty(), qPrintable(text));
        QVERIFY2(!letters.contains(letter), qPrintable(text));
        letters.insert(letter);
    }
}

}  // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowInGerman();
    void otherDialogsInGerman();
    void recorderMessagesAndQtOwnTextsInGerman();
    void figuresTakeTheLocalesDecimalSeparator();

private:
    std::unique_ptr<Translations> m_translations;
};

void TestTranslations::initTestCase() {
    m_translations = std::make_unique<Translations>();
    QVERIFY(m_translations->translated());
}

void TestTranslations::mainWindowInGerman() {
    OneDevice devices;
    CZelmoraDlg window(devices, QString());
    QVERIFY(window.OnInitDialog());
    QCOMPARE(WindowControlText(window, "recordStop"), QStringLiteral("Aufnehmen"));
    QCOMPARE(WindowControlText(window, "browse"), QStringLiteral("Ändern..."));
    QCOMPARE(WindowControlText(window, "help"), QStringLiteral("Hilfe"));
    window.setState({MainWindowState::Recording::Running, false, {}});
    QCOMPARE(WindowControlText(window, "recordStop"), QStringLiteral("Stopp"));
    // Every text of the recording's status fits, the silence warning's included.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    RecordingProgress silence;
    silence.frames = 3723 * 44100;
    silence.bytesWritten = 123'456'789;
    silence.silentFrames = RecordingProgress::kSilenceWarningFrames;
    silence.secondsLeft = 5 * 3600 + 59 * 60;
    window.showProgress(silence);
    auto* status = window.findChild<RecordingStatus*>();
    QVERIFY(status->silenceWarningShown());
    status->layout()->activate();
    VerifyTextsFit(window);
    window.setState({MainWindowState::Recording::Finishing, false, {}});
    QCOMPARE(WindowControlText(window, "recordStop"), QStringLiteral("Schließt ab..."));
    VerifyTextsFit(window);
    window.setState({});
    QCOMPARE(WindowControlText(window, "recordStop"), QStringLiteral("Aufnehmen"));

    // The labels still name their controls for screen readers, by their translated texts.
    QStringList labelled;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->buddy() == WindowControl<QWidget>(window, "inputSource")) {
            labelled << label->text();
        }
    }
    QVERIFY2(labelled.contains(QStringLiteral("&Eingang")), qPrintable(labelled.join(u',')));
    QVERIFY2(WindowControlText(window, "outputPath").endsWith(QStringLiteral("/Aufnahme.mp3")),
             qPrintable(WindowControlText(window, "outputPath")));

    const auto* menu = window.findChild<QMenu*>();
    QVERIFY(menu);
    const QStringList items = MenuTexts(*menu);
    for (const char* item : {"Mi&nimieren", "S&chließen", "&Über Zelmora..."}) {
        QVERIFY2(items.contains(QString::fromUtf8(item)), qPrintable(items.join(u',')));
    }
    // The hidden conversion button says what its menu item says.
    QStringList shownItems;
    for (const QString& item : items) {
        shownItems << QString(item).remove(u'&').remove(QStringLiteral("..."));
    }
    QVERIFY2(shownItems.contains(WindowControlText(window, "convertAndSave")),
             qPrintable(shownItems.join(u',')));
    VerifyTextsFit(window);
    VerifyLettersDiffer(window);
}

void TestTranslations::otherDialogsInGerman() {
    CAboutDlg about(nullptr);
    QVERIFY(about.OnInitDialog());
    QCOMPARE(about.windowTitle(), QStringLiteral("Über Zelmora"));
    VerifyTextsFit(about);

    ConversionSettings settings;
    COptionsDialog options(nullptr, settings);
    QCOMPARE(options.windowTitle(), QStringLiteral("Optionen"));
    QStringList buttons;
    for (const QPushButton* button : options.findChildren<QPushButton*>()) {
        buttons << button->text();
    }
    QVERIFY2(buttons.contains(QStringLiteral("&Abbrechen")), qPrintable(buttons.join(u',')));
    VerifyTextsFit(options);
    VerifyLettersDiffer(options);
}

void TestTranslations::recorderMessagesAndQtOwnTextsInGerman() {
    // The engine's messages, translated without widgets.
    QVERIFY(DeviceOpenProblem("busy").startsWith(QStringLiteral("Das Eingabegerät")));
    // Qt's own, from the system's translations of Qt.
    QMessageBox box;
    QCOMPARE(box.addButton(QMessageBox::Yes)->text(), QStringLiteral("&Ja"));
}

void TestTranslations::figuresTakeTheLocalesDecimalSeparator() {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString size = FormatSize(1'340'000);
    const QString lost = FramesLostProblem(3 * 44100, 44100);
    const QString large = FormatSize(12'345'600'000);
    QLocale::setDefault(before);
    QCOMPARE(size, QStringLiteral("1,3 MB"));
    QCOMPARE(large, QStringLiteral("12345,6 MB"));
    QVERIFY2(lost.contains(QStringLiteral("3,0 s")), qPrintable(lost));
}

QTEST_MAIN(TestTranslations)
#include "TranslationsTest.moc"
