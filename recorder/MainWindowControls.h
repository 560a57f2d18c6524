#pragma once

#include <QString>

// The main window, as the converter uses it until it speaks to the window in intents (the
// recorder does: Recorder.h). Every call runs on the user-interface thread; other threads
// reach the window through MainWindowAccess.h.
class MainWindowControls {
public:
    virtual ~MainWindowControls() = default;
    virtual bool hasControl(int id) const = 0;  // find a control by id (res/ControlIds.h)
    virtual void setControlEnabled(int id, bool enabled) = 0;
    virtual QString controlText(int id) const = 0;  // a drop-down list: its selected entry's text
    virtual void setControlText(int id, const QString& text) = 0;
    // Number kept with the selected IDC_INPUT_SOURCE entry; -1 when none.
    virtual int selectedDeviceNumber() const = 0;
    virtual void setTitle(const QString& title) = 0;     // the window's caption
    virtual void putPlayerUrl(const QString& text) = 0;  // put_URL on m_player
    // Information message box, caption "Zelmora", owned by the window.
    virtual void showMessage(const QString& text) = 0;
};
