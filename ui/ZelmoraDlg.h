#pragma once

#include <QDialog>
#include <QIcon>

#include "DialogControls.h"
#include "MainWindowControls.h"
#include "Recorder.h"

class CExplorer1;
class COcx1;
class CaptureSystem;
class QMenu;

// The main window: input source, output file, bitrate, Record/Stop, Home Page and Help, the
// player and the information page. Its end ends the program. It emits what the user asks for
// (record, stop, About, the conversion commands) and the application connects those intents;
// the recorder tells it what happens through RecorderWindow. The converter still reaches its
// controls by id through MainWindowControls, on the user-interface thread.
class CZelmoraDlg : public QDialog, public MainWindowControls, public RecorderWindow {
    Q_OBJECT

public:
    // The input-source list is filled from captureSystem's devices; the information page is
    // loaded from infoAddress (the build setting ZELMORA_INFO_URL).
    CZelmoraDlg(CaptureSystem& captureSystem, const QString& infoAddress);

    // Creates the controls and sets the window up, the recorder last, before any input.
    bool OnInitDialog();
    int DoModal();  // OnInitDialog, then the modal run

    // The control with this id, once OnInitDialog has made them; nullptr when there is none.
    QWidget* GetDlgItem(int id) const { return m_controls.item(id); }
    template <class Widget>
    Widget* GetDlgItem(int id) const {
        return m_controls.item<Widget>(id);
    }

    // Window-menu commands: the About item, and the window system's own commands.
    void OnSysCommand(unsigned command);
    // Record/Stop (IDOK): Record gathers the recording's inputs from the controls.
    void OnRecordStop();
    void OnBrowse();
    void OnHomePage();
    void OnHelpButton();

    bool hasControl(int id) const override;
    void setControlEnabled(int id, bool enabled) override;
    QString controlText(int id) const override;
    void setControlText(int id, const QString& text) override;
    int selectedDeviceNumber() const override;
    void setTitle(const QString& title) override;
    void putPlayerUrl(const QString& text) override;
    void showMessage(const QString& text) override;

    void recordingStarted() override;
    void recordingStopped() override;
    void recordingFailed(const QString& message) override;
    void playFile(const QString& path) override;
    void showProgress(const RecordingProgress& progress) override;

    bool isRecording() const { return m_recording; }

signals:
    void recordRequested(const RecordingJob& job);
    void stopRequested();
    // The window is ending, however it ends: a recording still running must be finished now.
    void closing();
    void aboutRequested();
    void convertOptionsRequested();
    void convertAndSaveRequested();

public slots:
    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ConnectMessageMap();
    void NameControls();
    void AddMenuKey();
    void FillInputSources();
    void ShowInformation(const QString& text);
    // The one place that sets Record/Stop's caption and which controls take input.
    void SetRecordingState(bool recording);

    CaptureSystem& m_captureSystem;
    const QString m_infoAddress;
    bool m_pageRequestPending = false;  // until the first paint
    QIcon m_hIcon;
    COcx1* m_player = nullptr;
    CExplorer1* m_browser = nullptr;
    DialogControls m_controls;
    QMenu* m_systemMenu;
    bool m_recording = false;
    RecordingProgress m_progress;  // the running recording's, for the status to show
};
