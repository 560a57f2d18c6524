#include "MainWindowAccess.h"

#include <QMetaObject>
#include <QObject>
#include <deque>
#include <memory>
#include <mutex>

namespace {

// The posted calls of one registered window, each handed over under the lock; the queued
// invocation carries nothing but the box, named, since Qt's event queue locks are invisible
// to ThreadSanitizer and data handed over inside an invocation would look like a race.
class PostBox : public QObject {
    Q_OBJECT

public:
    explicit PostBox(MainWindowControls& window) : m_window(window) {}

    // Under g_mutex.
    void post(std::function<void(MainWindowControls&)> call) {
        m_calls.push_back(std::move(call));
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }

public slots:
    void drain();

private:
    MainWindowControls& m_window;
    std::deque<std::function<void(MainWindowControls&)>> m_calls;
};

std::mutex g_mutex;
std::unique_ptr<PostBox> g_postBox;  // the user-interface thread's; null with no window

// One call at a time, without the lock: a call may post again.
void PostBox::drain() {
    for (;;) {
        std::function<void(MainWindowControls&)> call;
        {
            std::lock_guard lock(g_mutex);
            if (m_calls.empty()) {
                return;
            }
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call(m_window);
    }
}

}  // namespace

void SetMainWindow(MainWindowControls* window) {
    std::unique_ptr<PostBox> gone;
    std::lock_guard lock(g_mutex);
    gone = std::move(g_postBox);  // its calls not yet run are dropped with it
    if (window != nullptr) {
        g_postBox = std::make_unique<PostBox>(*window);
    }
}

void PostToMainWindow(std::function<void(MainWindowControls&)> call) {
    std::lock_guard lock(g_mutex);
    if (g_postBox) {
        g_postBox->post(std::move(call));
    }
}

#include "MainWindowAccess.moc"
