#include "MainWindowAccess.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

using Call = std::function<void(MainWindowControls*)>;

// Lives on the user-interface thread; a queued invocation of its slot drains the queue there.
// The invocation is made by name so that it carries no data of ours from the worker's thread:
// every hand-over goes through the queue's own lock.
class Dispatcher : public QObject {
    Q_OBJECT
public:
    explicit Dispatcher(std::function<void()> drain) : drain_(std::move(drain)) {}

public slots:
    void drain() { drain_(); }

private:
    std::function<void()> drain_;
};

// The queue of calls bound for the user-interface thread. Qt's event loop drains it through a
// queued invocation on `dispatcher`; a stop wait drains it directly.
class MainWindowCalls {
public:
    static MainWindowCalls& instance() {
        static MainWindowCalls calls;
        return calls;
    }

    void setWindow(MainWindowControls* window) {
        std::deque<Call> orphans;
        {
            std::lock_guard lock(mutex_);
            window_ = window;
            if (window != nullptr) {
                uiThread_ = QThread::currentThread();
                if (!dispatcher_) {
                    dispatcher_ = std::make_unique<Dispatcher>([this] { drain(); });
                }
            } else {
                orphans.swap(calls_);
                dispatcher_.reset();
                uiThread_ = nullptr;
            }
        }
        // Callers waiting for a window that has gone get their empty answers now.
        for (Call& call : orphans) {
            call(nullptr);
        }
    }

    void enqueue(Call call) {
        std::unique_lock lock(mutex_);
        if (window_ == nullptr) {
            lock.unlock();
            call(nullptr);
            return;
        }
        calls_.push_back(std::move(call));
        if (QThread::currentThread() == uiThread_) {
            lock.unlock();
            drain();
            return;
        }
        QMetaObject::invokeMethod(dispatcher_.get(), "drain", Qt::QueuedConnection);
        changed_.notify_all();
    }

    void serveUntil(const std::function<bool()>& done) {
        for (;;) {
            drain();
            if (done()) {
                return;
            }
            std::unique_lock lock(mutex_);
            if (calls_.empty() && !woken_) {
                changed_.wait_for(lock, std::chrono::milliseconds(100));
            }
            woken_ = false;
        }
    }

    void wake() {
        std::lock_guard lock(mutex_);
        woken_ = true;
        changed_.notify_all();
    }

private:
    // One call at a time, without the lock: a call may queue further calls or run a nested
    // event loop (a message box) that drains the queue itself.
    void drain() {
        for (;;) {
            Call call;
            MainWindowControls* window = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (calls_.empty()) {
                    return;
                }
                call = std::move(calls_.front());
                calls_.pop_front();
                window = window_;
            }
            call(window);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Call> calls_;
    std::atomic<bool> woken_ = false;
    MainWindowControls* window_ = nullptr;
    QThread* uiThread_ = nullptr;
    std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace

void SetMainWindow(MainWindowControls* window) {
    MainWindowCalls::instance().setWindow(window);
}

void ServeMainWindowCallsUntil(const std::function<bool()>& done) {
    MainWindowCalls::instance().serveUntil(done);
}

void WakeMainWindowWaiter() {
    MainWindowCalls::instance().wake();
}

void main_window_detail::Enqueue(Call call) {
    MainWindowCalls::instance().enqueue(std::move(call));
}

#include "MainWindowAccess.moc"
