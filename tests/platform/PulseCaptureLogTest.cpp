// SPDX-License-Identifier: GPL-3.0-or-later
// The line each recording logs about the buffers the server granted: a debug message of its own
// category, off unless the logging rules ask for it.
#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QString>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureLog.h"
#include "PulseCaptureSystem.h"

namespace {

// Owns copies of its strings, so an entry stays valid after the handler call that delivered it.
struct Logged {
    QtMsgType type;
    std::string category;
    std::string text;
};

// Guards gLogged, since Qt calls the handler on whichever thread logs.
std::mutex gLoggedMutex;
std::vector<Logged> gLogged;

void Collect(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard lock(gLoggedMutex);
    // A null category becomes empty text, because a std::string must not be built from a null
    // pointer.
    gLogged.push_back({type, context.category ? context.category : "", text.toStdString()});
}

std::vector<Logged> OpenAndClose(PulseCaptureSystem& system) {
    {
        const std::lock_guard lock(gLoggedMutex);
        gLogged.clear();
    }
    CaptureLog log;
    std::string error;
    auto device = system.open({}, CaptureFormat{}, log.callback(), error);
    EXPECT_TRUE(device) << error;
    // Closed before the lock is taken: a message logged while closing needs the same mutex in
    // Collect.
    device.reset();
    const std::lock_guard lock(gLoggedMutex);
    return gLogged;
}

}  // namespace

TEST(PulseCaptureLog, GrantedBuffersAreADebugMessageOfTheCaptureCategory) {
    qInstallMessageHandler(Collect);
    PulseCaptureSystem system;

    QLoggingCategory::setFilterRules(QString());
    for (const Logged& logged : OpenAndClose(system)) {
        EXPECT_EQ(logged.text.find("capture: source"), std::string::npos) << logged.text;
    }

    QLoggingCategory::setFilterRules(QStringLiteral("zelmora.capture.debug=true"));
    const std::vector<Logged> asked = OpenAndClose(system);
    // Rules and handler are process-wide, so they are put back before ASSERT_EQ can leave the test
    // early.
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(nullptr);
    // Collect keeps every category, so an unrelated message would also break this count.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].type, QtDebugMsg);
    EXPECT_EQ(asked[0].category, "zelmora.capture");
    // Searching backwards from position 0 can match only at the start, making this a prefix check.
    EXPECT_EQ(asked[0].text.rfind("capture: source ", 0), 0u) << asked[0].text;
    EXPECT_NE(asked[0].text.find("server buffer"), std::string::npos) << asked[0].text;
}
