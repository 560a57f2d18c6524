// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on real widgets: its own player and information view, Qt's own file dialog
// and message boxes, a page served on 127.0.0.1. Recording through it is in
// ZelmoraDlgRecordingTest.cpp.
#include <sys/stat.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>
#include <map>
#include <set>

#include "AboutDlg.h"
#include "CExplorer1.h"
#include "CaptureDevice.h"
#include "ControlIds.h"
#include "ConvertOptions.h"
#include "DialogTheme.h"
#include "DialogUnits.h"
#include "InputSourceList.h"
#include "LocalHttpServer.h"
#include "MainWindowProbe.h"
#include "PlayerControls.h"
#include "Recorder.h"
#include "SystemMenu.h"
#include "WindowScript.h"
#include "ZelmoraApp.h"
#include "ZelmoraConfig.h"
#include "ZelmoraDialogTemplate.h"
#include "ZelmoraDlg.h"

using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
// libpulse has no frame pointers: only the slow unwinder sees past it to the library that
// made an allocation, which the leak suppressions for the sound stack need.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif

namespace {

using SourceKind = CaptureSourceEvent::Kind;

// Sources that have descriptions and nothing else: the list's contents are what is under test.
// An empty description stands for a source whose details cannot be read. The Nth described is
// the source "source-N"; the test tells the window's watch what comes, changes and goes, as a
// server's watch would.
class NamedDevices final : public CaptureSystem {
public:
    explicit NamedDevices(std::vector<std::string> descriptions)
        : m_descriptions(std::move(descriptions)) {
        for (std::size_t number = 0; number < m_descriptions.size(); ++number) {
            if (!m_descriptions[number].empty()) {
                m_present[sourceName(number)] = m_descriptions[number];
            }
        }
    }
    std::vector<CaptureSource> sources() override {
        std::vector<CaptureSource> listed;
        for (std::size_t number = 0; number < m_descriptions.size(); ++number) {
            listed.push_back({sourceName(number), m_descriptions[number]});
        }
        return listed;
    }
    std::unique_ptr<CaptureDevice> open(const std::string&, const CaptureFormat&, CaptureCallback,
                                        std::string& error) override {
        error = "no such device";
        return nullptr;
    }
    std::unique_ptr<CaptureSourceWatch> watchSources(CaptureSourceListener listener,
                                                     std::string&) override {
        ++m_watchesStarted;
        m_listener = std::move(listener);
        m_known.clear();
        if (watchListsAtStart) {
            for (const auto& [name, description] : m_present) {
                m_listener({SourceKind::Added, {name, description}, {}});
                m_known.insert(name);
            }
        }
        return std::make_unique<Watch>(*this);
    }

    static std::string sourceName(std::size_t number) { return "source-" + std::to_string(number); }
    // What the watch tells, if one runs; Ended goes after a Removed for every source it told of.
    void tell(SourceKind kind, const std::string& name = {}, const std::string& description = {}) {
        if (kind == SourceKind::Ended) {
            const auto present = m_present;
            for (const auto& [gone, text] : present) {
                if (m_known.contains(gone)) {
                    tell(SourceKind::Removed, gone, text);
                }
            }
        } else if (kind == SourceKind::Removed) {
            m_present.erase(name);
            m_known.erase(name);
        } else {
            m_present[name] = description;
            m_known.insert(name);
        }
        if (m_listener) {
            m_listener({kind, {name, description}, {}});
        }
        if (kind == SourceKind::Ended) {
            m_listener = nullptr;
        }
    }
    bool watching() const { return m_listener != nullptr; }
    // false: a watch starts without telling what is there, as one whose server has yet to answer.
    bool watchListsAtStart = true;
    int watchesStarted() const { return m_watchesStarted; }
    // The default output's monitor, told to a watch of it as it starts.
    std::string outputMonitor;
    std::unique_ptr<CaptureSourceWatch> watchDefaultOutput(OutputMonitorListener listener,
                                                           std::string&) override {
        listener(outputMonitor);
        return std::make_unique<CaptureSourceWatch>();
    }

private:
    struct Watch final : CaptureSourceWatch {
        explicit Watch(NamedDevices& devices) : devices(devices) {}
        ~Watch() override { devices.m_listener = nullptr; }
        NamedDevices& devices;
    };

    std::vector<std::string> m_descriptions;
    std::map<std::string, std::string> m_present;  // by source name, while the watch runs
    std::set<std::string> m_known;                 // what the current watch has told of
    CaptureSourceListener m_listener;
    int m_watchesStarted = 0;
};

// The input list's entries as shown, and the selected one's text.
QStringList EntriesOf(const CZelmoraDlg& dialog) {
    auto* sources = WindowControl<QComboBox>(dialog, "inputSource");
    QStringList entries;
    for (int i = 0; i < sources->count(); ++i) {
        entries << sources->itemText(i);
    }
    return entries;
}

// Runs `handle` on the next modal window of type Window that opens, from the event loop of
// whoever runs it (a message box, a file dialog). Gives up after five seconds.
template <class Window>
void OnNextModal(std::function<void(Window*)> handle, QWidget* besides = nullptr) {
    auto* poll =
        new QTimer(QCoreApplication::instance());  // gone with the application at the latest
    auto deadline = std::chrono::steady_clock::now() + 5s;
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (window && window != besides && window->isVisible()) {
            poll->deleteLater();
            handle(window);
        } else if (std::chrono::steady_clock::now() > deadline) {
            poll->deleteLater();
            qWarning("no modal window opened");
        }
    });
    poll->start(10);
}

}  // namespace

class TestZelmoraDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startupTextsSelectionsAndSortedDevices();
    void noDeviceMessageComesBeforeTheWindow();
    void inputListFollowsTheSourcesAndKeepsTheChoice();
    void inputListFollowsTheSourcesDuringARecording();
    void inputListEmptiesWithTheServerAndWatchesAgain();
    void inputListEmptiesWhenTheServerGoesBeforeTheWatchHasListed();
    void defaultPathIsHomeWithoutMusicFolder();
    void defaultPathNeverNamesAnExistingFile_data();
    void defaultPathNeverNamesAnExistingFile();
    void homeNotNamedInUtf8IsRefusedPlainly_data();
    void homeNotNamedInUtf8IsRefusedPlainly();
    void layoutAndTabOrderFollowTheTemplate();
    void browseProposesRecordingAndAddsMp3();
    void browseCancelAndMissingFolderKeepThePath();
    void helpShowsItsText();
    void screenReadersHearEachControlsName();
    void screenReadersReadTheWindowOverTheBus();
    void altLettersReachEachControl();
    void homePageOpensTheMakersAddress();
    void themeColourInAGrabOfTheWindow();
    void enterPressesRecordAndEscEndsTheWindow();
    void windowMenuCommands();
    void computerSoundIsRememberedAndNeverRecordedTwice();
    void recordPressGathersTheJobAndOneStateHandlerFollowsTheRecorder();
    void eachTakeGetsAFreeName_data();
    void eachTakeGetsAFreeName();
    void browsedFileIsReplacedByTheNextTakeOnly();
    void conversionButtonsReachTheConverter();
    void eachCommandEmitsItsIntentOnly_data();
    void eachCommandEmitsItsIntentOnly();
    void infoPageLoadsWithoutHoldingUpStartup();
    void infoPageFallsBackWhenNothingAnswers();

private:
    QString m_infoAddress;  // a port where nothing listens, unless a test serves a page
    QTemporaryDir m_home;
    // The desktop's opener, a stand-in on PATH: it notes each address it is given, or fails as
    // xdg-open does with no browser to be found while `failing` exists.
    QTemporaryDir m_bin;
    QString m_openedLog, m_failing;
    QList<QUrl> opened() const;
};

QList<QUrl> TestZelmoraDlg::opened() const {
    QFile log(m_openedLog);
    QList<QUrl> urls;
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (!line.isEmpty()) {
                urls << QUrl(QString::fromUtf8(line));
            }
        }
    }
    return urls;
}

void TestZelmoraDlg::initTestCase() {
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    QVERIFY(QDir(m_home.path()).mkdir("Music"));
    QVERIFY(m_bin.isValid());
    m_openedLog = m_bin.filePath("opened");
    m_failing = m_bin.filePath("failing");
    QFile opener(m_bin.filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\n[ -e '%1' ] && exit 3\nprintf '%s\\n' \"$1\" >> '%2'\n")
                     .arg(m_failing, m_openedLog)
                     .toUtf8());
    opener.close();
    QVERIFY(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(m_bin.path()) + ':' + qgetenv("PATH"));
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_infoAddress =
        QStringLiteral("http://127.0.0.1:%1/info.php?n=zelmora").arg(closed.serverPort());
}

void TestZelmoraDlg::startupTextsSelectionsAndSortedDevices() {
    const std::string longName =
        "Monitor of Built-in Audio Analog Stereo Output, the long description of a USB headset";
    NamedDevices devices({"Zeta Mic", "", "Alpha Line", longName});
    CZelmoraDlg dialog(devices, m_infoAddress);
    QVERIFY(dialog.OnInitDialog());

    auto* sources = WindowControl<QComboBox>(dialog, "inputSource");
    QStringList names;
    QStringList sourceNames;
    for (int i = 0; i < sources->count(); ++i) {
        names << sources->itemText(i);
        sourceNames << sources->itemData(i, InputSourceList::kNameRole).toString();
    }
    QCOMPARE(names, QStringList({"Alpha Line", QString::fromStdString(longName), "Zeta Mic"}));
    QCOMPARE(sourceNames, QStringList({"source-2", "source-3", "source-0"}));
    QCOMPARE(sources->currentIndex(), 0);
    QCOMPARE(WindowSourceName(dialog), QStringLiteral("source-2"));
    QCOMPARE(WindowControlText(dialog, "inputSource"), QStringLiteral("Alpha Line"));
    // A long name is shown whole in the opened list.
    sources->showPopup();
    QVERIFY(sources->view()->width() >=
            sources->fontMetrics().horizontalAdvance(QString::fromStdString(longName)));
    sources->hidePopup();

    QCOMPARE(WindowControlText(dialog, "bitrate"), QStringLiteral("64 Kbps"));
    QCOMPARE(WindowControlText(dialog, "outputPath"),
             QDir(m_home.path()).filePath("Music/Recording.mp3"));
    QCOMPARE(WindowControlText(dialog, "recordStop"), QStringLiteral("Record"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Halvek Zelmora"));
    QVERIFY(!dialog.windowIcon().isNull());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), WindowControl(dialog, "recordStop"));
    // The conversion buttons are there, for the converter, but never shown.
    QVERIFY(WindowControl(dialog, "convertOptions") && WindowControl(dialog, "convertAndSave"));
    QVERIFY(!WindowControl(dialog, "convertOptions")->isVisible());
    QVERIFY(!WindowControl(dialog, "convertAndSave")->isVisible());
    // The output path cannot be typed into.
    auto* path = WindowControl<QLineEdit>(dialog, "outputPath");
    QVERIFY(path->isReadOnly());
    path->setFocus();
    QTest::keyClicks(path, "typed");
    QVERIFY(!WindowControlText(dialog, "outputPath").contains("typed"));
}

void TestZelmoraDlg::noDeviceMessageComesBeforeTheWindow() {
    NamedDevices none({});
    CZelmoraDlg dialog(none, m_infoAddress);
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool windowShown = true;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        windowShown = dialog.isVisible();
        box->button(QMessageBox::Ok)->click();
    });
    QVERIFY(dialog.OnInitDialog());
    QCOMPARE(text, QStringLiteral("No Input Device Available"));
    QCOMPARE(caption, QStringLiteral("Zelmora"));
    QCOMPARE(icon, QMessageBox::Information);
    QVERIFY(!windowShown);
    QCOMPARE(WindowSourceName(dialog), QString());
    QCOMPARE(WindowControlText(dialog, "inputSource"), QString());
    QCOMPARE(WindowControlText(dialog, "bitrate"), QStringLiteral("64 Kbps"));

    // The window stays usable: a source plugged in later is chosen and recorded from by name.
    none.tell(SourceKind::Added, "usb-mic", "USB Microphone");
    QTRY_COMPARE(WindowControlText(dialog, "inputSource"), QStringLiteral("USB Microphone"));
    QVERIFY(WindowControl(dialog, "inputSource")->isEnabled());
    std::vector<RecordingJob> jobs;
    connect(&dialog, &CZelmoraDlg::recordRequested, this,
            [&](const RecordingJob& job) { jobs.push_back(job); });
    WindowControl<QPushButton>(dialog, "recordStop")->click();
    QCOMPARE(jobs.size(), size_t(1));
    QCOMPARE(jobs[0].source, std::string("usb-mic"));
}

// Sources come, are renamed and go while the window is idle: each sorted into place under its
// description, the user's choice kept by the source's name, a choice that goes falling to the
// first entry. The window tells the input chosen, at the start and at each change, so that it
// can be kept ready for the Record press.
void TestZelmoraDlg::inputListFollowsTheSourcesAndKeepsTheChoice() {
    NamedDevices devices({"Mic B", "Line D"});
    {
        CZelmoraDlg dialog(devices, m_infoAddress);
        QSignalSpy chosen(&dialog, &CZelmoraDlg::inputChosen);
        const auto lastChosen = [&chosen] {
            return chosen.isEmpty() ? QStringLiteral("none told") : chosen.last().at(0).toString();
        };
        dialog.OnInitDialog();
        QVERIFY(devices.watching());
        // The watch's first Added events, for the sources listed already, change nothing.
        QCOMPARE(EntriesOf(dialog), QStringList({"Line D", "Mic B"}));
        QCOMPARE(lastChosen(), QStringLiteral("source-1"));
        SetWindowControlText(dialog, "inputSource", QStringLiteral("Mic B"));
        QCOMPARE(lastChosen(), QStringLiteral("source-0"));

        const struct {
            SourceKind kind;
            std::string name, description;
            QStringList entries;
            QString selected;
        } steps[] = {
            {SourceKind::Added, "source-c", "camera C", {"camera C", "Line D", "Mic B"}, "Mic B"},
            {SourceKind::Changed,
             "source-0",
             "Alpha Mic",
             {"Alpha Mic", "camera C", "Line D"},
             "Alpha Mic"},
            {SourceKind::Changed,
             "source-1",
             "Zulu Line",
             {"Alpha Mic", "camera C", "Zulu Line"},
             "Alpha Mic"},
            {SourceKind::Removed, "source-c", {}, {"Alpha Mic", "Zulu Line"}, "Alpha Mic"},
            {SourceKind::Removed, "source-0", {}, {"Zulu Line"}, "Zulu Line"},
            {SourceKind::Removed, "source-1", {}, {}, QString()},
            {SourceKind::Added, "source-e", "Echo E", {"Echo E"}, "Echo E"},
        };
        for (const auto& step : steps) {
            devices.tell(step.kind, step.name, step.description);
            QTRY_COMPARE(EntriesOf(dialog), step.entries);
            QCOMPARE(WindowControlText(dialog, "inputSource"), step.selected);
            QCOMPARE(lastChosen(), WindowSourceName(dialog));
        }
        QCOMPARE(WindowSourceName(dialog), QStringLiteral("source-e"));
        // A source that went and came back is known by its name again.
        devices.tell(SourceKind::Added, "source-1", "Line D");
        QTRY_COMPARE(EntriesOf(dialog), QStringList({"Echo E", "Line D"}));
        SetWindowControlText(dialog, "inputSource", QStringLiteral("Line D"));
        QCOMPARE(WindowSourceName(dialog), QStringLiteral("source-1"));
    }
    // The window's end ends its watch.
    QVERIFY(!devices.watching());
}

// During a recording the list is disabled but kept up to date, the recording's source stays
// chosen while it is there.
void TestZelmoraDlg::inputListFollowsTheSourcesDuringARecording() {
    NamedDevices devices({"Mic B", "Line D"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    SetWindowControlText(dialog, "inputSource", QStringLiteral("Mic B"));
    dialog.setState({MainWindowState::Recording::Running, false, {}});
    auto* sources = WindowControl(dialog, "inputSource");
    devices.tell(SourceKind::Added, "source-a", "Aux A");
    QTRY_COMPARE(EntriesOf(dialog), QStringList({"Aux A", "Line D", "Mic B"}));
    QCOMPARE(WindowControlText(dialog, "inputSource"), QStringLiteral("Mic B"));
    QVERIFY(!sources->isEnabled());
    devices.tell(SourceKind::Changed, "source-0", "Headset");
    QTRY_COMPARE(EntriesOf(dialog), QStringList({"Aux A", "Headset", "Line D"}));
    QCOMPARE(WindowControlText(dialog, "inputSource"), QStringLiteral("Headset"));
    QVERIFY(!sources->isEnabled());
    // The recording's source goes: its device ends the recording; the choice falls to the first.
    devices.tell(SourceKind::Removed, "source-0");
    QTRY_COMPARE(EntriesOf(dialog), QStringList({"Aux A", "Line D"}));
    QCOMPARE(WindowControlText(dialog, "inputSource"), QStringLiteral("Aux A"));
    dialog.setState({});
    QVERIFY(sources->isEnabled());
    QCOMPARE(WindowSourceName(dialog), QStringLiteral("source-a"));
}

// The server goes: the list empties; a watch is tried again until one starts, and its sources
// fill the list.
void TestZelmoraDlg::inputListEmptiesWithTheServerAndWatchesAgain() {
    NamedDevices devices({"Mic B", "Line D"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    QCOMPARE(devices.watchesStarted(), 1);
    devices.tell(SourceKind::Ended);
    QTRY_COMPARE(EntriesOf(dialog), QStringList());
    QCOMPARE(WindowControlText(dialog, "inputSource"), QString());
    devices.tell(SourceKind::Added, "source-0", "Mic B");  // comes back with the server
    QTRY_VERIFY_WITH_TIMEOUT(devices.watchesStarted() == 2,
                             5 * InputSourceList::kRetryMilliseconds);
    QTRY_COMPARE(EntriesOf(dialog), QStringList({"Mic B"}));
    QCOMPARE(WindowControlText(dialog, "inputSource"), QStringLiteral("Mic B"));
}

// The server goes while the window starts: the first listing showed its sources, and the watch
// ends before it told of any. Nothing of that listing stays.
void TestZelmoraDlg::inputListEmptiesWhenTheServerGoesBeforeTheWatchHasListed() {
    NamedDevices devices({"Mic B", "Line D"});
    devices.watchListsAtStart = false;
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    QCOMPARE(EntriesOf(dialog), QStringList({"Line D", "Mic B"}));
    devices.tell(SourceKind::Ended);
    QTRY_COMPARE(EntriesOf(dialog), QStringList());
    QCOMPARE(WindowControlText(dialog, "inputSource"), QString());
    QCOMPARE(WindowSourceName(dialog), QString());
}

void TestZelmoraDlg::defaultPathIsHomeWithoutMusicFolder() {
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QCOMPARE(WindowControlText(dialog, "outputPath"), QDir(home.path()).filePath("Recording.mp3"));
}

void TestZelmoraDlg::defaultPathNeverNamesAnExistingFile_data() {
    QTest::addColumn<QStringList>("files");  // "name -> target" is a link
    QTest::addColumn<QString>("proposed");
    QTest::newRow("empty folder") << QStringList() << "Recording.mp3";
    QTest::newRow("yesterday's take") << QStringList{"Recording.mp3"} << "Recording 2.mp3";
    QTest::newRow("two takes") << QStringList{"Recording.mp3", "Recording 2.mp3"}
                               << "Recording 3.mp3";
    QTest::newRow("a gap is filled") << QStringList{"Recording 2.mp3"} << "Recording.mp3";
    QTest::newRow("a folder of that name") << QStringList{"Recording.mp3/"} << "Recording 2.mp3";
    QTest::newRow("a dangling link")
        << QStringList{"Recording.mp3 -> gone.mp3"} << "Recording 2.mp3";
}

// Starting again and pressing Record never replaces the take of an earlier run.
void TestZelmoraDlg::defaultPathNeverNamesAnExistingFile() {
    QFETCH(QStringList, files);
    QFETCH(QString, proposed);
    QTemporaryDir home;
    const QDir music(QDir(home.path()).filePath("Music"));
    QVERIFY(music.mkpath("."));
    for (const QString& file : files) {
        if (file.endsWith('/')) {
            QVERIFY(music.mkdir(file));
        } else if (const auto link = file.split(" -> "); link.size() == 2) {
            QVERIFY(QFile::link(link[1], music.filePath(link[0])));
        } else {
            QFile take(music.filePath(file));
            QVERIFY(take.open(QIODevice::WriteOnly) && take.write("take") == 4);
        }
    }
    qputenv("HOME", QFile::encodeName(home.path()));
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    qputenv("HOME", QFile::encodeName(m_home.path()));
    QCOMPARE(WindowControlText(dialog, "outputPath"), music.filePath(proposed));
}

void TestZelmoraDlg::homeNotNamedInUtf8IsRefusedPlainly_data() {
    QTest::addColumn<QByteArray>("name");  // the home folder's name, as the bytes it has
    QTest::addColumn<bool>("refused");
    QTest::newRow("Latin-1") << QByteArray("Aufnahmen-\xe4") << true;
    // The replacement character itself, in valid UTF-8, is a name like any other.
    QTest::newRow("U+FFFD in UTF-8") << QByteArray("Aufnahmen-\xef\xbf\xbd") << false;
}

// A home folder whose name is not valid UTF-8 cannot be named to the file system through Qt:
// Record says so plainly and records nothing.
void TestZelmoraDlg::homeNotNamedInUtf8IsRefusedPlainly() {
    QFETCH(QByteArray, name);
    QFETCH(bool, refused);
    QTemporaryDir parent;
    QVERIFY(parent.isValid());
    const QByteArray home = QFile::encodeName(parent.path()) + '/' + name;
    QVERIFY(::mkdir(home.constData(), 0700) == 0);
    qputenv("HOME", home);
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    qputenv("HOME", QFile::encodeName(m_home.path()));
    int records = 0;
    connect(&dialog, &CZelmoraDlg::recordRequested, this, [&] { ++records; });
    // A box is answered as it opens, whenever that is, its text kept.
    QString told;
    QTimer answer;
    answer.callOnTimeout([&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box != nullptr && box->isVisible()) {
            told = box->text();
            box->accept();
        }
    });
    answer.start(10);
    WindowControl<QPushButton>(dialog, "recordStop")->click();
    if (refused) {
        QCOMPARE(records, 0);
        QVERIFY2(told.contains(QStringLiteral("is not valid UTF-8")), qPrintable(told));
    } else {
        QCOMPARE(records, 1);
        QVERIFY2(told.isEmpty(), qPrintable(told));
    }
}

void TestZelmoraDlg::layoutAndTabOrderFollowTheTemplate() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const DialogBaseUnits base = DialogBaseUnitsOf(dialog.font());
    QCOMPARE(dialog.size(), MapDialogRect(QRect(0, 0, 292, 150), base).size());
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));

    // Every control with an id where the template puts it; a list keeps its closed height.
    std::map<QWidget*, int> idOf;
    for (const ControlTemplate& control : kZelmoraDialogTemplate.controls) {
        if (control.id == kNoControlId) {
            continue;
        }
        QWidget* widget = TemplateControl(dialog, control.id);
        QVERIFY2(widget, qPrintable(QString::number(control.id)));
        const QRect expected =
            MapDialogRect(QRect(control.x, control.y, control.cx, control.cy), base);
        QCOMPARE(widget->pos(), expected.topLeft());
        QCOMPARE(widget->width(), expected.width());
        if (control.kind != ControlKind::ComboBox) {
            QCOMPARE(widget->height(), expected.height());
        }
        idOf[widget] = control.id;
    }
    QVERIFY(WindowControl<CExplorer1>(dialog, "infoPage"));

    // Tab walks the controls in template order (through the player's own buttons) and back.
    auto controlOf = [&](QWidget* focus) {
        for (QWidget* w = focus; w; w = w->parentWidget()) {
            if (idOf.count(w)) {
                return idOf[w];
            }
        }
        return 0;
    };
    QList<int> visited;
    QWidget* start = QApplication::focusWidget();
    QCOMPARE(controlOf(start), int(IDOK));
    for (int step = 0; step < 40; ++step) {
        const int id = controlOf(QApplication::focusWidget());
        if (visited.isEmpty() || visited.last() != id) {
            visited << id;
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == start) {
            break;
        }
    }
    QCOMPARE(visited, QList<int>({IDOK, IDC_INPUT_SOURCE, IDC_OUTPUT_PATH, IDC_BROWSE, IDC_BITRATE,
                                  IDC_HOME_PAGE, IDC_HELP_BUTTON, IDC_PLAYER, IDC_INFO_PAGE}));
}

void TestZelmoraDlg::browseProposesRecordingAndAddsMp3() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    dialog.show();
    const QDir folder(m_home.path());
    const std::pair<QString, QString> typedAndChosen[] = {
        {"take one", "take one.mp3"}, {"second.mp3", "second.mp3"}, {"x", "x.mp3"}};
    for (const auto& [typed, chosen] : typedAndChosen) {
        QString proposed;
        OnNextModal<QFileDialog>([&](QFileDialog* files) {
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            proposed = name->text();
            name->setText(folder.filePath(typed));
            QTest::keyClick(name, Qt::Key_Return);
        });
        dialog.OnBrowse();
        QCOMPARE(proposed, QStringLiteral("Recording"));  // every time, whatever the path holds
        QCOMPARE(WindowControlText(dialog, "outputPath"), folder.filePath(chosen));
    }
}

void TestZelmoraDlg::browseCancelAndMissingFolderKeepThePath() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    dialog.show();
    const QString before = WindowControlText(dialog, "outputPath");
    OnNextModal<QFileDialog>([](QFileDialog* files) { files->reject(); });
    dialog.OnBrowse();
    QCOMPARE(WindowControlText(dialog, "outputPath"), before);

    // A folder that does not exist: a warning, the file dialog again, then cancelled.
    QString warning;
    QFileDialog* first = nullptr;
    OnNextModal<QFileDialog>([&](QFileDialog* files) {
        first = files;
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        name->setText(QDir(m_home.path()).filePath("no such folder/take"));
        OnNextModal<QMessageBox>([&](QMessageBox* box) {
            warning = box->text();
            OnNextModal<QFileDialog>([](QFileDialog* again) { again->reject(); });
            box->button(QMessageBox::Ok)->click();
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    dialog.OnBrowse();
    QVERIFY2(warning.contains("no such folder"), qPrintable(warning));
    QCOMPARE(WindowControlText(dialog, "outputPath"), before);
}

void TestZelmoraDlg::helpShowsItsText() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    dialog.show();
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text, caption;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        icon = box->icon();
        text = box->text();
        caption = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    WindowControl<QPushButton>(dialog, "help")->click();
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(caption, QStringLiteral("Zelmora"));  // the program's name, as every message box
    // The steps of a Linux desktop, in the text's own form.
    QCOMPARE(text, QStringLiteral("If you are unable to record then you need to select the line of "
                                  "source - \n\n - Open the sound settings, or the volume "
                                  "control\n\n - Go to the Input page, or the volume control's "
                                  "Recording tab \n\n - Select the source of recording and unmute "
                                  "it \n\n - Close and try your recording again"));
}

void TestZelmoraDlg::screenReadersHearEachControlsName() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const auto accessible = [&](const char* name) {
        return QAccessible::queryAccessibleInterface(WindowControl(dialog, name));
    };
    // What a screen reader says for a control: its name, and the label that it is labelled by.
    const auto labelOf = [](QAccessibleInterface* control) {
        const auto labels = control->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.constFirst().first->text(QAccessible::Name);
    };
    // A drop-down list: Qt names it on Linux by its entry, and screen readers say its label.
    QCOMPARE(accessible("inputSource")->text(QAccessible::Name), QStringLiteral("Mic"));
    QCOMPARE(labelOf(accessible("inputSource")), QStringLiteral("Input Source"));
    QCOMPARE(labelOf(accessible("bitrate")), QStringLiteral("Bitrate"));
    QCOMPARE(WindowControl(dialog, "bitrate")->accessibleName(), QStringLiteral("Bitrate"));
    QCOMPARE(accessible("outputPath")->text(QAccessible::Name), QStringLiteral("Output file"));
    QCOMPARE(labelOf(accessible("outputPath")), QStringLiteral("Output"));
    QCOMPARE(accessible("browse")->text(QAccessible::Name), QStringLiteral("Browse..."));
    auto* page = WindowControl(dialog, "infoPage")->findChild<QTextBrowser*>();
    QCOMPARE(QAccessible::queryAccessibleInterface(page)->text(QAccessible::Name),
             QStringLiteral("Information"));
    // The label only screen readers see is no part of the window.
    for (QLabel* label : dialog.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY(label->isVisible() != (label->text() == u"Bitrate"));
    }
}

// What a screen reader is told over the accessibility bus, asked from a process of its own as
// a reader asks, while the window runs as the program runs it. The Output box is read-only text,
// not editable and offering no way to rewrite it, whose path, caret and selection still read;
// the position bar counts in seconds and says where playback stands as the player shows it.
void TestZelmoraDlg::screenReadersReadTheWindowOverTheBus() {
    if (QGuiApplication::platformName() != u"xcb" ||
        qEnvironmentVariableIsEmpty("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        QSKIP("needs a display and an accessibility bus: ui_zelmora_dlg_atspi runs it there");
    }
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    QVERIFY(dialog.OnInitDialog());
    auto* output = WindowControl<QLineEdit>(dialog, "outputPath");
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Script script;
    script
        // Once the window is active: as it becomes so, a box without the focus drops its
        // selection.
        .when([&] { return RunsModally(dialog) && dialog.isActiveWindow(); },
              [&] {
                  output->setSelection(2, 3);  // the caret goes to the selection's end
                  auto* player = dialog.findChild<PlayerControls*>();
                  player->setDuration(125'000);
                  player->setPosition(65'000);
                  // Debian's pyatspi is the system Python's, whatever else is on PATH.
                  reader.start(QStringLiteral("/usr/bin/python3"),
                               {QStringLiteral(ZELMORA_ATSPI_TREE),
                                QString::number(QCoreApplication::applicationPid())});
              })
        .when([&] { return reader.state() == QProcess::NotRunning; }, [&] { dialog.quit(); });
    script.start();
    dialog.exec();
    QCOMPARE(reader.exitStatus(), QProcess::NormalExit);
    QCOMPARE(reader.exitCode(), 0);

    const QJsonArray tree = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    const auto node = [&](const QString& name) {
        for (const QJsonValue& entry : tree) {
            if (entry[u"name"].toString() == name) {
                return entry.toObject();
            }
        }
        return QJsonObject();
    };
    const auto has = [](const QJsonObject& entry, const char* list, const char* item) {
        return entry[QLatin1String(list)].toArray().contains(QLatin1String(item));
    };
    const QJsonObject box = node(QStringLiteral("Output file"));
    QCOMPARE(box[u"role"].toString(), QStringLiteral("text"));
    QVERIFY2(has(box, "states", "read only") && !has(box, "states", "editable") &&
                 has(box, "states", "focusable"),
             qPrintable(QJsonDocument(box[u"states"].toArray()).toJson(QJsonDocument::Compact)));
    QVERIFY(has(box, "interfaces", "Text"));
    QVERIFY(!has(box, "interfaces", "EditableText"));
    QCOMPARE(box[u"text"].toString(), output->text());
    QVERIFY(output->text().endsWith(u"/Music/Recording.mp3"));
    QCOMPARE(box[u"characterCount"].toInt(), output->text().size());
    QCOMPARE(box[u"caret"].toInt(), 5);
    QCOMPARE(box[u"selections"].toArray(), QJsonArray({QJsonArray({2, 5})}));
    for (const QJsonValue& pair : box[u"offsetsAtCharacters"].toArray()) {
        QCOMPARE(pair[1].toInt(), pair[0].toInt());  // each character where the box draws it
    }
    QCOMPARE(box[u"offsetsAtCharacters"].toArray().size(), 3);

    const QJsonObject position = node(QStringLiteral("Position"));
    QCOMPARE(position[u"role"].toString(), QStringLiteral("slider"));
    QCOMPARE(position[u"description"].toString(), QStringLiteral("1:05 of 2:05"));
    const QJsonObject value = position[u"value"].toObject();
    QCOMPARE(value[u"current"].toDouble(), 65.0);
    QCOMPARE(value[u"minimum"].toDouble(), 0.0);
    QCOMPARE(value[u"maximum"].toDouble(), 125.0);
    QCOMPARE(value[u"increment"].toDouble(), 1.0);
}

void TestZelmoraDlg::altLettersReachEachControl() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    int records = 0;
    int stops = 0;
    connect(&dialog, &CZelmoraDlg::recordRequested, this, [&] { ++records; });
    connect(&dialog, &CZelmoraDlg::stopRequested, this, [&] { ++stops; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QFile::remove(m_openedLog);

    // A label's letter takes the focus to the control it names.
    const std::pair<Qt::Key, const char*> labelled[] = {{Qt::Key_I, "inputSource"},
                                                        {Qt::Key_O, "outputPath"}};
    for (const auto& [key, name] : labelled) {
        WindowControl(dialog, "help")->setFocus();
        QTest::keyClick(&dialog, key, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), WindowControl(dialog, name));
    }
    // A button's letter presses it; the windows Browse and Help open are closed as they come.
    const std::pair<Qt::Key, const char*> buttons[] = {{Qt::Key_B, "browse"},
                                                       {Qt::Key_P, "homePage"},
                                                       {Qt::Key_H, "help"},
                                                       {Qt::Key_R, "recordStop"}};
    for (const auto& [key, name] : buttons) {
        // The window a modal one left is active again, as when the user comes back to it.
        dialog.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &dialog);
        QSignalSpy pressed(WindowControl<QPushButton>(dialog, name), &QPushButton::clicked);
        if (qstrcmp(name, "browse") == 0) {
            OnNextModal<QFileDialog>([](QFileDialog* files) { files->reject(); });
        } else if (qstrcmp(name, "help") == 0) {
            OnNextModal<QMessageBox>(
                [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
        }
        QTest::keyClick(&dialog, key, Qt::AltModifier);
        QTRY_COMPARE(pressed.count(), 1);
    }
    QTRY_COMPARE(opened(), QList<QUrl>({QUrl(QStringLiteral(ZELMORA_HOME_PAGE_URL))}));
    QCOMPARE(records, 1);
    // While recording, Stop has a letter of its own.
    dialog.setState({MainWindowState::Recording::Running, false, {}});
    QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
    QTRY_COMPARE(stops, 1);
}

// Home Page hands the maker's address to the desktop's opener; with no browser to show it,
// the window says which address could not be opened, in a box that can be answered over it.
void TestZelmoraDlg::homePageOpensTheMakersAddress() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    QFile::remove(m_openedLog);
    auto* homePage = WindowControl<QPushButton>(dialog, "homePage");
    const auto openerEnded = [&] {
        return dialog.findChild<QProcess*>(QString(), Qt::FindDirectChildrenOnly) == nullptr;
    };
    const QList<QUrl> address{QUrl(QStringLiteral(ZELMORA_HOME_PAGE_URL))};
    QList<QUrl> openedFirst;
    bool quietWhenOpened = false;
    QString told;
    Script script;
    script.when([&] { return RunsModally(dialog); }, [&] { homePage->click(); })
        .when([&] { return !opened().isEmpty() && openerEnded(); },
              [&] {
                  openedFirst = opened();
                  quietWhenOpened = OpenBox() == nullptr;
                  QFile failing(m_failing);
                  QVERIFY(failing.open(QIODevice::WriteOnly));
                  homePage->click();
              })
        .when([&] { return OpenBox() != nullptr; },
              [&] {
                  told = OpenBox()->text();
                  OpenBox()->button(QMessageBox::Ok)->click();
              })
        .when([&] { return OpenBox() == nullptr && openerEnded(); }, [&] { dialog.quit(); });
    script.start();
    dialog.exec();
    QFile::remove(m_failing);
    QCOMPARE(script.done(), size_t(4));
    QCOMPARE(openedFirst, address);
    QVERIFY(quietWhenOpened);
    QCOMPARE(told, QStringLiteral("%1 could not be opened: no web browser was found to show it.")
                       .arg(ZELMORA_HOME_PAGE_URL));
    QCOMPARE(opened(), address);
}

void TestZelmoraDlg::themeColourInAGrabOfTheWindow() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage grab = dialog.grab().toImage();
    const QColor theme(kDialogThemeColour);
    QCOMPARE(grab.pixelColor(2, 2), theme);  // the dialog
    QCOMPARE(grab.pixelColor(grab.width() - 3, grab.height() - 3), theme);
    const QRect label = dialog.findChild<QLabel*>()->geometry();
    QCOMPARE(grab.pixelColor(label.right() - 1, label.bottom() - 1), theme);  // a label
    const QRect path = WindowControl(dialog, "outputPath")->geometry();
    QCOMPARE(grab.pixelColor(path.center().x(), path.top() + 2), theme);  // the path field
}

void TestZelmoraDlg::enterPressesRecordAndEscEndsTheWindow() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    auto* record = WindowControl<QPushButton>(dialog, "recordStop");
    QSignalSpy pressed(record, &QPushButton::clicked);
    int pressedByEnter = 0;
    bool modal = false;
    // Esc asks to close; the session grants it when nothing runs, as it does here.
    const QSignalSpy asked(&dialog, &CZelmoraDlg::closeRequested);
    connect(&dialog, &CZelmoraDlg::closeRequested, &dialog, &CZelmoraDlg::quit);
    Script script;
    script.when([&] { return dialog.isActiveWindow() && QApplication::focusWidget() != nullptr; },
                [&] {
                    modal = RunsModally(dialog);
                    // Enter reaches Record/Stop from the button itself and from a list.
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    WindowControl(dialog, "bitrate")->setFocus();
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
                    pressedByEnter = pressed.count();
                    QTest::keyClick(&dialog, Qt::Key_Escape);
                });
    script.start();
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(modal);
    QCOMPARE(pressedByEnter, 2);
    QCOMPARE(asked.count(), 1);
    QVERIFY(!dialog.isVisible());
}

// "Add the Computer's Sound" goes into the Record press's job, is remembered across starts, and
// is off while recording and while the chosen input is the default output's monitor.
void TestZelmoraDlg::computerSoundIsRememberedAndNeverRecordedTwice() {
    NamedDevices devices({"Mic", "Monitor of Speakers"});
    devices.outputMonitor = NamedDevices::sourceName(1);
    std::vector<RecordingJob> jobs;
    {
        CZelmoraDlg dialog(devices, m_infoAddress);
        QVERIFY(dialog.OnInitDialog());
        connect(&dialog, &CZelmoraDlg::recordRequested, this,
                [&](const RecordingJob& job) { jobs.push_back(job); });
        QAction* item = dialog.computerSoundItem();
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        QCOMPARE(WindowSourceName(dialog), QString::fromStdString(NamedDevices::sourceName(0)));
        QVERIFY(item->isEnabled());
        WindowControl<QPushButton>(dialog, "recordStop")->click();
        item->trigger();
        QVERIFY(item->isChecked());
        WindowControl<QPushButton>(dialog, "recordStop")->click();
        dialog.setState({MainWindowState::Recording::Running, false, {}});
        QVERIFY(!item->isEnabled());
        dialog.setState({});
        QVERIFY(item->isEnabled());
        WindowControl<QComboBox>(dialog, "inputSource")->setCurrentIndex(1);  // the monitor
        QTRY_VERIFY(!item->isEnabled());
        QVERIFY(item->isChecked());
        WindowControl<QPushButton>(dialog, "recordStop")->click();
    }
    QCOMPARE(jobs.size(), size_t(3));
    QVERIFY(!jobs[0].withComputerSound);
    QVERIFY(jobs[1].withComputerSound);
    QVERIFY(!jobs[2].withComputerSound);
    {
        CZelmoraDlg dialog(devices, m_infoAddress);
        QVERIFY(dialog.OnInitDialog());
        QVERIFY(dialog.computerSoundItem()->isChecked());
        dialog.computerSoundItem()->trigger();  // off again, for the tests after this one
    }
    CZelmoraDlg dialog(devices, m_infoAddress);
    QVERIFY(dialog.OnInitDialog());
    QVERIFY(!dialog.computerSoundItem()->isChecked());
}

void TestZelmoraDlg::windowMenuCommands() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    Recorder recorder(devices);
    ConnectMainWindow(dialog, recorder);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));

    // The right mouse button, or the menu key, opens the window menu.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5),
                              dialog.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&dialog, &request);
    auto* menu = dialog.findChild<QMenu*>();
    QTRY_VERIFY(menu->isVisible());
    QStringList items;
    for (QAction* item : menu->actions()) {
        if (item->isVisible()) {
            items << (item->isSeparator() ? QStringLiteral("-") : item->text());
        }
    }
    QCOMPARE(items, QStringList({"Mi&nimize", "&Close", "-", "Con&vert and Save...",
                                 "Convert &Options...", "-", "&Pause Recording", "Stop &After...",
                                 "-", "Add the &Computer's Sound", "-", "&About Zelmora..."}));
    menu->hide();
    QTRY_VERIFY(!menu->isVisible());
    // Shift+F10 opens it as the menu key does, from a button and from a list alike.
    for (const char* name : {"recordStop", "bitrate"}) {
        WindowControl(dialog, name)->setFocus();
        QTest::keyClick(WindowControl(dialog, name), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        QTRY_VERIFY(!menu->isVisible());
    }

    // Stop After is on while idle and recording, off while the take is being finished.
    QAction* stopAfter = nullptr;
    for (QAction* item : menu->actions()) {
        stopAfter = item->text() == "Stop &After..." ? item : stopAfter;
    }
    QVERIFY(stopAfter != nullptr);
    for (const auto& [recording, enabled] :
         {std::pair(MainWindowState::Recording::Running, true),
          std::pair(MainWindowState::Recording::Finishing, false),
          std::pair(MainWindowState::Recording::Idle, true)}) {
        dialog.setState({recording, false, {}});
        QCOMPARE(stopAfter->isEnabled(), enabled);
    }

    // The conversion items are off whenever their hidden buttons are, as during a recording.
    const QList<QAction*> conversionItems = {menu->actions()[3], menu->actions()[4]};
    dialog.setState({MainWindowState::Recording::Running, false, {}});
    for (QAction* item : conversionItems) {
        QVERIFY2(!item->isEnabled(), qPrintable(item->text()));
    }
    dialog.setState({});
    for (QAction* item : conversionItems) {
        QVERIFY2(item->isEnabled(), qPrintable(item->text()));
    }

    // 0x10 to 0x1F: the low four bits are the window system's.
    for (unsigned command = 0x10; command <= 0x1F; ++command) {
        QPoint centre;
        bool ownedModal = false;
        OnNextModal<CAboutDlg>([&](CAboutDlg* about) {
            centre = about->geometry().center();
            ownedModal = about->parentWidget() == &dialog && about->isModal();
            QTest::keyClick(about, command % 2 ? Qt::Key_Escape : Qt::Key_Return);
        });
        dialog.OnSysCommand(command);
        QVERIFY2(ownedModal, qPrintable(QString::number(command, 16)));
        QVERIFY((centre - dialog.geometry().center()).manhattanLength() <= 2);
    }
    // The About item itself, from the menu.
    OnNextModal<CAboutDlg>([](CAboutDlg* about) { about->close(); });
    menu->actions().last()->trigger();

    dialog.OnSysCommand(SC_MINIMIZE);
    QTRY_VERIFY(dialog.isMinimized());
    dialog.showNormal();
    dialog.OnSysCommand(SC_CLOSE);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Record emits the recording's inputs as the controls hold them; what the recorder then says
// sets the caption and the inputs, and decides what the next press asks for.
void TestZelmoraDlg::recordPressGathersTheJobAndOneStateHandlerFollowsTheRecorder() {
    NamedDevices devices({"Zeta microphone", "Alpha line in"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    SetWindowControlText(dialog, "inputSource", QStringLiteral("Zeta microphone"));
    SetWindowControlText(dialog, "bitrate", QStringLiteral("16 Kbps"));
    SetWindowControlText(dialog, "outputPath", QDir(m_home.path()).filePath("take.mp3"));
    std::vector<RecordingJob> jobs;
    int stops = 0;
    connect(&dialog, &CZelmoraDlg::recordRequested, this,
            [&](const RecordingJob& job) { jobs.push_back(job); });
    connect(&dialog, &CZelmoraDlg::stopRequested, this, [&] { ++stops; });

    auto* record = WindowControl<QPushButton>(dialog, "recordStop");
    record->click();
    QCOMPARE(jobs.size(), size_t(1));
    QCOMPARE(jobs[0].source, NamedDevices::sourceName(0));  // the first listed, sorted last
    QCOMPARE(jobs[0].bitrate, 16u);
    QCOMPARE(jobs[0].path, QDir(m_home.path()).filePath("take.mp3"));
    QCOMPARE(WindowControlText(dialog, "recordStop"),
             QStringLiteral("Record"));  // until the recorder says

    // The inputs in their order, Record/Stop and the output path never switched.
    const QList<const char*> inputs = {"browse",         "homePage",    "help",   "convertAndSave",
                                       "convertOptions", "inputSource", "bitrate"};
    dialog.setState({MainWindowState::Recording::Running, false, {}});
    QCOMPARE(WindowControlText(dialog, "recordStop"), QStringLiteral("Stop"));
    for (const char* name : inputs) {
        QVERIFY2(!WindowControl(dialog, name)->isEnabled(), name);
    }
    QVERIFY(record->isEnabled());
    QVERIFY(WindowControl(dialog, "outputPath")->isEnabled());
    record->click();
    QCOMPARE(stops, 1);
    QCOMPARE(jobs.size(), size_t(1));

    // The take is being finished: Record/Stop says so, within its width, and takes no press.
    dialog.setState({MainWindowState::Recording::Finishing, false, {}});
    QCOMPARE(WindowControlText(dialog, "recordStop"), QStringLiteral("Finishing..."));
    QVERIFY(!record->isEnabled());
    QVERIFY(record->fontMetrics().horizontalAdvance(record->text()) +
                record->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, record) <=
            record->width());
    for (const char* name : inputs) {
        QVERIFY2(!WindowControl(dialog, name)->isEnabled(), name);
    }
    dialog.OnRecordStop();  // Enter, say
    QCOMPARE(stops, 1);
    QCOMPARE(jobs.size(), size_t(1));

    dialog.setState({});
    QVERIFY(record->isEnabled());
    QCOMPARE(WindowControlText(dialog, "recordStop"), QStringLiteral("Record"));
    for (const char* name : inputs) {
        QVERIFY2(WindowControl(dialog, name)->isEnabled(), name);
    }
    record->click();
    QCOMPARE(jobs.size(), size_t(2));

    // The window's end while a take is finished asks nothing: the end completes it at once.
    Recorder recorder(devices);
    ConnectMainWindow(dialog, recorder);
    dialog.setState({MainWindowState::Recording::Running, false, {}});
    dialog.setState({MainWindowState::Recording::Finishing, false, {}});
    QStringList asked;
    QTimer answer;
    answer.callOnTimeout([&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked << box->text();
            box->reject();
        }
    });
    answer.start(10);
    const QSignalSpy closing(&dialog, &CZelmoraDlg::closing);
    dialog.reject();
    QVERIFY2(asked.isEmpty(), qPrintable(asked.join('|')));
    QCOMPARE(closing.count(), 1);
}

void TestZelmoraDlg::eachTakeGetsAFreeName_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("since");  // what another program put there since
    QTest::addColumn<QString>("recorded");   // where the Record press sends the take
    QTest::addColumn<QString>("next");       // what the box shows once the take is kept
    QTest::newRow("a free name") << "Recording.mp3" << QStringList() << "Recording.mp3"
                                 << "Recording 2.mp3";
    QTest::newRow("another stem") << "Interview.mp3" << QStringList() << "Interview.mp3"
                                  << "Interview 2.mp3";
    QTest::newRow("a numbered name, the next one taken")
        << "Recording 2.mp3" << QStringList{"Recording 3.mp3"} << "Recording 2.mp3"
        << "Recording 4.mp3";
    QTest::newRow("created since it was shown")
        << "Recording.mp3" << QStringList{"Recording.mp3"} << "Recording 2.mp3"
        << "Recording 3.mp3";
    QTest::newRow("no suffix") << "take" << QStringList{"take 2"} << "take"
                               << "take 3";
}

// The name is free when Record is pressed, and the next take never replaces the one just kept.
void TestZelmoraDlg::eachTakeGetsAFreeName() {
    QFETCH(QString, shown);
    QFETCH(QStringList, since);
    QFETCH(QString, recorded);
    QFETCH(QString, next);
    QTemporaryDir temporary;
    const QDir folder(temporary.path());
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    std::vector<RecordingJob> jobs;
    connect(&dialog, &CZelmoraDlg::recordRequested, this,
            [&](const RecordingJob& job) { jobs.push_back(job); });
    SetWindowControlText(dialog, "outputPath", folder.filePath(shown));
    for (const QString& file : since) {
        QFile other(folder.filePath(file));
        QVERIFY(other.open(QIODevice::WriteOnly));
    }
    WindowControl<QPushButton>(dialog, "recordStop")->click();
    QCOMPARE(jobs.size(), size_t(1));
    QCOMPARE(jobs[0].path, folder.filePath(recorded));
    QCOMPARE(jobs[0].claim, OutputClaim::NewFile);
    QCOMPARE(WindowControlText(dialog, "outputPath"), folder.filePath(recorded));
    QFile take(jobs[0].path);
    QVERIFY(take.open(QIODevice::WriteOnly) && take.write("take") == 4);
    dialog.takeKept(jobs[0].path);
    QCOMPARE(WindowControlText(dialog, "outputPath"), folder.filePath(next));
}

// A file chosen with Browse, and agreed there to be replaced, goes to the recorder as such
// once; the take after it gets a name of its own.
void TestZelmoraDlg::browsedFileIsReplacedByTheNextTakeOnly() {
    QTemporaryDir temporary;
    const QString chosen = QDir(temporary.path()).filePath("Interview.mp3");
    QFile earlier(chosen);
    QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("an earlier take") == 15);
    earlier.close();
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    dialog.show();
    std::vector<RecordingJob> jobs;
    connect(&dialog, &CZelmoraDlg::recordRequested, this,
            [&](const RecordingJob& job) { jobs.push_back(job); });
    QString question;
    OnNextModal<QFileDialog>([&](QFileDialog* files) {
        auto* name = files->findChild<QLineEdit*>("fileNameEdit");
        name->setText(chosen);
        OnNextModal<QMessageBox>(
            [&](QMessageBox* box) {
                question = box->text();
                box->button(QMessageBox::Yes)->click();
            },
            files);
        QTest::keyClick(name, Qt::Key_Return);
    });
    dialog.OnBrowse();
    QVERIFY2(question.contains("already exists"), qPrintable(question));
    QCOMPARE(WindowControlText(dialog, "outputPath"), chosen);

    auto* record = WindowControl<QPushButton>(dialog, "recordStop");
    record->click();
    QCOMPARE(jobs.size(), size_t(1));
    QCOMPARE(jobs[0].path, chosen);
    QCOMPARE(jobs[0].claim, OutputClaim::Replace);
    dialog.takeKept(chosen);
    record->click();
    QCOMPARE(jobs.size(), size_t(2));
    QCOMPARE(jobs[1].path, QDir(temporary.path()).filePath("Interview 2.mp3"));
    QCOMPARE(jobs[1].claim, OutputClaim::NewFile);
}

void TestZelmoraDlg::conversionButtonsReachTheConverter() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    SessionConversion conversion(dialog);
    Recorder recorder(devices);
    ConnectMainWindow(dialog, recorder, &conversion);
    dialog.show();
    // The Options dialog exists from the start, hidden and owned by the window.
    auto* options = dialog.findChild<COptionsDialog*>();
    QVERIFY(options && !options->isVisible());
    WindowControl<QPushButton>(dialog, "convertOptions")->click();
    QTRY_VERIFY(options->isVisible());
    options->reject();
    // Without a recording there is nothing to convert, and the converter says so.
    SetWindowControlText(dialog, "outputPath", QDir(m_home.path()).filePath("never recorded.mp3"));
    QString message;
    OnNextModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    WindowControl<QPushButton>(dialog, "convertAndSave")->click();
    QCOMPARE(message, QStringLiteral("Please record a file first."));
}

void TestZelmoraDlg::eachCommandEmitsItsIntentOnly_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("recording");
    QTest::addColumn<bool>("converting");
    QTest::addColumn<QString>("intent");
    QTest::newRow("Record") << "record" << false << false << "record";
    QTest::newRow("Stop") << "record" << true << false << "stop";
    QTest::newRow("Convert and Save button") << "convertSave" << false << false << "convert";
    QTest::newRow("Convert and Save item") << "menuConvertSave" << false << false << "convert";
    QTest::newRow("Convert Options button") << "convertOptions" << false << false << "options";
    QTest::newRow("Convert Options item") << "menuConvertOptions" << false << false << "options";
    QTest::newRow("Stop Conversion item")
        << "menuStopConversion" << false << true << "stopConversion";
    QTest::newRow("Esc") << "escape" << false << false << "close";
    QTest::newRow("close box") << "closeBox" << true << false << "close";
    QTest::newRow("Close item") << "menuClose" << false << true << "close";
    QTest::newRow("About item") << "menuAbout" << false << false << "about";
}

// The window only asks: each command emits its one intent, and nothing decides it here (the
// window stays open, nothing starts).
void TestZelmoraDlg::eachCommandEmitsItsIntentOnly() {
    QFETCH(QString, command);
    QFETCH(bool, recording);
    QFETCH(bool, converting);
    QFETCH(QString, intent);
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    const QString output = QDir(m_home.path()).filePath("take.mp3");
    SetWindowControlText(dialog, "outputPath", output);
    dialog.setState(
        {recording ? MainWindowState::Recording::Running : MainWindowState::Recording::Idle,
         converting,
         {}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    std::map<QString, int> emitted;
    QString converted;
    connect(&dialog, &CZelmoraDlg::recordRequested, this, [&] { ++emitted["record"]; });
    connect(&dialog, &CZelmoraDlg::stopRequested, this, [&] { ++emitted["stop"]; });
    connect(&dialog, &CZelmoraDlg::convertRequested, this, [&](const QString& recordingPath) {
        ++emitted["convert"];
        converted = recordingPath;
    });
    connect(&dialog, &CZelmoraDlg::optionsRequested, this, [&] { ++emitted["options"]; });
    connect(&dialog, &CZelmoraDlg::stopConversionRequested, this,
            [&] { ++emitted["stopConversion"]; });
    connect(&dialog, &CZelmoraDlg::closeRequested, this, [&] { ++emitted["close"]; });
    connect(&dialog, &CZelmoraDlg::aboutRequested, this, [&] { ++emitted["about"]; });

    if (command == "record") {
        WindowControl<QPushButton>(dialog, "recordStop")->click();
    } else if (command == "convertSave") {
        WindowControl<QPushButton>(dialog, "convertAndSave")->click();
    } else if (command == "convertOptions") {
        WindowControl<QPushButton>(dialog, "convertOptions")->click();
    } else if (command == "menuConvertSave") {
        dialog.OnSysCommand(IDM_CONVERT_SAVE);
    } else if (command == "menuConvertOptions") {
        dialog.OnSysCommand(IDM_CONVERT_OPTIONS);
    } else if (command == "menuStopConversion") {
        dialog.OnSysCommand(IDM_STOP_CONVERSION);
    } else if (command == "escape") {
        QTest::keyClick(&dialog, Qt::Key_Escape);
    } else if (command == "closeBox") {
        dialog.close();
    } else if (command == "menuClose") {
        dialog.OnSysCommand(SC_CLOSE);
    } else if (command == "menuAbout") {
        dialog.OnSysCommand(IDM_ABOUTBOX);
    }
    QCOMPARE(emitted, (std::map<QString, int>{{intent, 1}}));
    if (intent == "convert") {
        QCOMPARE(converted, output);
    }
    QVERIFY(dialog.isVisible());
}

void TestZelmoraDlg::infoPageLoadsWithoutHoldingUpStartup() {
    LocalHttpServer server;
    const QString page = QStringLiteral("/info.php?n=zelmora");
    server.serveSilence(page);
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, server.url(page).toString());
    dialog.OnInitDialog();
    dialog.show();
    // Shown and painted while the server has not answered.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_COMPARE(server.requests(), QStringList({page}));
    auto* view = WindowControl<CExplorer1>(dialog, "infoPage");
    QVERIFY(view->findChild<QTextBrowser*>()->toPlainText().contains("Zelmora"));

    LocalHttpServer answering;
    answering.serve(page, LocalHttpServer::response(200, "<p>News from the maker</p>",
                                                    {{"Content-Type", "text/html"}}));
    CZelmoraDlg second(devices, answering.url(page).toString());
    second.OnInitDialog();
    auto* secondView = WindowControl<CExplorer1>(second, "infoPage");
    QSignalSpy finished(secondView, &CExplorer1::loadFinished);
    second.show();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(secondView->findChild<QTextBrowser*>()->toPlainText(),
             QStringLiteral("News from the maker"));
}

void TestZelmoraDlg::infoPageFallsBackWhenNothingAnswers() {
    NamedDevices devices({"Mic"});
    CZelmoraDlg dialog(devices, m_infoAddress);
    dialog.OnInitDialog();
    auto* view = WindowControl<CExplorer1>(dialog, "infoPage");
    QSignalSpy finished(view, &CExplorer1::loadFinished);
    dialog.show();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(view->findChild<QTextBrowser*>()->toPlainText().contains("records sound"));
}

QTEST_MAIN(TestZelmoraDlg)
#include "ZelmoraDlgTest.moc"
