// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the recorder's controls, the player and the information view.
#pragma once

#include <QDialog>
#include <QIcon>
#include <memory>

#include "DialogControls.h"
#include "RecordingJob.h"
#include "RecordingProgress.h"

class CExplorer1;
class COcx1;
class CaptureSourceWatch;
class CaptureSystem;
class InputSourceList;
class PostBox;
class QAction;
class QMenu;
class RecordingStatus;
class ScreenReaderAlert;
class WatchRetry;

// What the main window shows of the session, as one value: the caption of Record/Stop and
// every control's enabled state follow from both flags together.
struct MainWindowState {
    enum class Recording { Idle, Running, Paused, Finishing };
    Recording recording = Recording::Idle;
    bool converting = false;
    QString title;  // the window's title; empty: the template's caption
};

// The main window: input source, output file, bitrate, Record/Stop, Home Page and Help, the
// player and the information page. Its end ends the program. It is a view: it emits what the
// user asks (record, stop, convert, the conversion's options, stop the conversion, close,
// About, and the finish at the window's end), which the application connects and decides, and
// is shown the session's state and the recording's progress and end.
class CZelmoraDlg : public QDialog {
    Q_OBJECT

public:
    // The input-source list is filled from captureSystem's sources and follows them while the
    // window lives; captureSystem must outlive the window. The information page is loaded from
    // infoAddress (the build setting ZELMORA_INFO_URL).
    CZelmoraDlg(CaptureSystem& captureSystem, const QString& infoAddress);
    ~CZelmoraDlg() override;

    // Creates the controls and sets the window up, idle, before any input.
    bool OnInitDialog();
    int DoModal();  // OnInitDialog, then the modal run

    // Window-menu commands: the About item, the conversion items, and the window system's own
    // commands.
    void OnSysCommand(unsigned command);
    // Record/Stop (IDOK): Record gathers the recording's inputs from the controls. A name that
    // is no longer free moves on to the next free one, shown, unless the user chose it with
    // Browse and agreed there to replace what stands there.
    void OnRecordStop();
    // Pause/Resume, the button in the recording's status, its window-menu item and its key:
    // asks to hold a running take or to go on with a held one.
    void OnPauseResume();
    void OnBrowse();

    // The one place that sets Record/Stop's caption, which controls take input and the title,
    // and that puts the recording's status in the player's place or the player back.
    void setState(const MainWindowState& state);
    const MainWindowState& state() const { return m_state; }
    // The recording's figures, for the status in the player's place while recording.
    void showProgress(const RecordingProgress& progress);
    // What ends the take on its own, for the status ("stops in 42:10"); empty: nothing.
    void showStopNote(const QString& note);
    // How long the take has been paused, while it is.
    void showPausedTime(double seconds);
    // Hands a file to the player; the empty path releases the file it holds.
    void playFile(const QString& path);
    // Has the player make what it needs to play, while the sound server answers.
    void preparePlayer();
    // The Output box moves on to the next free name after a take kept at `path`: the next take
    // never replaces it.
    void takeKept(const QString& path);
    // A message box over the window, once it is shown; alone on the screen before.
    void ShowInformation(const QString& text);

    // From the Record press until the take is complete, its finishing included.
    bool isRecording() const { return m_state.recording != MainWindowState::Recording::Idle; }
    bool isFinishing() const { return m_state.recording == MainWindowState::Recording::Finishing; }
    bool isPaused() const { return m_state.recording == MainWindowState::Recording::Paused; }
    // The window-menu item that pauses and resumes; its shortcut works anywhere in the window.
    QAction* pauseResumeItem() const { return m_pauseResumeItem; }
    // The window menu's "Add the Computer's Sound": checked, remembered across starts; disabled
    // while the chosen input is the default output's monitor, which would record it twice.
    QAction* computerSoundItem() const { return m_computerSoundItem; }

    // Ends the window, as the close box does once the application has agreed; closing() is
    // emitted on the way.
    void quit();

signals:
    void recordRequested(const RecordingJob& job);
    void stopRequested();
    void pauseRequested();
    void resumeRequested();
    // The input a Record press would record (its stable name; empty: the server's default), at
    // the start and whenever the choice changes, so that it can be kept ready.
    void inputChosen(const QString& sourceName);
    // The window is ending, however it ends: a recording still running must be finished now.
    void closing();
    void aboutRequested();
    // Convert and Save, for the recording at `recording` (the Output box's text).
    void convertRequested(const QString& recording);
    void optionsRequested();
    void stopConversionRequested();
    // Stop After... on the window menu: the limits that end a take on its own.
    void stopAfterRequested();
    // Esc, the close box, Alt+F4 and Close on the window menu: the application decides whether
    // to ask first, and ends the window with quit().
    void closeRequested();

public slots:
    void reject() override;  // asks, through closeRequested()
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void OnConvertOptions();  // the hidden buttons' commands: they only ask
    void OnConvertAndSave();
    void OnHomePage();
    void OnHelpButton();
    void ConnectMessageMap();
    void NameControls();
    void AddMenuKey();
    void FillInputSources();
    void AddConversionItems();
    void AddPauseResumeItem();
    void AddComputerSoundItem();
    // Starts following the default output; false when it cannot be followed now.
    bool WatchDefaultOutput();
    // The item's enabled state, from the state, the chosen input and the default output.
    void UpdateComputerSoundItem();
    void setControlEnabled(int id, bool enabled);
    QString controlText(int id) const;
    void setControlText(int id, const QString& text);
    QString selectedSourceName() const;  // the selected input's stable name; empty: none

    CaptureSystem& m_captureSystem;
    std::unique_ptr<InputSourceList> m_inputSources;  // from OnInitDialog; ends first
    const QString m_infoAddress;
    bool m_pageRequestPending = false;  // until the first paint
    QIcon m_hIcon;
    COcx1* m_player = nullptr;
    RecordingStatus* m_status = nullptr;   // in the player's place while recording
    ScreenReaderAlert* m_alert = nullptr;  // what a screen reader is told without asking
    CExplorer1* m_browser = nullptr;
    // What Browse chose, while the Output box shows it: a name the take creates, or a file the
    // user agreed to replace. Any other path in the box is one the program chose.
    QString m_claimedPath;
    OutputClaim m_outputClaim = OutputClaim::NewFile;
    DialogControls m_controls;
    QMenu* m_systemMenu;
    // Window-menu items of the two hidden conversion buttons, by button id, and Stop Conversion.
    QAction* m_convertSaveItem = nullptr;
    QAction* m_convertOptionsItem = nullptr;
    QAction* m_stopConversionItem = nullptr;
    QAction* m_stopAfterItem = nullptr;
    QAction* m_pauseResumeItem = nullptr;
    QAction* m_computerSoundItem = nullptr;
    std::string m_outputMonitor;  // the default output's monitor, as last told
    std::unique_ptr<PostBox> m_outputPosts;
    WatchRetry* m_outputRetry = nullptr;  // a child
    bool m_outputWatchTold = false;       // the current watch has told something: it got going
    std::unique_ptr<CaptureSourceWatch> m_outputWatch;  // posts to m_outputPosts; ends first
    MainWindowState m_state;
    double m_takeSeconds = 0;          // of the take recording, or last recorded, by its progress
    QString m_caption;                 // the template's
    bool m_focusBackToRecord = false;  // Record/Stop had the focus when it was disabled
};
