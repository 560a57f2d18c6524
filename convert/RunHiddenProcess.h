#pragma once

#include <QString>
#include <QStringList>

// How a program run by RunHiddenProcess ended.
struct ProcessResult {
    enum class End { NotStarted, Crashed, Exited };
    End end = End::NotStarted;
    int exitCode = 0;       // meaningful for End::Exited
    QStringList lastLines;  // the last lines it printed on either channel, oldest first
};

// Runs `program` (looked up on PATH) with `arguments`, no shell, no window, standard input
// the null device so that it can never wait for an answer, and waits for it to end while
// reading its output as it comes, so that a full pipe never stalls it. Blocks the calling
// thread: run it on a worker.
ProcessResult RunHiddenProcess(const QString& program, const QStringList& arguments);
