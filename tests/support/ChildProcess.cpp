// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>

// Runs a program with its standard output, and on request its standard input, connected to this
// process by pipes. readLine() and readAll() share m_pending, so bytes read beyond one line wait
// for the next call. wait() sets m_reaped, which tells the destructor that there is no group left
// to end. commandOutput() stands apart and goes through the shell.
extern char** environ;

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, bool pipedInput) {
    std::array<int, 2> pipeEnds{};
    std::array<int, 2> inputEnds{-1, -1};
    // Close-on-exec keeps these descriptors out of other programs started meanwhile; the copies
    // made by dup2 in the child do not carry the flag.
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0 ||
        (pipedInput && pipe2(inputEnds.data(), O_CLOEXEC) != 0)) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (pipedInput) {
        posix_spawn_file_actions_adddup2(&actions, inputEnds[0], STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered by the child's own pid, which is why the destructor can
    // signal -m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // argv[0] is taken as a path, with no search through PATH.
    const int result = posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While this process held a write end, read() would never report the end of the output.
    close(pipeEnds[1]);
    m_output = pipeEnds[0];
    if (pipedInput) {
        close(inputEnds[0]);
        m_input = inputEnds[1];
    }
    if (result != 0) {
        close(m_output);
        if (m_input >= 0) {
            close(m_input);
        }
        throw std::runtime_error("cannot run " + arguments.front());
    }
}

ChildProcess::~ChildProcess() {
    if (!m_reaped) {
        kill(-m_pid, SIGTERM);
        // A stopped process acts on SIGTERM only once it is continued; otherwise wait() could
        // block forever.
        kill(-m_pid, SIGCONT);
        wait();
    }
    close(m_output);
    if (m_input >= 0) {
        close(m_input);
    }
}

void ChildProcess::writeLine(const std::string& line) {
    const std::string text = line + "\n";
    // A write may take only part of the text, so the loop goes on from done; an interrupted one is
    // repeated.
    for (size_t done = 0; done < text.size();) {
        const ssize_t count = write(m_input, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            throw std::runtime_error("cannot write to the child's input");
        }
        done += static_cast<size_t>(count);
    }
}

void ChildProcess::signal(int number) const {
    // Reaches the child alone, not its group.
    kill(m_pid, number);
}

std::string ChildProcess::readLine() {
    for (;;) {
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            std::string line = m_pending.substr(0, end);
            // With "a\nb" pending, "a" is returned and "b" stays.
            m_pending.erase(0, end + 1);
            return line;
        }
        std::array<char, 4096> chunk{};
        const ssize_t count = read(m_output, chunk.data(), chunk.size());
        // At the end of the output, or on a read error, an unfinished last line is still returned;
        // the call after that gives an empty string.
        if (count <= 0) {
            std::string rest;
            rest.swap(m_pending);
            return rest;
        }
        m_pending.append(chunk.data(), static_cast<size_t>(count));
    }
}

std::string ChildProcess::readAll() {
    std::array<char, 4096> chunk{};
    for (ssize_t count = 0; (count = read(m_output, chunk.data(), chunk.size())) > 0;) {
        m_pending.append(chunk.data(), static_cast<size_t>(count));
    }
    std::string all;
    all.swap(m_pending);
    return all;
}

int ChildProcess::wait() {
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    // A child that exits with 3 gives 3, one killed by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string commandOutput(const std::string& command) {
    // pclose runs on every return after a successful popen and waits for the shell to end.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
    std::string output;
    if (!pipe) {
        return output;
    }
    std::array<char, 4096> chunk{};
    while (size_t count = fread(chunk.data(), 1, chunk.size(), pipe.get())) {
        output.append(chunk.data(), count);
    }
    return output;
}
