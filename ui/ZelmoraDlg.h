#pragma once

#include <QDialog>
#include <QIcon>

#include "DialogControls.h"
#include "MainWindowControls.h"

class CExplorer1;
class COcx1;
class COptionsDialog;
class CaptureSystem;
class QMenu;

// The main window: input source, output file, bitrate, Record/Stop, Home Page and Help, the
// player and the information page. Its end ends the program. The recorder and the converter
// reach its controls by id through MainWindowControls, on the user-interface thread.
class CZelmoraDlg : public QDialog, public MainWindowControls {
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

public slots:
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ConnectMessageMap();
    void NameControls();
    void AddMenuKey();
    void FillInputSources();
    void ShowInformation(const QString& text);

    CaptureSystem& m_captureSystem;
    const QString m_infoAddress;
    bool m_pageRequestPending = false;  // until the first paint
    QIcon m_hIcon;
    COcx1* m_player = nullptr;
    CExplorer1* m_browser = nullptr;
    COptionsDialog* m_optionsDialog = nullptr;
    DialogControls m_controls;
    QMenu* m_systemMenu;
};
