// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <array>
#include <csignal>
#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (logging out, shutting down, Ctrl+C, a closed terminal) handled on
// the user-interface thread instead of ending the process at once: the handler only writes the
// signal's number into a pipe, and a notifier on the pipe's other end runs `requested` in the
// event loop. One object at a time; it restores the previous handlers when it goes.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; `requested` gets the signal's number.
    explicit TerminationSignals(std::function<void(int)> requested, QObject* parent = nullptr);
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};

private:
    void readPipe();

    std::function<void(int)> m_requested;
    std::array<int, 2> m_pipe{-1, -1};
    std::array<struct sigaction, kSignals.size()> m_previous{};
    QSocketNotifier* m_notifier = nullptr;
};
