// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <array>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (logging out, shutting down, Ctrl+C, a closed terminal) handled on
// the user-interface thread instead of ending the process at once: the handler only writes the
// signal's number into a pipe, and a notifier on the pipe's other end runs `requested` in the
// event loop. One object at a time; it restores the previous handlers when it goes.
//
// The program's own end may wait on something that stopped answering (a sound server frozen
// while a media library closes its connection to it), or the user-interface thread may be held
// by it and never serve the signal. So a thread of its own also hears the signal and, once
// `bound` has passed, ends the process with status 0 as soon as `mayEnd` holds: once no file
// of the program's is left open. From the object's end on, the process may end at any time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kEndBound{1500};

    // Installs the handlers; `requested` gets the signal's number. `mayEnd` is called on the
    // watching thread; without it the process is never ended behind the program's back.
    explicit TerminationSignals(std::function<void(int)> requested,
                                std::function<bool()> mayEnd = {},
                                std::chrono::milliseconds bound = kEndBound,
                                QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

private:
    struct Watch;

    void readPipe();

    std::function<void(int)> m_requested;
    std::array<int, 2> m_pipe{-1, -1};
    std::array<int, 2> m_watchPipe{-1, -1};  // the read end is the watching thread's
    std::array<struct sigaction, kSignals.size()> m_previous{};
    QSocketNotifier* m_notifier = nullptr;
    std::shared_ptr<Watch> m_watch;  // shared with the watching thread, which may outlive us
    std::thread m_watcher;
};
