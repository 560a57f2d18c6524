// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QIcon>
#include <memory>

#include "DialogControls.h"
#include "Recorder.h"

class CExplorer1;
class COcx1;
class COptionsDialog;
class CaptureSystem;
class Converter;
class InputSourceList;
class QAction;
class QMenu;
class RecordingStatus;
struct ConversionState;

// The main window: input source, output file, bitrate, Record/Stop, Home Page and Help, the
// player and the information page. Its end ends the program. It emits what the user asks of
// the recorder (record, stop, finish at the window's end) and About, which the application
// connects; the recorder tells it what happens through RecorderWindow. It runs the converter
// of its own hidden buttons and window-menu items itself.
class CZelmoraDlg : public QDialog, public RecorderWindow {
    Q_OBJECT

public:
    // The input-source list is filled from captureSystem's sources and follows them while the
    // window lives; captureSystem must outlive the window. The information page is loaded from
    // infoAddress (the build setting ZELMORA_INFO_URL).
    CZelmoraDlg(CaptureSystem& captureSystem, const QString& infoAddress);
    ~CZelmoraDlg() override;

    // Creates the controls and sets the window up, the recorder last, before any input.
    bool OnInitDialog();
    int DoModal();  // OnInitDialog, then the modal run

    // The control with this id, once OnInitDialog has made them; nullptr when there is none.
    QWidget* GetDlgItem(int id) const { return m_controls.item(id); }
    template <class Widget>
    Widget* GetDlgItem(int id) const {
        return m_controls.item<Widget>(id);
    }

    // Window-menu commands: the About item, the conversion items, and the window system's own
    // commands.
    void OnSysCommand(unsigned command);
    // Record/Stop (IDOK): Record gathers the recording's inputs from the controls. A name that
    // is no longer free moves on to the next free one, shown, unless the user chose it with
    // Browse and agreed there to replace what stands there.
    void OnRecordStop();
    void OnConvertOptions();
    void OnConvertAndSave();
    void OnBrowse();
    void OnHomePage();
    void OnHelpButton();

    bool hasControl(int id) const;
    void setControlEnabled(int id, bool enabled);
    QString controlText(int id) const;
    void setControlText(int id, const QString& text);
    QString selectedSourceName() const;  // the selected input's stable name; empty: none
    void setTitle(const QString& title);
    void putPlayerUrl(const QString& text);
    void showMessage(const QString& text);

    void recordingStarted() override;
    // Record/Stop reads "Finishing..." and takes no press until the take is complete.
    void recordingFinishing() override;
    void recordingStopped() override;
    // A message box; while the session ends, where nobody may be left to answer it, the
    // message goes to the program's error output instead.
    void recordingFailed(const QString& message) override;
    void playFile(const QString& path) override;
    void prepareToPlay() override;
    // The Output box moves on to the next free name after the take: the next take never
    // replaces it.
    void takeKept(const QString& path) override;
    void showProgress(const RecordingProgress& progress) override;

    // From the Record press until the take is complete, its finishing included.
    bool isRecording() const { return m_state != RecordingState::Idle; }
    bool isFinishing() const { return m_state == RecordingState::Finishing; }
    RecordingStatus* recordingStatus() const { return m_status; }

    // The session ends (logout, shutdown, a termination signal): the window ends at once,
    // without a question. A recording is finished as at the close box; a conversion is stopped
    // silently, its target left as it was.
    void endSession();

signals:
    void recordRequested(const RecordingJob& job);
    void stopRequested();
    // The input a Record press would record (its stable name; empty: the server's default), at
    // the start and whenever the choice changes, so that it can be kept ready.
    void inputChosen(const QString& sourceName);
    // The window is ending, however it ends: a recording still running must be finished now.
    void closing();
    void aboutRequested();

public slots:
    // Esc, the close box, Alt+F4 and Close on the window menu: while a recording or a
    // conversion runs, the user is asked first.
    void reject() override;
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    enum class RecordingState { Idle, Recording, Finishing };

    void ConnectMessageMap();
    void NameControls();
    void AddMenuKey();
    void FillInputSources();
    void ShowInformation(const QString& text);
    // The one place that sets Record/Stop's caption and which controls take input, and that
    // puts the recording's status in the player's place or the player back.
    void SetRecordingState(RecordingState state);
    void AddConversionItems();
    // The conversion's state: every control the recorder switches, Record/Stop too, and the
    // title; the player is emptied as a conversion starts.
    void OnConversionState(const ConversionState& state);

    CaptureSystem& m_captureSystem;
    std::unique_ptr<InputSourceList> m_inputSources;  // from OnInitDialog; ends first
    const QString m_infoAddress;
    bool m_pageRequestPending = false;  // until the first paint
    QIcon m_hIcon;
    COcx1* m_player = nullptr;
    RecordingStatus* m_status = nullptr;  // in the player's place while recording
    CExplorer1* m_browser = nullptr;
    COptionsDialog* m_optionsDialog = nullptr;
    Converter* m_converter;
    bool m_closeWhenIdle = false;  // the user chose to stop the conversion and quit
    bool m_askingToQuit = false;   // the question whether to stop the recording is open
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
    RecordingState m_state = RecordingState::Idle;
    bool m_sessionEnding = false;
    bool m_focusBackToRecord = false;  // Record/Stop had the focus when it was disabled
    RecordingProgress m_progress;      // the running recording's, for the status to show
};
