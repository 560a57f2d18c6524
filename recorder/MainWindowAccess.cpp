#include "MainWindowAccess.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>

namespace {

// Written and read on the user-interface thread only; atomic so that a post from a worker
// that reaches no window yet is no data race either.
constinit std::atomic<MainWindowControls*> g_mainWindow = nullptr;

}  // namespace

void SetMainWindow(MainWindowControls* window) {
    g_mainWindow = window;
}

void PostToMainWindow(std::function<void(MainWindowControls&)> call) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [call = std::move(call)] {
            if (MainWindowControls* window = g_mainWindow.load()) {
                call(*window);
            }
        },
        Qt::QueuedConnection);
}
