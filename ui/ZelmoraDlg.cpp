// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZelmoraDlg.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <cmath>

#include "ApplicationIcon.h"
#include "BitrateEntry.h"
#include "CExplorer1.h"
#include "COcx1.h"
#include "CaptureDevice.h"
#include "ControlIds.h"
#include "DefaultOutputPath.h"
#include "DialogTemplateBuilder.h"
#include "DialogTheme.h"
#include "InputSourceList.h"
#include "MessageBoxTitle.h"
#include "PostBox.h"
#include "RecordingStatus.h"
#include "ScreenReaderAlert.h"
#include "SystemMenu.h"
#include "TakeNames.h"
#include "WatchRetry.h"
#include "ZelmoraConfig.h"
#include "ZelmoraDialogTemplate.h"

namespace {

// The steps of a Linux desktop: GNOME's and KDE's sound settings have an Input page, the volume
// control (pavucontrol) a Recording tab.
constexpr const char* kHelpText = QT_TRANSLATE_NOOP(
    "CZelmoraDlg",
    "If you are unable to record then you need to select the line of source - \n\n - Open the "
    "sound settings, or the volume control\n\n - Go to the Input page, or the volume control's "
    "Recording tab \n\n - Select the source of recording and unmute it \n\n - Close and try "
    "your recording again");

// Pause/Resume's key: the window's own keys are Return, Esc, Tab, the arrows, Shift+F10 and
// the menu key; no control takes Ctrl+P.
constexpr QKeyCombination kPauseResumeKey(Qt::CTRL, Qt::Key_P);

// For screen readers: the template's labels (as the template's translation has them) and the
// controls they name; the controls without a label get a name of their own.
struct LabelledControl {
    const char* label;
    int id;
};
constexpr LabelledControl kLabelledControls[] = {
    {"&Input Source", IDC_INPUT_SOURCE},
    {"&Output", IDC_OUTPUT_PATH},
};
struct NamedControl {
    const char* name;
    int id;
};
constexpr NamedControl kNamedControls[] = {
    {QT_TRANSLATE_NOOP("CZelmoraDlg", "Bitrate"), IDC_BITRATE},
    {QT_TRANSLATE_NOOP("CZelmoraDlg", "Output file"), IDC_OUTPUT_PATH},
};

// Object names, by which the controls are found from outside the window (tests, inspection
// tools) without its resource ids.
constexpr NamedControl kObjectNames[] = {
    {"recordStop", IDOK},
    {"inputSource", IDC_INPUT_SOURCE},
    {"bitrate", IDC_BITRATE},
    {"outputPath", IDC_OUTPUT_PATH},
    {"browse", IDC_BROWSE},
    {"homePage", IDC_HOME_PAGE},
    {"help", IDC_HELP_BUTTON},
    {"convertAndSave", IDC_CONVERT_SAVE},
    {"convertOptions", IDC_CONVERT_OPTIONS},
    {"player", IDC_PLAYER},
    {"infoPage", IDC_INFO_PAGE},
};

// The program's own widgets in the template: the player and the information view.
QWidget* MakeHostedControl(const ControlTemplate& control, QWidget& parent) {
    switch (control.id) {
        case IDC_PLAYER:
            return new COcx1(&parent);
        case IDC_INFO_PAGE:
            return new CExplorer1(&parent);
        default:
            return nullptr;
    }
}

}  // namespace

CZelmoraDlg::CZelmoraDlg(CaptureSystem& captureSystem, const QString& infoAddress)
    : QDialog(nullptr),
      m_captureSystem(captureSystem),
      m_infoAddress(infoAddress),
      m_hIcon(ApplicationIcon()),
      m_systemMenu(CreateSystemMenu(*this)) {}

CZelmoraDlg::~CZelmoraDlg() {
    m_outputWatch.reset();
    // Before the controls it fills: its watch ends, and nothing it posted arrives afterwards.
    m_inputSources.reset();
}

bool CZelmoraDlg::OnInitDialog() {
    // 1. The controls of the template with the bitrate entries; the members bound to theirs.
    m_controls = BuildDialogTemplate(*this, kZelmoraDialogTemplate, MakeHostedControl);
    m_player = m_controls.item<COcx1>(IDC_PLAYER);
    m_browser = m_controls.item<CExplorer1>(IDC_INFO_PAGE);
    // The player holds nothing while recording: the status takes its rectangle.
    m_status = new RecordingStatus(this);
    m_status->setGeometry(m_player->geometry());
    m_status->hide();
    m_alert = new ScreenReaderAlert(this);
    ConnectMessageMap();
    NameControls();
    AddMenuKey();
    // 2. The information page loads on its own; nothing waits for it. It is requested once the
    // window has painted: a secure connection first loads the TLS library, which would hold up
    // the first paint by more than a third of a bare window's start-up.
    m_pageRequestPending = true;
    // 3. The hidden conversion buttons' commands and Pause/Resume come before the About item.
    AddConversionItems();
    AddPauseResumeItem();
    AddComputerSoundItem();
    AddAboutItem(*m_systemMenu);
    // 4.
    setWindowIcon(m_hIcon);
    // 5. The Options dialog is the session's, made over this window.
    // 6.
    ApplyDialogTheme(*this);
    // 7, 8.
    FillInputSources();
    auto* sources = m_controls.item<QComboBox>(IDC_INPUT_SOURCE);
    if (sources->count() == 0) {
        // The window stays usable: a source that appears later fills the list and is chosen.
        ShowInformation(tr("No Input Device Available"));
    }
    // 9. The first name in sorted order; nothing with an empty list.
    sources->setCurrentIndex(sources->count() > 0 ? 0 : -1);
    connect(sources, &QComboBox::currentIndexChanged, this, [this] {
        UpdateComputerSoundItem();
        emit inputChosen(selectedSourceName());
    });
    emit inputChosen(selectedSourceName());
    // 10. "64 Kbps"
    m_controls.item<QComboBox>(IDC_BITRATE)->setCurrentIndex(3);
    // 11.
    setControlText(IDC_OUTPUT_PATH, DefaultOutputPath());
    // 12. Idle: Record, every input enabled.
    m_caption = windowTitle();
    setState({});
    // 13. The first tab stop takes the focus.
    m_controls.item(IDOK)->setFocus();
    return true;
}

int CZelmoraDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CZelmoraDlg::ConnectMessageMap() {
    connect(m_systemMenu, &QMenu::triggered, this,
            [this](QAction* item) { OnSysCommand(SystemMenuCommand(*item)); });
    connect(m_controls.item<QPushButton>(IDOK), &QPushButton::clicked, this,
            &CZelmoraDlg::OnRecordStop);
    connect(m_controls.item<QPushButton>(IDC_BROWSE), &QPushButton::clicked, this,
            &CZelmoraDlg::OnBrowse);
    connect(m_controls.item<QPushButton>(IDC_HOME_PAGE), &QPushButton::clicked, this,
            &CZelmoraDlg::OnHomePage);
    connect(m_controls.item<QPushButton>(IDC_HELP_BUTTON), &QPushButton::clicked, this,
            &CZelmoraDlg::OnHelpButton);
    connect(m_controls.item<QPushButton>(IDC_CONVERT_OPTIONS), &QPushButton::clicked, this,
            &CZelmoraDlg::OnConvertOptions);
    connect(m_controls.item<QPushButton>(IDC_CONVERT_SAVE), &QPushButton::clicked, this,
            &CZelmoraDlg::OnConvertAndSave);
}

void CZelmoraDlg::AddPauseResumeItem() {
    m_systemMenu->addSeparator();
    AppendSystemMenuItem(*m_systemMenu, tr("&Pause Recording"), IDM_PAUSE_RESUME);
    m_pauseResumeItem = m_systemMenu->actions().last();
    m_pauseResumeItem->setShortcut(QKeySequence(kPauseResumeKey));
    m_pauseResumeItem->setShortcutVisibleInContextMenu(true);
    // The key works with the menu closed too: the item is the window's as well. Triggered
    // from either, it goes through the menu's handler.
    addAction(m_pauseResumeItem);
    m_pauseResumeItem->setEnabled(false);
    AppendSystemMenuItem(*m_systemMenu, tr("Stop &After..."), IDM_STOP_AFTER);
    m_stopAfterItem = m_systemMenu->actions().last();
    connect(m_status, &RecordingStatus::pauseResumeClicked, this, &CZelmoraDlg::OnPauseResume);
}

void CZelmoraDlg::AddConversionItems() {
    m_systemMenu->addSeparator();
    AppendSystemMenuItem(*m_systemMenu, tr("Con&vert and Save..."), IDM_CONVERT_SAVE);
    m_convertSaveItem = m_systemMenu->actions().last();
    AppendSystemMenuItem(*m_systemMenu, tr("Convert &Options..."), IDM_CONVERT_OPTIONS);
    m_convertOptionsItem = m_systemMenu->actions().last();
    AppendSystemMenuItem(*m_systemMenu, tr("&Stop Conversion"), IDM_STOP_CONVERSION);
    m_stopConversionItem = m_systemMenu->actions().last();
    m_stopConversionItem->setVisible(false);
    // The items take their buttons' enabled state whenever it changes, whoever changes it.
    for (const int id : {IDC_CONVERT_SAVE, IDC_CONVERT_OPTIONS}) {
        QWidget* button = m_controls.item(id);
        button->installEventFilter(this);
        (id == IDC_CONVERT_SAVE ? m_convertSaveItem : m_convertOptionsItem)
            ->setEnabled(button->isEnabled());
    }
}

namespace {
const QString kComputerSoundKey = QStringLiteral("recording/withComputerSound");
}  // namespace

void CZelmoraDlg::AddComputerSoundItem() {
    m_systemMenu->addSeparator();
    AppendSystemMenuItem(*m_systemMenu, tr("Add the &Computer's Sound"), IDM_COMPUTER_SOUND);
    m_computerSoundItem = m_systemMenu->actions().last();
    m_computerSoundItem->setCheckable(true);
    m_computerSoundItem->setChecked(QSettings().value(kComputerSoundKey, false).toBool());
    connect(m_computerSoundItem, &QAction::toggled, this,
            [](bool checked) { QSettings().setValue(kComputerSoundKey, checked); });
    // The default output is followed on a thread of the watch's own; the item learns of it here.
    // The watch ends with the server and is started again as the input list's is.
    m_outputPosts = std::make_unique<PostBox>();
    m_outputRetry = new WatchRetry(
        QFile::decodeName(QByteArray::fromStdString(m_captureSystem.serverSocket())),
        [this] { return WatchDefaultOutput(); }, this);
    m_outputRetry->attempt();
}

bool CZelmoraDlg::WatchDefaultOutput() {
    m_outputWatchTold = false;
    std::string error;
    m_outputWatch = m_captureSystem.watchDefaultOutput(
        [this](const std::string& monitor) {
            m_outputPosts->post([this, monitor] {
                m_outputMonitor = monitor;
                UpdateComputerSoundItem();
                if (m_outputWatch && m_outputWatch->ended()) {  // its last word
                    m_outputWatch.reset();
                    m_outputRetry->ended(m_outputWatchTold);
                } else {
                    m_outputWatchTold = true;
                }
            });
        },
        error);
    return m_outputWatch != nullptr;
}

void CZelmoraDlg::UpdateComputerSoundItem() {
    if (m_computerSoundItem == nullptr) {
        return;
    }
    const bool twice =
        !m_outputMonitor.empty() && selectedSourceName().toStdString() == m_outputMonitor;
    m_computerSoundItem->setEnabled(!isRecording() && !twice);
}

bool CZelmoraDlg::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        const auto* request = static_cast<QContextMenuEvent*>(event);
        if (request->reason() == QContextMenuEvent::Keyboard) {
            m_systemMenu->popup(request->globalPos());
            return true;
        }
    }
    if (event->type() == QEvent::EnabledChange) {
        if (watched == m_controls.item(IDC_CONVERT_SAVE)) {
            m_convertSaveItem->setEnabled(m_controls.item(IDC_CONVERT_SAVE)->isEnabled());
        } else if (watched == m_controls.item(IDC_CONVERT_OPTIONS)) {
            m_convertOptionsItem->setEnabled(m_controls.item(IDC_CONVERT_OPTIONS)->isEnabled());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CZelmoraDlg::OnConvertOptions() {
    emit optionsRequested();
}

void CZelmoraDlg::OnConvertAndSave() {
    emit convertRequested(controlText(IDC_OUTPUT_PATH));
}

void CZelmoraDlg::AddMenuKey() {
    // Shift+F10 is the menu key's other form: the same request, to the control with the focus,
    // which passes it on to the window when it has no menu of its own.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [this] {
        QWidget* target = focusWidget() ? focusWidget() : this;
        const QPoint pos = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, pos, target->mapToGlobal(pos));
        QCoreApplication::sendEvent(target, &request);
    });
    // A drop-down list takes the request and shows nothing; it passes it on instead, as buttons do.
    for (QComboBox* list : findChildren<QComboBox*>(Qt::FindDirectChildrenOnly)) {
        list->setContextMenuPolicy(Qt::NoContextMenu);
    }
    // The text controls (the Output box, the information page) keep their own menu, Copy and
    // Select All, for the mouse; the keyboard's request brings the window menu there too: while
    // a conversion runs they are all that can take the focus, and Stop Conversion is there.
    for (QWidget* control : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(control) || qobject_cast<QTextEdit*>(control)) {
            control->installEventFilter(this);
        }
    }
}

void CZelmoraDlg::NameControls() {
    for (const NamedControl& named : kObjectNames) {
        m_controls.item(named.id)->setObjectName(QLatin1String(named.name));
    }
    const QList<QLabel*> labels = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (const LabelledControl& labelled : kLabelledControls) {
        for (QLabel* label : labels) {
            if (label->text() == QCoreApplication::translate(
                                     kZelmoraDialogTemplate.translationContext, labelled.label)) {
                label->setBuddy(m_controls.item(labelled.id));
            }
        }
    }
    for (const NamedControl& named : kNamedControls) {
        QWidget* control = m_controls.item(named.id);
        const QString name = tr(named.name);
        control->setAccessibleName(name);
        if (qobject_cast<QComboBox*>(control)) {
            // On Linux, Qt gives a drop-down list its current entry as its name and has screen
            // readers say its label first, the one its labelled-by relation leads to: a label
            // that only they see.
            auto* label = new QLabel(name, this);
            label->setBuddy(control);
            label->hide();
        }
    }
}

void CZelmoraDlg::FillInputSources() {
    // Sorted by description; each entry keeps its source's name and, where it has one, its
    // device's number, which the sorted list's position is not.
    m_inputSources =
        std::make_unique<InputSourceList>(m_captureSystem, m_controls, IDC_INPUT_SOURCE);
    m_inputSources->start();
}

bool CZelmoraDlg::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Paint && m_pageRequestPending) {
        m_pageRequestPending = false;
        // Queued, so that the controls, which paint after their window, are drawn first.
        QTimer::singleShot(0, m_browser, [this] { m_browser->Navigate(m_infoAddress); });
    }
    return handled;
}

void CZelmoraDlg::reject() {
    emit closeRequested();
}

void CZelmoraDlg::quit() {
    QDialog::reject();
}

void CZelmoraDlg::done(int result) {
    // Esc, the close box, Close on the window menu and any other end of the window end the
    // program: a recording still running is finished first, so its file is complete.
    emit closing();
    QDialog::done(result);
}

void CZelmoraDlg::contextMenuEvent(QContextMenuEvent* event) {
    m_systemMenu->popup(event->globalPos());
}

void CZelmoraDlg::OnSysCommand(unsigned command) {
    if (IsAboutCommand(command)) {
        emit aboutRequested();
        return;
    }
    // Through the hidden buttons themselves: the same handlers, and nothing while a button is
    // disabled, as its item is.
    switch (command & 0xFFF0) {
        case IDM_CONVERT_SAVE:
            m_controls.item<QPushButton>(IDC_CONVERT_SAVE)->click();
            return;
        case IDM_CONVERT_OPTIONS:
            m_controls.item<QPushButton>(IDC_CONVERT_OPTIONS)->click();
            return;
        case IDM_STOP_CONVERSION:
            emit stopConversionRequested();
            return;
        case IDM_STOP_AFTER:
            if (m_stopAfterItem->isEnabled()) {
                emit stopAfterRequested();
            }
            return;
        case IDM_PAUSE_RESUME:
            OnPauseResume();
            return;
        case IDM_COMPUTER_SOUND:  // the item checks itself
            return;
        default:
            break;
    }
    DefaultSystemCommand(*this, command);
}

void CZelmoraDlg::OnRecordStop() {
    if (isFinishing()) {
        return;
    }
    if (isRecording()) {
        emit stopRequested();
        return;
    }
    QString path = controlText(IDC_OUTPUT_PATH);
    // A folder whose name is not valid UTF-8 (a home named in another encoding) reaches us with
    // its undecodable bytes replaced, and that name leads nowhere: said plainly, rather than as
    // a recording that fails over a missing file.
    if (const QFileInfo target(path);
        path.contains(QChar::ReplacementCharacter) && !target.absoluteDir().exists()) {
        QMessageBox::warning(this, MessageBoxTitle(),
                             tr("The folder %1 cannot be used: its name is not valid UTF-8 text. "
                                "Choose a file in another folder.")
                                 .arg(QDir::toNativeSeparators(target.absolutePath())));
        return;
    }
    OutputClaim claim = path == m_claimedPath ? m_outputClaim : OutputClaim::NewFile;
    // Another program may have put something at the name since it was shown. A link put at a
    // name chosen with Browse is left for the recorder to refuse, so the user hears of it.
    if (claim != OutputClaim::Replace && NameTaken(path) &&
        !(claim == OutputClaim::ChosenName && QFileInfo(path).isSymLink())) {
        path = QDir::toNativeSeparators(NextFreeName(path));
        claim = OutputClaim::NewFile;
        setControlText(IDC_OUTPUT_PATH, path);
    }
    RecordingJob job{ScanBitrate(controlText(IDC_BITRATE)), path,
                     selectedSourceName().toStdString(), claim};
    job.withComputerSound = m_computerSoundItem->isChecked() && m_computerSoundItem->isEnabled();
    emit recordRequested(job);
}

void CZelmoraDlg::OnPauseResume() {
    if (m_state.recording == MainWindowState::Recording::Running) {
        emit pauseRequested();
    } else if (isPaused()) {
        emit resumeRequested();
    }
}

void CZelmoraDlg::setState(const MainWindowState& state) {
    using Recording = MainWindowState::Recording;
    const MainWindowState was = m_state;
    m_state = state;
    const bool recording = state.recording != Recording::Idle;
    switch (state.recording) {
        case Recording::Idle:
            setControlText(IDOK, tr("&Record"));
            break;
        case Recording::Running:
        case Recording::Paused:  // Stop stays one press away
            setControlText(IDOK, tr("&Stop"));
            break;
        case Recording::Finishing:
            setControlText(IDOK, tr("Finishing..."));
            break;
    }
    // Record/Stop itself stays usable but while the take is being finished or a conversion
    // runs; the output path is read-only anyway and the player and the information page are
    // never disabled.
    QWidget* recordStop = m_controls.item(IDOK);
    const bool recordStopUsable = state.recording != Recording::Finishing && !state.converting;
    if (!recordStopUsable && recordStop->isEnabled()) {
        m_focusBackToRecord = recordStop->hasFocus();
    }
    recordStop->setEnabled(recordStopUsable);
    if (recordStopUsable && was.recording == Recording::Finishing && m_focusBackToRecord) {
        recordStop->setFocus();
    }
    for (const int id : {IDC_BROWSE, IDC_HOME_PAGE, IDC_HELP_BUTTON, IDC_CONVERT_SAVE,
                         IDC_CONVERT_OPTIONS, IDC_INPUT_SOURCE, IDC_BITRATE}) {
        setControlEnabled(id, !recording && !state.converting);
    }
    UpdateComputerSoundItem();
    // While recording the status stands where the player was, its meter still while the take
    // is finished; at the end the player comes back, to be handed the take.
    if (state.recording != was.recording) {
        const bool held = state.recording == Recording::Paused;
        if (was.recording == Recording::Idle) {
            m_status->start();
            m_alert->announce(tr("Recording started"));
        }
        m_status->setPaused(held);
        if (state.recording == Recording::Finishing || state.recording == Recording::Idle) {
            m_status->stop();
        }
        m_status->setPauseEnabled(state.recording == Recording::Running || held);
        if (state.recording == Recording::Idle) {
            m_alert->announce(tr("Recording stopped"));
        }
        m_status->setVisible(recording);
        m_player->setVisible(!recording);
        m_pauseResumeItem->setText(held ? tr("&Resume Recording") : tr("&Pause Recording"));
        m_pauseResumeItem->setEnabled(state.recording == Recording::Running || held);
    }
    m_stopConversionItem->setVisible(state.converting);
    // Idle and while recording; a take being finished has no more limits to reach.
    m_stopAfterItem->setEnabled(state.recording != Recording::Finishing);
    setWindowTitle(state.title.isEmpty() ? m_caption : state.title);
}

void CZelmoraDlg::playFile(const QString& path) {
    m_player->put_URL(path);
    // The take's length is the one its last progress told; the file's own comes a moment later.
    if (!path.isEmpty()) {
        m_player->showKnownLength(std::llround(m_takeSeconds * 1000));
    }
}

void CZelmoraDlg::preparePlayer() {
    m_player->prepare();
}

void CZelmoraDlg::takeKept(const QString& path) {
    m_claimedPath.clear();
    m_outputClaim = OutputClaim::NewFile;
    setControlText(IDC_OUTPUT_PATH, QDir::toNativeSeparators(NextFreeName(path)));
}

void CZelmoraDlg::showProgress(const RecordingProgress& progress) {
    if (isRecording()) {
        m_takeSeconds = progress.seconds();
        const bool warned = m_status->silenceWarningShown();
        m_status->showProgress(progress);
        if (!warned && m_status->silenceWarningShown()) {
            m_alert->announce(RecordingStatus::tr("No sound is reaching the input"));
        }
    }
}

void CZelmoraDlg::showStopNote(const QString& note) {
    m_status->setStopNote(note);
}

void CZelmoraDlg::showPausedTime(double seconds) {
    if (isPaused()) {
        m_status->showPausedTime(seconds);
    }
}

void CZelmoraDlg::OnBrowse() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(tr("MP3 Files (*.mp3)"));
    dialog.setDefaultSuffix(QStringLiteral("mp3"));
    dialog.setDirectory(QFileInfo(controlText(IDC_OUTPUT_PATH)).absolutePath());
    dialog.selectFile(DefaultRecordingName());
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QFileInfo chosen(dialog.selectedFiles().constFirst());
        if (chosen.absoluteDir().exists()) {
            // A link is recorded through to the file it leads to, which is what the box shows;
            // a link put at that name later is refused.
            QString path = chosen.absoluteFilePath();
            if (chosen.isSymLink()) {
                path = chosen.exists() ? chosen.canonicalFilePath() : chosen.symLinkTarget();
            }
            // The file dialog asked before it let an existing file be chosen.
            m_outputClaim = NameTaken(path) ? OutputClaim::Replace : OutputClaim::ChosenName;
            m_claimedPath = QDir::toNativeSeparators(path);
            setControlText(IDC_OUTPUT_PATH, m_claimedPath);
            return;
        }
        QMessageBox::warning(this, MessageBoxTitle(),
                             tr("The folder %1 does not exist.")
                                 .arg(QDir::toNativeSeparators(chosen.absolutePath())));
    }
}

void CZelmoraDlg::OnHomePage() {
    // The desktop's opener is run and its exit waited for on the event loop: QDesktopServices
    // reports success once it has started it, before it finds no browser to show the page.
    const QString address = QUrl(QStringLiteral(ZELMORA_HOME_PAGE_URL)).toString();
    auto* opener = new QProcess(this);
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({address});
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    // An opener still running after this long is showing the page (a browser it waits for):
    // how it ends later is no longer news of the button press.
    auto* heard = new QTimer(opener);
    heard->setSingleShot(true);
    heard->start(10000);
    const auto ended = [this, opener, heard, address](bool opened) {
        const bool told = heard->isActive();
        heard->stop();
        opener->deleteLater();
        if (!opened && told) {
            QMessageBox::warning(
                this, MessageBoxTitle(),
                tr("%1 could not be opened: no web browser was found to show it.").arg(address));
        }
    };
    connect(opener, &QProcess::finished, this, [ended](int code, QProcess::ExitStatus status) {
        ended(status == QProcess::NormalExit && code == 0);
    });
    connect(opener, &QProcess::errorOccurred, this, [ended](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {  // no finished() follows
            ended(false);
        }
    });
    opener->start();
}

void CZelmoraDlg::OnHelpButton() {
    QMessageBox box(QMessageBox::Question, MessageBoxTitle(), tr(kHelpText), QMessageBox::Ok, this);
    box.exec();
}

void CZelmoraDlg::ShowInformation(const QString& text) {
    // Before the window is shown the box stands alone, centred on the screen.
    QMessageBox box(QMessageBox::Information, MessageBoxTitle(), text, QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    box.exec();
}

void CZelmoraDlg::setControlEnabled(int id, bool enabled) {
    if (QWidget* control = m_controls.item(id)) {
        control->setEnabled(enabled);
    }
}

QString CZelmoraDlg::controlText(int id) const {
    return ControlText(m_controls.item(id));
}

void CZelmoraDlg::setControlText(int id, const QString& text) {
    SetControlText(m_controls.item(id), text);
}

QString CZelmoraDlg::selectedSourceName() const {
    return m_inputSources ? m_inputSources->selectedName() : QString();
}

#include "moc_ZelmoraDlg.cpp"
