#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <map>
#include <vector>

#include "MainWindowControls.h"

// The main window as the recorder sees it, with every control of the real template, kept in
// memory. It checks that each call runs on the thread that made it, and logs what it was told.
class FakeMainWindow : public MainWindowControls {
public:
    FakeMainWindow();

    bool hasControl(int id) const override;
    void setControlEnabled(int id, bool enabled) override;
    QString controlText(int id) const override;
    void setControlText(int id, const QString& text) override;
    int selectedDeviceNumber() const override;
    void setTitle(const QString& title) override;
    void putPlayerUrl(const QString& text) override;
    void showMessage(const QString& text) override;

    bool enabled(int id) const { return controls_.at(id).enabled; }
    void selectDevice(int number) { deviceNumber_ = number; }

    struct Enabling {
        int id;
        bool enabled;
    };
    std::vector<Enabling> enablings;  // every setControlEnabled, in order
    QStringList playerUrls;           // every putPlayerUrl, in order
    QStringList messages;             // every showMessage, in order
    QString title;
    mutable int callsOffThread = 0;  // calls that did not run on the creating thread

private:
    struct Control {
        QString text;
        bool enabled = true;
    };
    void checkThread() const;

    QThread* thread_;
    std::map<int, Control> controls_;
    int deviceNumber_ = -1;
};
