// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// A program the test runs, in a process group of its own so that it and everything it starts
// can be signalled together (the tone feed ends its pipeline with `kill 0`).
class ChildProcess {
public:
    // Its standard output comes back through readLine() and readAll(); with pipedInput its
    // standard input is fed by writeLine(), else it is this process's own.
    explicit ChildProcess(const std::vector<std::string>& arguments, bool pipedInput = false);
    // Ends the whole group if it still runs.
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    void signal(int number) const;
    void writeLine(const std::string& line);
    // One line without its end; empty at the end of the output.
    std::string readLine();
    std::string readAll();
    // The exit code, or -1 if it did not exit normally.
    int wait();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    int m_input = -1;
    bool m_reaped = false;
    std::string m_pending;
};

// Runs a command line through the shell and returns what it printed (for pactl).
std::string commandOutput(const std::string& command);
