// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include "ConvertOptions.h"
#include "DialogControls.h"

// The Options dialog on real widgets, owned by a stand-in main window.
class OptionsDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again for every data row, so each starts
    // from the defaults and a new dialog. The dialog works on settings_ itself: tests assign to it
    // after this point and expect the lists to follow, and they read the outcome of OK from it.
    void init() {
        settings_ = ConversionSettings{};
        owner_ = std::make_unique<QWidget>();
        // The owner lies away from the screen's origin, so that a dialog left at (0, 0) cannot
        // pass for one placed at the owner's corner.
        owner_->setGeometry(300, 200, 500, 300);
        owner_->show();
        QVERIFY(QTest::qWaitForWindowExposed(owner_.get()));
        options_ = new COptionsDialog(owner_.get(), settings_);
    }
    // Deleting the owner deletes its child, the dialog, so options_ must not be used again until
    // the next init() has set it.
    void cleanup() { owner_.reset(); }

    // The dialog is constructed but not shown, so the entries and the selection must be in place
    // before the first show.
    void startsHiddenWithTheDefaults() {
        QVERIFY(!options_->isVisible());
        QCOMPARE(options_->windowTitle(), "Options");
        QCOMPARE(format().currentText(), "mp3");
        QCOMPARE(bitrate().currentText(), "128k");
        QStringList formats;
        for (int i = 0; i < format().count(); ++i) {
            formats << format().itemText(i);
        }
        // The order counts as well as the entries, because the prefix search in a later test
        // depends on it: "m" meets m4a before mp3.
        QCOMPARE(formats, QStringList({"mp3", "wav", "aac", "wma", "flac", "m4a", "ac3"}));
        QCOMPARE(bitrate().count(), 5);
    }

    void showsModelessAtTheOwnersUpperLeftNotCentred() {
        OnConvertOptions(*options_);
        QVERIFY(QTest::qWaitForWindowExposed(options_));
        QVERIFY(!options_->isModal());
        QCOMPARE(options_->pos(), owner_->mapToGlobal(QPoint(0, 0)));
    }

    // Each list is named by its group's title: its letter leads to the list, and screen readers
    // hear it as the list's label. The buttons have letters of their own.
    void altLettersAndLabelsOfTheLists() {
        OnConvertOptions(*options_);
        // Shortcuts work in the active window; an owned window counts as active before it is.
        options_->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), options_);
        const std::tuple<Qt::Key, QComboBox*, const char*> lists[] = {
            {Qt::Key_F, &format(), "Format"}, {Qt::Key_B, &bitrate(), "Bitrate"}};
        for (const auto& [key, list, title] : lists) {
            // The key is sent to the dialog and not to a list, so that the focus can move only
            // through the shortcut.
            QTest::keyClick(options_, key, Qt::AltModifier);
            QCOMPARE(QApplication::focusWidget(), list);
            const auto labels =
                QAccessible::queryAccessibleInterface(list)->relations(QAccessible::Label);
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.constFirst().first->text(QAccessible::Name), QString(title));
        }
        // The choice differs from the stored 128k, so that Alt+C reaching OK by mistake would show
        // in settings_.
        bitrate().setCurrentText("64k");
        QTest::keyClick(options_, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!options_->isVisible());
        QCOMPARE(settings_.bitrate, "128k");
        OnConvertOptions(*options_);
        options_->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), options_);
        // Chosen a second time, because the list went back to the stored 128k when the dialog was
        // left by Cancel.
        bitrate().setCurrentText("64k");
        QTest::keyClick(options_, Qt::Key_O, Qt::AltModifier);
        QTRY_VERIFY(!options_->isVisible());
        QCOMPARE(settings_.bitrate, "64k");
    }

    // Each row is one way to leave the dialog. "stored" says whether wma and 64k must arrive in
    // settings_ or the defaults mp3 and 128k must remain.
    void onlyOkStoresTheChoices_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("stored");
        QTest::newRow("OK") << "ok" << true;
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Cancel") << "cancel" << false;
        QTest::newRow("Esc") << "escape" << false;
        QTest::newRow("close box") << "close" << false;
    }
    void onlyOkStoresTheChoices() {
        QFETCH(QString, way);
        QFETCH(bool, stored);
        OnConvertOptions(*options_);
        QVERIFY(QTest::qWaitForWindowExposed(options_));
        format().setCurrentText("wma");
        bitrate().setCurrentText("64k");

        if (way == "ok") {
            QTest::mouseClick(button("OK"), Qt::LeftButton);
        } else if (way == "enter") {
            // The key goes to the list, as after a choice made there, and has to get through it to
            // the dialog to have an effect. The Esc row does the same.
            QTest::keyClick(&format(), Qt::Key_Return);
        } else if (way == "cancel") {
            QTest::mouseClick(button("Cancel"), Qt::LeftButton);
        } else if (way == "escape") {
            QTest::keyClick(&format(), Qt::Key_Escape);
        } else {
            options_->close();
        }

        // Checked without waiting: the click, key or close() has to hide the dialog before it
        // returns.
        QVERIFY(!options_->isVisible());
        const QString expectedFormat = stored ? "wma" : "mp3";
        const QString expectedBitrate = stored ? "64k" : "128k";
        QCOMPARE(settings_.format, expectedFormat);
        QCOMPARE(settings_.bitrate, expectedBitrate);
        // Hidden, and again when shown next, the lists hold what is stored.
        QCOMPARE(format().currentText(), expectedFormat);
        OnConvertOptions(*options_);
        QCOMPARE(format().currentText(), expectedFormat);
        QCOMPARE(bitrate().currentText(), expectedBitrate);
    }

    // A button pressed by mouse had the focus when the dialog went; shown again, Return in a
    // list still confirms with OK.
    void returnInAListConfirmsAfterAButtonHadTheFocus_data() {
        QTest::addColumn<QString>("left");
        QTest::newRow("left by Cancel") << "Cancel";
        QTest::newRow("left by OK") << "OK";
    }
    void returnInAListConfirmsAfterAButtonHadTheFocus() {
        QFETCH(QString, left);
        OnConvertOptions(*options_);
        // Waits for the window to be active and not merely exposed, since keyboard focus exists
        // only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(options_));
        QTest::mouseClick(button(left), Qt::LeftButton);
        QVERIFY(!options_->isVisible());

        OnConvertOptions(*options_);
        QVERIFY(QTest::qWaitForWindowActive(options_));
        format().setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(format().hasFocus());
        // The choices are made after the second show, which would have put earlier ones back to
        // the stored values.
        format().setCurrentText("wma");
        bitrate().setCurrentText("64k");
        QTest::keyClick(&format(), Qt::Key_Return);
        QVERIFY(!options_->isVisible());
        // If Return had pressed the Cancel button instead, the defaults mp3 and 128k would still
        // be stored here.
        QCOMPARE(settings_.format, "wma");
        QCOMPARE(settings_.bitrate, "64k");
    }

    void okStoresTheUnchangedListToo() {
        // Assigned after the dialog was built, so showing it has to read the settings again.
        // Neither value is a default, so a list that fell back to its default would be noticed.
        settings_ = {"wav", "32k"};
        OnConvertOptions(*options_);
        QCOMPARE(format().currentText(), "wav");
        QCOMPARE(bitrate().currentText(), "32k");
        format().setCurrentText("flac");
        QTest::mouseClick(button("OK"), Qt::LeftButton);
        QCOMPARE(settings_.format, "flac");
        QCOMPARE(settings_.bitrate, "32k");
    }

    // A hide that no button caused, as when the owner is minimised, drops a choice that was
    // not confirmed.
    void everyHideAndShowResetsTheLists() {
        OnConvertOptions(*options_);
        format().setCurrentText("ac3");
        options_->hide();
        QCOMPARE(format().currentText(), "mp3");
        // Shown with plain show() and not through OnConvertOptions(), so the reset has to come
        // with hiding and showing themselves, not with the command.
        options_->show();
        format().setCurrentText("aac");
        options_->hide();
        options_->show();
        QCOMPARE(format().currentText(), "mp3");
        QCOMPARE(settings_.format, "mp3");
    }

    // The lists select by a case-insensitive prefix, searching from the second entry on.
    void storedTextSelectsByPrefixFromTheSecondEntry_data() {
        // The entries are mp3, wav, aac, wma, flac, m4a, ac3. The search starts at wav and comes
        // to mp3 last, so "m" finds m4a first, while "mp" fits mp3 alone. "ogg" fits nothing, and
        // the flac selected beforehand stays.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");
        QTest::newRow("exact") << "m4a"
                               << "m4a";
        QTest::newRow("other case") << "WMA"
                                    << "wma";
        QTest::newRow("prefix after the first entry") << "m"
                                                      << "m4a";
        QTest::newRow("first entry last") << "mp"
                                          << "mp3";
        QTest::newRow("no entry: selection stays") << "ogg"
                                                   << "flac";
    }
    void storedTextSelectsByPrefixFromTheSecondEntry() {
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        // Of the rows, only the one without a match expects flac, so in the others a selection
        // that did not move is caught.
        format().setCurrentText("flac");
        settings_.format = stored;
        OnConvertOptions(*options_);
        QCOMPARE(format().currentText(), selected);
    }

    // wav and flac have no bitrate: the list takes no input while one is chosen, shown or
    // stored, and says why; it keeps its entry for the lossy formats.
    void bitrateListFollowsTheFormat_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("lossless");
        QTest::newRow("mp3") << "mp3" << false;
        QTest::newRow("wav") << "wav" << true;
        QTest::newRow("flac") << "flac" << true;
        QTest::newRow("wma") << "wma" << false;
    }
    void bitrateListFollowsTheFormat() {
        QFETCH(QString, chosen);
        QFETCH(bool, lossless);
        OnConvertOptions(*options_);
        format().setCurrentText(chosen);
        QCOMPARE(bitrate().isEnabled(), !lossless);
        QCOMPARE(bitrate().toolTip().contains("no bitrate"), lossless);
        // Being switched off must not change the entry: with wav chosen the list still reads 128k.
        QCOMPARE(bitrate().currentText(), "128k");
        QTest::mouseClick(button("OK"), Qt::LeftButton);
        QCOMPARE(settings_.format, chosen);

        // A second dialog, neither shown nor given a choice, so its bitrate list must take its
        // state from the stored format during construction. It is a local object and leaves its
        // parent before cleanup() deletes the owner.
        COptionsDialog shownLater(owner_.get(), settings_);
        QCOMPARE(shownLater.findChildren<QComboBox*>()[1]->isEnabled(), !lossless);
        // In the wav and flac rows this is the step back to a lossy format, which must enable the
        // list and clear its tooltip even though the dialog is hidden by now.
        format().setCurrentText("aac");
        QVERIFY(bitrate().isEnabled());
        QVERIFY(bitrate().toolTip().isEmpty());
    }

    // What the last run stored is where the next begins; a text that is no entry of its list
    // (an older version's, a hand-edited file) leaves that setting at its default.
    void storedSettingsAreTakenWhenTheListsHaveThem_data() {
        // The stored values are QVariants, so that a row can hold nothing at all, or a list or
        // number where text is expected.
        QTest::addColumn<QVariant>("format");
        QTest::addColumn<QVariant>("bitrate");
        QTest::addColumn<QString>("loadedFormat");
        QTest::addColumn<QString>("loadedBitrate");
        QTest::newRow("nothing stored") << QVariant() << QVariant() << "mp3"
                                        << "128k";
        QTest::newRow("both") << QVariant("flac") << QVariant("256k") << "flac"
                              << "256k";
        // The two settings are judged separately: the unknown format falls back to mp3 while 32k
        // is kept.
        QTest::newRow("unknown format") << QVariant("ogg") << QVariant("32k") << "mp3"
                                        << "32k";
        QTest::newRow("unknown bitrate") << QVariant("wma") << QVariant("999k") << "wma"
                                         << "128k";
        // Loading is stricter than the lists' own search: "WAV" would select wav in a list, but
        // here it is no entry and gives mp3.
        QTest::newRow("other case, a prefix") << QVariant("WAV") << QVariant("12") << "mp3"
                                              << "128k";
        QTest::newRow("not text") << QVariant(QStringList{"a", "b"}) << QVariant(7) << "mp3"
                                  << "128k";
    }
    void storedSettingsAreTakenWhenTheListsHaveThem() {
        QFETCH(QVariant, format);
        QFETCH(QVariant, bitrate);
        QFETCH(QString, loadedFormat);
        QFETCH(QString, loadedBitrate);
        {
            // The inner scope ends this object before loading begins, and its destructor writes
            // out what is pending.
            QSettings stored("Halvek", "Zelmora");
            // Every completed row ends by storing ac3 and 64k, so without clearing, "nothing
            // stored" would find the values of the row before.
            stored.clear();
            // One test serves both keys, since a row gives either both values or neither.
            if (format.isValid()) {
                stored.setValue("Conversion/format", format);
                stored.setValue("Conversion/bitrate", bitrate);
            }
        }
        const ConversionSettings loaded = LoadConversionSettings();
        QCOMPARE(loaded.format, loadedFormat);
        QCOMPARE(loaded.bitrate, loadedBitrate);
        StoreConversionSettings({"ac3", "64k"});
        QCOMPARE(LoadConversionSettings().format, "ac3");
        QCOMPARE(LoadConversionSettings().bitrate, "64k");
        // In the user's configuration folder, this test's own.
        QVERIFY(QSettings("Halvek", "Zelmora")
                    .fileName()
                    .startsWith(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/"));
    }

private:
    // A null name matches any object, so this is the first list found. Both lists are looked up at
    // each call because every test has a new dialog.
    QComboBox& format() const { return *options_->findChild<QComboBox*>(nullptr); }
    // Relies on the bitrate list coming second among the dialog's lists; a list added before it
    // would shift the index.
    QComboBox& bitrate() const { return *options_->findChildren<QComboBox*>()[1]; }
    // Finds a button by its ControlText(), so the captions OK and Cancel are part of what these
    // tests fix. Without a match the result is null.
    QPushButton* button(const QString& text) const {
        for (QPushButton* candidate : options_->findChildren<QPushButton*>()) {
            if (ControlText(candidate) == text) {
                return candidate;
            }
        }
        return nullptr;
    }

    // Declared before settings_, it would be destroyed after it. cleanup() resets it earlier, so
    // the dialog goes while its settings still exist.
    std::unique_ptr<QWidget> owner_;
    ConversionSettings settings_;        // the dialog's
    COptionsDialog* options_ = nullptr;  // owned by owner_
};

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(OptionsDialogTest)
#include "OptionsDialogTest.moc"
