/*
 * Packs both flags into one queued call, which walks short lists of control ids and switches those
 * the window has.
 */
#include "EnableMainControls.h"

#include <initializer_list>

#include "ControlIds.h"
#include "MainWindowAccess.h"

void EnableMainControls(bool enable, bool keepRecordButton) {
    // Both flags are captured by value because the call runs after this function may have
    // returned.
    PostToMainWindow([enable, keepRecordButton](MainWindowControls& window) {
        auto apply = [&window, enable](std::initializer_list<int> ids) {
            for (int id : ids) {
                if (window.hasControl(id)) {
                    window.setControlEnabled(id, enable);
                }
            }
        };
        apply({IDC_BROWSE, IDC_HOME_PAGE, IDC_HELP_BUTTON, IDC_CONVERT_SAVE, IDC_CONVERT_OPTIONS});
        if (!keepRecordButton) {
            apply({IDOK});
        }
        apply({IDC_INPUT_SOURCE, IDC_BITRATE});
    });
}
