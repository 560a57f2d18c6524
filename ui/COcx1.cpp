// SPDX-License-Identifier: GPL-3.0-or-later
#include "COcx1.h"

#include <QAudio>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <mutex>
#include <vector>

#include "PlayerBackend.h"
#include "PlayerControls.h"

// The backend's way back to the widget: what it tells while the widget lives, nothing after.
class PlayerReplies {
public:
    explicit PlayerReplies(PostBox& box) : m_box(&box) {}

    void post(std::function<void()> call) {
        std::lock_guard lock(m_mutex);
        if (m_box != nullptr) {
            m_box->post(std::move(call));
        }
    }
    void close() {
        std::lock_guard lock(m_mutex);
        m_box = nullptr;
    }

private:
    std::mutex m_mutex;
    PostBox* m_box;
};

namespace {

using namespace std::chrono_literals;

// How long the widget's end waits for the backend's thread to let go of the sound server: it
// takes a few milliseconds when the server answers.
constexpr auto kThreadEndWait = 500ms;

// The slider moves in steps of perceived loudness; the output takes a linear factor.
float outputVolume(int percent) {
    return QAudio::convertVolume(percent / 100.0f, QAudio::LogarithmicVolumeScale,
                                 QAudio::LinearVolumeScale);
}

// Backend threads held by a sound server that no longer answers, left running to the end of
// the process: a running QThread must not be destroyed, and joining it has no bound. Kept
// here, reachable, they are no leak. Used on the user-interface thread only.
std::vector<QThread*>& HeldThreads() {
    static auto* const threads = new std::vector<QThread*>;
    return *threads;
}

}  // namespace

COcx1::COcx1(QWidget* parent)
    : QWidget(parent),
      m_controls(new PlayerControls(this)),
      m_way(std::make_shared<PlayerReplies>(m_replies)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_controls);
    m_controls->setVolume(m_settings.volume);
    m_controls->setMuted(m_settings.mute);

    // The media controls are enabled only once a file has made the backend.
    connect(m_controls, &PlayerControls::play, this,
            [this] { ask([](PlayerBackend& backend) { backend.play(); }); });
    connect(m_controls, &PlayerControls::pause, this,
            [this] { ask([](PlayerBackend& backend) { backend.pause(); }); });
    connect(m_controls, &PlayerControls::stop, this,
            [this] { ask([](PlayerBackend& backend) { backend.stop(); }); });
    connect(m_controls, &PlayerControls::seek, this,
            [this](qint64 ms) { ask([ms](PlayerBackend& backend) { backend.seek(ms); }); });
    connect(m_controls, &PlayerControls::changeVolume, this, &COcx1::changeVolume);
    connect(m_controls, &PlayerControls::changeMuting, this, &COcx1::changeMuting);
}

COcx1::~COcx1() {
    m_way->close();
    if (m_thread == nullptr) {
        return;
    }
    // The media objects go on their own thread, then the thread's loop ends.
    ask([](PlayerBackend& backend) {
        QThread::currentThread()->quit();
        delete &backend;
    });
    if (m_thread->wait(QDeadlineTimer(kThreadEndWait))) {
        delete m_thread;
    } else {
        HeldThreads().push_back(m_thread);
    }
    threadsStillEnding();
}

int COcx1::threadsStillEnding() {
    std::vector<QThread*>& held = HeldThreads();
    std::erase_if(held, [](QThread* thread) {
        if (!thread->wait(QDeadlineTimer(0))) {
            return false;
        }
        delete thread;
        return true;
    });
    return static_cast<int>(held.size());
}

void COcx1::put_URL(const QString& text) {
    ++m_loads;
    m_settings.URL = text;
    m_controls->setStatus({});
    unload();
    if (text.isEmpty()) {
        return;
    }
    const QFileInfo file(text);
    // Turned away here, at once: the backend takes a second to give up on a missing file.
    if (!file.exists()) {
        showCannotPlay(tr("There is no file at %1.").arg(file.absoluteFilePath()));
        return;
    }
    if (!file.isFile() || !file.isReadable()) {
        showCannotPlay(tr("%1 is not a readable file.").arg(file.absoluteFilePath()));
        return;
    }
    if (m_thread == nullptr) {
        createBackend();
    }
    // Always a local file: a name like "-x", "a:b" or "#1" is a file name, never a scheme, an
    // option or a fragment.
    ask([url = QUrl::fromLocalFile(file.absoluteFilePath()), load = m_loads,
         autoStart = m_settings.autoStart](PlayerBackend& backend) {
        backend.load(url, load, autoStart);
    });
    m_loaded = true;
    m_controls->setMediaLoaded(true);
}

void COcx1::showKnownLength(qint64 ms) {
    if (!m_loaded || m_lengthRead) {
        return;
    }
    m_lengthKnown = true;
    m_controls->setDuration(ms);
}

void COcx1::prepare() {
    if (m_thread == nullptr) {
        createBackend();
    }
}

void COcx1::createBackend() {
    m_media.made = true;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("zelmora-player"));
    m_backend = new PlayerBackend;
    m_backend->moveToThread(m_thread);

    // Told on the backend's thread, shown on this one; what is told of an earlier file is
    // dropped there.
    const std::shared_ptr<PlayerReplies> way = m_way;
    connect(
        m_backend, &PlayerBackend::playbackStateChanged, m_backend,
        [this, way](quint64 load, QMediaPlayer::PlaybackState state) {
            way->post([this, load, state] {
                if (load == m_loads && m_loaded) {
                    m_media.state = state == QMediaPlayer::PlayingState  ? Media::State::Playing
                                    : state == QMediaPlayer::PausedState ? Media::State::Paused
                                                                         : Media::State::Stopped;
                    m_controls->setPlaying(state == QMediaPlayer::PlayingState);
                }
            });
        },
        Qt::DirectConnection);
    connect(
        m_backend, &PlayerBackend::durationChanged, m_backend,
        [this, way](quint64 load, qint64 ms) {
            way->post([this, load, ms] {
                if (load != m_loads || !m_loaded) {
                    return;
                }
                m_media.duration = ms;
                m_lengthRead = ms > 0;
                // A new source first reports no length at all.
                if (ms > 0 || !m_lengthKnown) {
                    m_lengthKnown = false;
                    m_controls->setDuration(ms);
                }
            });
        },
        Qt::DirectConnection);
    connect(
        m_backend, &PlayerBackend::positionChanged, m_backend,
        [this, way](quint64 load, qint64 ms) {
            way->post([this, load, ms] {
                if (load == m_loads && m_loaded) {
                    m_media.position = ms;
                    m_controls->setPosition(ms);
                }
            });
        },
        Qt::DirectConnection);
    connect(
        m_backend, &PlayerBackend::failed, m_backend,
        [this, way](quint64 load, const QString& details) {
            way->post([this, load, details] {
                if (load == m_loads) {
                    dropFailedFile(details);
                }
            });
        },
        Qt::DirectConnection);
    connect(
        m_backend, &PlayerBackend::outputChanged, m_backend,
        [this, way](float volume, bool muted) {
            way->post([this, volume, muted] {
                m_media.volume = volume;
                m_media.muted = muted;
            });
        },
        Qt::DirectConnection);

    m_thread->start();
    ask([settings = m_settings, volume = outputVolume(m_settings.volume)](PlayerBackend& backend) {
        backend.make(settings, volume);
    });
}

void COcx1::ask(std::function<void(PlayerBackend&)> request) {
    if (m_backend != nullptr) {
        m_backend->post(std::move(request));
    }
}

// Lets go of the file on the backend's thread; from now on nothing it tells of the file shows.
void COcx1::unload() {
    m_loaded = false;
    m_lengthKnown = false;
    m_lengthRead = false;
    m_media.state = Media::State::Stopped;
    m_media.position = 0;
    m_media.duration = 0;
    m_controls->setMediaLoaded(false);
    m_controls->setPlaying(false);
    m_controls->setDuration(0);
    m_controls->setPosition(0);
    ask([load = m_loads](PlayerBackend& backend) { backend.close(load); });
}

// The backend reports one failure several times; the first lets go of the file, on the
// backend's thread, after the error signal has returned there.
void COcx1::dropFailedFile(const QString& details) {
    if (!m_loaded) {
        return;
    }
    showCannotPlay(details);
    unload();
}

void COcx1::showCannotPlay(const QString& details) {
    m_controls->setStatus(tr("Cannot play this file"), details);
}

void COcx1::changeVolume(int percent) {
    m_settings.volume = percent;
    ask([volume = outputVolume(percent)](PlayerBackend& backend) { backend.setVolume(volume); });
}

void COcx1::changeMuting(bool muted) {
    m_settings.mute = muted;
    ask([muted](PlayerBackend& backend) { backend.setMuted(muted); });
}

#include "moc_COcx1.cpp"
