/*
 * Runs a program to its end on the calling thread, feeding its merged output through an
 * OutputTail, then reports how it ended.
 */
#include "RunHiddenProcess.h"

#include <QProcess>

#include "OutputTail.h"

ProcessResult RunHiddenProcess(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);

    ProcessResult result;
    if (!process.waitForStarted(-1)) {
        // Still the default End::NotStarted, with no lines.
        return result;
    }

    // Wakes only when output arrives or the process ends: no time-out, no polling.
    OutputTail tail;
    while (process.waitForReadyRead(-1)) {
        tail.append(process.readAll());
    }
    process.waitForFinished(-1);
    // Picks up output still buffered when the loop ended, before the tail is read.
    tail.append(process.readAll());

    result.lastLines = tail.lines();
    // A crash has no valid exit code, so exitCode stays 0.
    if (process.exitStatus() == QProcess::CrashExit) {
        result.end = ProcessResult::End::Crashed;
    } else {
        result.end = ProcessResult::End::Exited;
        result.exitCode = process.exitCode();
    }
    return result;
}
