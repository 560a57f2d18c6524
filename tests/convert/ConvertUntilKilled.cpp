// SPDX-License-Identifier: GPL-3.0-or-later
// One conversion into WAV, of the recording named first into the target named second, run by a
// test that kills this program in the middle of it.
#include <QCoreApplication>

#include "ConversionRunner.h"

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        return 2;
    }
    const ConversionOutcome outcome =
        convertRecording({QString::fromLocal8Bit(argv[1]), QStringLiteral("wav"),
                          QStringLiteral("64k"), QString::fromLocal8Bit(argv[2])});
    return outcome.end == ConversionOutcome::End::Converted ? 0 : 1;
}
