#pragma once

#include <QDialog>
#include <QIcon>

#include "DialogControls.h"
#include "MainWindowControls.h"

class CExplorer1;
class COcx1;
class COptionsDialog;
class CaptureSystem;
class Converter;
class QAction;
class QMenu;
struct ConversionState;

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

    // Window-menu commands: the About item, the conversion items, and the window system's own
    // commands.
    void OnSysCommand(unsigned command);
    void OnConvertOptions();
    void OnConvertAndSave();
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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ConnectMessageMap();
    void NameControls();
    void AddMenuKey();
    void FillInputSources();
    void ShowInformation(const QString& text);
    void AddConversionItems();
    // The conversion's state: every control the recorder switches, Record/Stop too, and the
    // title; the player is emptied as a conversion starts.
    void OnConversionState(const ConversionState& state);

    CaptureSystem& m_captureSystem;
    const QString m_infoAddress;
    bool m_pageRequestPending = false;  // until the first paint
    QIcon m_hIcon;
    COcx1* m_player = nullptr;
    CExplorer1* m_browser = nullptr;
    COptionsDialog* m_optionsDialog = nullptr;
    Converter* m_converter;
    bool m_closeWhenIdle = false;  // the user chose to stop the conversion and quit
    DialogControls m_controls;
    QMenu* m_systemMenu;
    // Window-menu items of the two hidden conversion buttons, by button id, and Stop Conversion.
    QAction* m_convertSaveItem = nullptr;
    QAction* m_convertOptionsItem = nullptr;
    QAction* m_stopConversionItem = nullptr;
};
