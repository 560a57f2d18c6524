// SPDX-License-Identifier: GPL-3.0-or-later
#include "TakeStateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

// A path and a number, with room to spare; anything larger is not ours.
constexpr qint64 kMaxStateBytes = 64 * 1024;

}  // namespace

// The three functions below all get their path here, so there is one state file and a new take's
// state replaces the last. A relative value such as "state" is treated like an unset variable and
// gives ~/.local/state.
QString TakeStateFilePath() {
    QString folder = qEnvironmentVariable("XDG_STATE_HOME");
    // XDG_STATE_HOME counts only when it is an absolute path.
    if (folder.isEmpty() || QDir::isRelativePath(folder)) {
        folder = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return folder + QStringLiteral("/zelmora/recording");
}

bool WriteTakeState(const TakeState& state) {
    const QString path = TakeStateFilePath();
    // QSaveFile does not create missing folders; mkpath also succeeds when the folder is there
    // already.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The number goes first because it cannot hold a line break: the reader splits at the first
    // one, so a path with line breaks of its own comes back whole. The path is filled in last, so
    // a "%1" in it is not taken for a placeholder. A failed write needs no check here, as it makes
    // commit() return false.
    file.write(QStringLiteral("%1\n%2\n").arg(state.bitrate).arg(state.path).toUtf8());
    return file.commit();
}

void RemoveTakeState() {
    QFile::remove(TakeStateFilePath());
}

std::optional<TakeState> ReadTakeState() {
    QFile file(TakeStateFilePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxStateBytes) {
        return std::nullopt;
    }
    const QString text = QString::fromUtf8(file.read(kMaxStateBytes));
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    if (split < 0) {
        return std::nullopt;
    }
    bool number = false;
    TakeState state;
    state.bitrate = text.left(split).toUInt(&number);
    state.path = text.mid(split + 1);
    // Drops just the one line break the writer added; a path that itself ends in one keeps it.
    if (state.path.endsWith(QLatin1Char('\n'))) {
        state.path.chop(1);
    }
    // The number is false for text that is no number or does not fit 32 bits. No length can be
    // worked out from a zero bitrate, and no file name can hold a NUL.
    if (!number || state.bitrate == 0 || state.path.isEmpty() || state.path.contains(QChar(0))) {
        return std::nullopt;
    }
    return state;
}
