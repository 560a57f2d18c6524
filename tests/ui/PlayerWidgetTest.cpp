// SPDX-License-Identifier: GPL-3.0-or-later
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "COcx1.h"
#include "ElapsedTime.h"
#include "ProcessEnd.h"

#if defined(__SANITIZE_ADDRESS__)
// libpulse has no frame pointers: only the slow unwinder sees past it to the library that
// made an allocation, which the leak suppressions for the sound stack need.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
#endif

// The media stack under ThreadSanitizer, as beside the capture layer (PlayerBesideCapture.h):
// glib's and GObject's locks are seen only in part and the media libraries are not
// instrumented, so their threads seem to race and hold more locks than the deadlock detector
// follows. Our own races, the widget's with its backend's thread among them, are still looked for.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
    return "detect_deadlocks=0";
}

extern "C" const char* __tsan_default_suppressions() {
    return "mutex:libglib-2.0\n"
           "mutex:libgobject-2.0\n"
           "race:libgst\n"
           "race:libQt6Multimedia\n"
           "race:_dl_deallocate_tls\n";
}
#endif

namespace {

using State = COcx1::Media::State;

// How many of this process's descriptors are open on the file at path.
int openDescriptors(const QString& path) {
    // The links under /proc/self/fd hold absolute paths, so a relative path would match none of
    // them.
    const std::filesystem::path target = std::filesystem::absolute(path.toStdString());
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // A descriptor may close between the listing and this read. With the error_code overload
        // that gives an empty path, which does not match, instead of an exception.
        if (std::filesystem::read_symlink(entry.path(), error) == target) {
            ++count;
        }
    }
    return count;
}

// Listens to what the null sink plays, from its monitor, in chunks of 100 ms. Listening at low
// latency also keeps the sink running in short blocks, as a sound card does; with nobody
// listening it renders in 2 s blocks and playback positions move in jumps.
class SinkMonitor {
public:
    SinkMonitor() {
        m_parec.start(QStringLiteral("parec"),
                      {QStringLiteral("--device=zelmora_null.monitor"), QStringLiteral("--raw"),
                       QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                       QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20")});
    }
    ~SinkMonitor() {
        // parec records until it is stopped, so it is killed, then waited for: QProcess must not
        // be destroyed while its process runs.
        m_parec.kill();
        m_parec.waitForFinished();
    }

    // Drops what has arrived so far: what follows is heard from now on.
    void skipHeard() {
        // Sound waits in two places, QProcess's own buffer and m_pending, and both have to be
        // emptied.
        m_parec.readAll();
        m_pending.clear();
    }

    // Whether, within the time-out, a whole chunk comes whose loudest sample is above (or,
    // for silence, at most) the threshold.
    bool waitForChunk(bool loud, int threshold, int timeoutMs) {
        // 4410 frames of 2 channels with 2 bytes a sample: 17640 bytes. This must follow the rate,
        // channels and format given to parec in the constructor.
        constexpr qsizetype chunkBytes = 44100 / 10 * 2 * 2;
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            while (m_pending.size() < chunkBytes) {
                // Waits in slices of 100 ms. An empty slice alone is no failure; the wait ends
                // early only if parec has gone or the time-out has passed.
                if (!m_parec.waitForReadyRead(100)) {
                    if (m_parec.state() != QProcess::Running || deadline.hasExpired()) {
                        return false;
                    }
                }
                m_pending += m_parec.readAll();
            }
            const int peak = peakOf(m_pending.first(chunkBytes));
            // Each chunk is judged once and dropped, so a later call goes on with the sound after
            // it.
            m_pending.remove(0, chunkBytes);
            // With loud false and threshold 0, every sample of the chunk must be exactly zero.
            if (loud ? peak > threshold : peak <= threshold) {
                return true;
            }
        }
        return false;
    }

private:
    static int peakOf(const QByteArray& pcm) {
        int peak = 0;
        // The bound i + 1 leaves out an odd last byte, which is half a sample.
        for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
            std::int16_t sample;
            std::memcpy(&sample, pcm.constData() + i, sizeof sample);
            // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
            peak = std::max(peak, std::abs(int{sample}));
        }
        return peak;
    }

    QProcess m_parec;
    QByteArray m_pending;
};

// Finds a child of the player by both its type and its object name. A miss ends the whole run with
// a message, so callers can use the result without a null check.
template <typename T>
T* control(const COcx1& player, const char* name) {
    auto* widget = player.findChild<T*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        qFatal("the player has no control named %s", name);
    }
    return widget;
}

}  // namespace

class PlayerWidgetTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsEmptyWithSavedState();
    void playsLocalFiles_data();
    void playsLocalFiles();
    void soundReachesTheSinkAndStops();
    void emptyTextReleasesTheFile();
    void unplayableFileShowsStatus_data();
    void unplayableFileShowsStatus();
    void keyboardWorksTheControls();
    void aClickGoesWhereItLandsAndStopGoesBackToTheStart();
    void aLengthHandedOverShowsAtOnce();

private:
    const COcx1::Media& media() const { return m_player->media(); }
    void playTone();

    QTemporaryDir m_dir;
    QString m_tone;
    std::unique_ptr<SinkMonitor> m_monitor;
    std::unique_ptr<COcx1> m_player;
};

// Qt Test runs this first, and a failed check here keeps the other tests from running. The steps
// build on each other: the folder must exist before the tone is written into it and before it
// becomes the current one.
void PlayerWidgetTest::initTestCase() {
    QVERIFY2(qEnvironmentVariableIsSet("PULSE_SERVER"), "the private sound server is needed");
    QVERIFY(m_dir.isValid());
    m_tone = m_dir.filePath(QStringLiteral("tone.mp3"));
    QProcess ffmpeg;
    // A 440 Hz sine at half of full scale, 6 s long, in stereo. playsLocalFiles() expects that
    // length in the time label, and soundReachesTheSinkAndStops() relies on the level.
    ffmpeg.start(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t):s=44100:d=6"), QStringLiteral("-ac"),
         QStringLiteral("2"), QStringLiteral("-b:a"), QStringLiteral("64k"), m_tone});
    QVERIFY(ffmpeg.waitForFinished(30000));
    QCOMPARE(ffmpeg.exitCode(), 0);
    // The relative names in playsLocalFiles() are resolved against the current folder, so it has
    // to be the one the copies are put in.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    m_monitor = std::make_unique<SinkMonitor>();
    // One chunk of pure silence shows that parec is already delivering and that the sink is idle
    // before the first test.
    QVERIFY(m_monitor->waitForChunk(false, 0, 3000));
}

void PlayerWidgetTest::init() {
    // The size the main window gives it.
    m_player = std::make_unique<COcx1>();
    m_player->resize(420, 44);
    m_player->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_player.get()));
}

void PlayerWidgetTest::cleanup() {
    m_player.reset();
}

void PlayerWidgetTest::playTone() {
    m_player->put_URL(m_tone);
    QVERIFY(media().made);
    QTRY_COMPARE(media().state, State::Playing);
    QTRY_VERIFY(media().position > 200);
}

void PlayerWidgetTest::startsEmptyWithSavedState() {
    const PlayerSettings& settings = m_player->settings();
    QCOMPARE(settings.URL, QString());
    QCOMPARE(settings.rate, 1.0);
    QCOMPARE(settings.volume, 50);
    QCOMPARE(settings.mute, false);
    QCOMPARE(settings.autoStart, true);
    QCOMPARE(settings.playCount, 1);
    QCOMPARE(settings.enableErrorDialogs, false);

    QCOMPARE(control<QSlider>(*m_player, "volume")->value(), 50);
    QVERIFY(!control<QToolButton>(*m_player, "mute")->isChecked());
    QVERIFY(!control<QToolButton>(*m_player, "playPause")->isEnabled());
    QVERIFY(!control<QSlider>(*m_player, "position")->isEnabled());
    QCOMPARE(control<QLabel>(*m_player, "time")->text(), QStringLiteral("0:00 / 0:00"));
    QCOMPARE(control<QSlider>(*m_player, "position")->accessibleDescription(),
             QStringLiteral("0:00 of 0:00"));
    // Nothing plays, and the media backend is not even made, before the first file.
    QVERIFY(!media().made);
    // One row of controls fits the rectangle the window gives the player.
    QVERIFY(m_player->minimumSizeHint().width() <= 420);
    QVERIFY(m_player->minimumSizeHint().height() <= 44);
}

void PlayerWidgetTest::playsLocalFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("relative");
    QTest::newRow("plain") << "plain.mp3" << false;
    QTest::newRow("spaces") << "a name with spaces.mp3" << false;
    QTest::newRow("non-ASCII") << "Grüße, ставка 你好.mp3" << false;
    // Read as a URL, this name would be cut at # or ?, and its % taken for an escape; it must be
    // treated as a plain path.
    QTest::newRow("URL characters") << "50% #1?x=y&z.mp3" << false;
    QTest::newRow("leading dash, relative") << "-i dash.mp3" << true;
    // The text before the colon looks like a URL scheme, yet the name belongs to a file in the
    // current folder.
    QTest::newRow("looks like a scheme, relative") << "http:not-a-host.mp3" << true;
}

void PlayerWidgetTest::playsLocalFiles() {
    QFETCH(QString, name);
    QFETCH(bool, relative);
    const QString path = m_dir.filePath(name);
    QFile::remove(path);
    QVERIFY(QFile::copy(m_tone, path));

    m_player->put_URL(relative ? name : path);
    QCOMPARE(m_player->settings().URL, relative ? name : path);
    QVERIFY(media().made);
    QTRY_COMPARE(media().state, State::Playing);
    QTRY_VERIFY(media().position > 200);
    const qint64 earlier = media().position;
    QTRY_VERIFY(media().position > earlier);
    QVERIFY(openDescriptors(path) > 0);
    QTRY_VERIFY(control<QLabel>(*m_player, "time")->text().startsWith(QStringLiteral("0:0")));
    QVERIFY(control<QLabel>(*m_player, "time")->text().endsWith(QStringLiteral(" / 0:06")));
}

void PlayerWidgetTest::soundReachesTheSinkAndStops() {
    // Drops what was heard during earlier tests, so that their sound cannot pass for this tone.
    m_monitor->skipHeard();
    playTone();
    // The tone peaks near half scale; at volume 50 it is quieter but plainly there.
    QVERIFY(m_monitor->waitForChunk(true, 500, 3000));
    m_player->put_URL(QString());
    QVERIFY(m_monitor->waitForChunk(false, 0, 3000));
}

void PlayerWidgetTest::emptyTextReleasesTheFile() {
    playTone();
    QVERIFY(openDescriptors(m_tone) > 0);

    m_player->put_URL(QString());
    // The window shows it let go of at once; the backend, on its own thread, closes the file a
    // moment later (a take written over it meanwhile loses nothing: the player only reads).
    QCOMPARE(media().state, State::Stopped);
    QCOMPARE(m_player->settings().URL, QString());
    QVERIFY(!control<QToolButton>(*m_player, "playPause")->isEnabled());
    QCOMPARE(control<QLabel>(*m_player, "time")->text(), QStringLiteral("0:00 / 0:00"));
    QTRY_COMPARE(openDescriptors(m_tone), 0);

    // Nothing comes back later either.
    QTest::qWait(300);
    QCOMPARE(openDescriptors(m_tone), 0);
    QCOMPARE(media().state, State::Stopped);
    QCOMPARE(control<QLabel>(*m_player, "time")->text(), QStringLiteral("0:00 / 0:00"));
}

void PlayerWidgetTest::unplayableFileShowsStatus_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents");  // null: no such file
    QTest::newRow("missing") << "missing.mp3" << QByteArray();
    // Has null contents like the missing file; the test knows this row by its name and makes a
    // folder.
    QTest::newRow("a folder") << "folder.mp3" << QByteArray();
    QTest::newRow("not sound") << "notes.mp3" << QByteArray("this is no MP3 at all\n");
    // QByteArray("") is empty but not null, so unlike the "missing" row a file of zero bytes is
    // created.
    QTest::newRow("empty") << "empty.mp3" << QByteArray("");
}

void PlayerWidgetTest::unplayableFileShowsStatus() {
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    const QString path = m_dir.filePath(name);
    if (name == QStringLiteral("folder.mp3")) {
        QVERIFY(QDir(m_dir.path()).mkpath(name));
    } else if (!contents.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    m_player->put_URL(path);
    QTRY_COMPARE(control<QLabel>(*m_player, "time")->text(),
                 QStringLiteral("Cannot play this file"));
    QVERIFY(!control<QToolButton>(*m_player, "playPause")->isEnabled());
    QTRY_COMPARE(media().state, State::Stopped);
    QTRY_COMPARE(openDescriptors(path), 0);
    const auto windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(), [this](QWidget* window) {
        return window != m_player.get() && window->isVisible();
    }));

    // Still usable: the next file plays and the status gives way to the time.
    playTone();
    QVERIFY(control<QLabel>(*m_player, "time")->text().contains(QLatin1Char('/')));
}

void PlayerWidgetTest::keyboardWorksTheControls() {
    QVERIFY(QTest::qWaitForWindowActive(m_player.get()));
    playTone();
    auto* playPause = control<QToolButton>(*m_player, "playPause");
    auto* position = control<QSlider>(*m_player, "position");
    auto* volume = control<QSlider>(*m_player, "volume");

    // Tab walks the row in order.
    playPause->setFocus();
    const std::vector<const char*> order = {"stop", "position", "mute", "volume"};
    for (const char* name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    }

    QTest::keyClick(playPause, Qt::Key_Space);
    QTRY_COMPARE(media().state, State::Paused);
    QTest::keyClick(playPause, Qt::Key_Space);
    QTRY_COMPARE(media().state, State::Playing);

    // An arrow seeks a second ahead.
    const qint64 before = media().position;
    QTest::keyClick(position, Qt::Key_Right);
    QTRY_VERIFY(media().position >= before + 1000);
    // A screen reader hears where it stands as the window shows it.
    const auto* time = control<QLabel>(*m_player, "time");
    QTRY_COMPARE(position->accessibleDescription(), time->text().replace(" / ", " of "));

    QTest::keyClick(control<QToolButton>(*m_player, "mute"), Qt::Key_Space);
    QVERIFY(m_player->settings().mute);
    QTRY_VERIFY(media().muted);

    const float volumeBefore = media().volume;
    QVERIFY(volumeBefore > 0);
    QTest::keyClick(volume, Qt::Key_Right);
    QCOMPARE(m_player->settings().volume, 51);
    QTRY_VERIFY(media().volume > volumeBefore);

    QTest::keyClick(control<QToolButton>(*m_player, "stop"), Qt::Key_Space);
    QTRY_COMPARE(media().state, State::Stopped);
}

void PlayerWidgetTest::aClickGoesWhereItLandsAndStopGoesBackToTheStart() {
    playTone();
    auto* position = control<QSlider>(*m_player, "position");
    QTRY_VERIFY(position->maximum() > 1000);  // the take, two seconds, is shorter than a page
    const int duration = position->maximum();
    QTest::keyClick(control<QToolButton>(*m_player, "playPause"), Qt::Key_Space);
    QTRY_COMPARE(media().state, State::Paused);
    // Three quarters along the bar: there, give or take the handle's width, not at the end.
    QTest::mouseClick(position, Qt::LeftButton, {},
                      QPoint(position->width() * 3 / 4, position->height() / 2));
    QTRY_VERIFY2(media().position > duration / 2 && media().position < duration * 9 / 10,
                 qPrintable(QString::number(media().position)));
    // A screen reader sets the bar in the seconds it reads: a quarter along, there.
    QAccessible::queryAccessibleInterface(position)->valueInterface()->setCurrentValue(duration /
                                                                                       4 / 1000.0);
    QTRY_VERIFY2(media().position > duration / 8 && media().position < duration * 3 / 8,
                 qPrintable(QString::number(media().position)));

    QTest::mouseClick(control<QToolButton>(*m_player, "stop"), Qt::LeftButton);
    QTRY_COMPARE(media().state, State::Stopped);
    QTRY_COMPARE(position->value(), 0);
    QCOMPARE(control<QLabel>(*m_player, "time")->text().section(u' ', 0, 0),
             QStringLiteral("0:00"));
}

void PlayerWidgetTest::aLengthHandedOverShowsAtOnce() {
    const auto* time = control<QLabel>(*m_player, "time");
    m_player->prepare();
    m_player->put_URL(m_tone);
    m_player->showKnownLength(2000);
    QCOMPARE(time->text(), QStringLiteral("0:00 / 0:02"));
    // The file's own length takes over once the backend has read it.
    QTRY_VERIFY(media().duration > 0);
    QTRY_COMPARE(time->text().section(u'/', 1).trimmed(), FormatElapsed(media().duration / 1000.0));
    // A file handed over with no length known shows none until the backend reads it.
    m_player->put_URL(QString());
    QCOMPARE(time->text(), QStringLiteral("0:00 / 0:00"));
}

// As QTEST_MAIN, but the process ends as the program does once the test and the application
// object are gone: the players here have played, and their sound backend is not safe to tear
// down at exit (ProcessEnd.h).
int main(int argc, char* argv[]) {
    int status = 0;
    {
        QApplication application(argc, argv);
        QApplication::setAttribute(Qt::AA_Use96Dpi, true);
        PlayerWidgetTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    EndProcess(status);
}

#include "PlayerWidgetTest.moc"
