#include "ConvertThreadProc.h"

#include <QMessageBox>

#include "EnableMainControls.h"
#include "MainWindowAccess.h"
#include "ZelmoraConfig.h"

namespace {

// Runs on the user-interface thread. The box has no owner and is not modal; it deletes
// itself once dismissed.
void ShowUnownedMessage(const ConversionOutcome& outcome) {
    auto* box = new QMessageBox(outcome.succeeded ? QMessageBox::Information : QMessageBox::Warning,
                                QStringLiteral(ZELMORA_PRODUCT), outcome.message, QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace

void ConvertThreadProc(ConversionJob job) {
    PostToMainWindow([](MainWindowControls& window) { window.setTitle("Saving..."); });
    EnableMainControls(false, false);

    const ConversionOutcome outcome = convertRecording(job);

    PostToMainWindow(
        [](MainWindowControls& window) { window.setTitle(QStringLiteral(ZELMORA_PRODUCT)); });
    EnableMainControls(true, false);
    // Through the window's queue, so that it comes after the controls are enabled again and
    // is dropped when the window has gone.
    PostToMainWindow([outcome](MainWindowControls&) { ShowUnownedMessage(outcome); });
}
