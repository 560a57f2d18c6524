/*
 * Stands in for the main window with a table of controls by id, filled once on construction, which
 * the setters change and the getters read back. Titles, messages, player URLs and enablings are
 * recorded for a test to inspect. Each interface call first compares the current thread with the
 * constructing one; a mismatch is only counted and the call still goes ahead.
 */
#include "FakeMainWindow.h"

#include "ControlIds.h"

FakeMainWindow::FakeMainWindow() : thread_(QThread::currentThread()) {
    controls_[IDOK].text = "Record";
    controls_[IDC_CONVERT_OPTIONS].text = "Convert Options";
    controls_[IDC_CONVERT_SAVE].text = "Convert and Save";
    // Naming the key is enough: operator[] inserts an enabled control with empty text, so
    // hasControl finds it.
    controls_[IDC_INPUT_SOURCE];
    controls_[IDC_OUTPUT_PATH];
    controls_[IDC_BROWSE].text = "Browse...";
    controls_[IDC_BITRATE].text = "64 Kbps";
    controls_[IDC_HOME_PAGE].text = "Home Page";
    controls_[IDC_HELP_BUTTON].text = "Help";
    controls_[IDC_PLAYER];
    controls_[IDC_INFO_PAGE];
}

void FakeMainWindow::checkThread() const {
    if (QThread::currentThread() != thread_) {
        ++callsOffThread;
    }
}

bool FakeMainWindow::hasControl(int id) const {
    checkThread();
    return controls_.count(id) != 0;
}

void FakeMainWindow::setControlEnabled(int id, bool enabled) {
    checkThread();
    // at() throws for an id the constructor did not add, before anything is logged.
    controls_.at(id).enabled = enabled;
    enablings.push_back({id, enabled});
}

QString FakeMainWindow::controlText(int id) const {
    checkThread();
    return controls_.at(id).text;
}

void FakeMainWindow::setControlText(int id, const QString& text) {
    checkThread();
    controls_.at(id).text = text;
}

int FakeMainWindow::selectedDeviceNumber() const {
    checkThread();
    return deviceNumber_;
}

void FakeMainWindow::setTitle(const QString& text) {
    checkThread();
    title = text;
}

void FakeMainWindow::putPlayerUrl(const QString& text) {
    checkThread();
    playerUrls.push_back(text);
}

void FakeMainWindow::showMessage(const QString& text) {
    checkThread();
    messages.push_back(text);
}
