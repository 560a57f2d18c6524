// Starts one window and prints, once its first frame is painted, the process's peak resident
// memory in KiB. Built twice: with the main window of Zelmora, and, as the yardstick, with a
// bare dialog of as many plain widgets (and none of Zelmora's libraries).
//   window_startup_probe INFO-ADDRESS      the main window, its information page from there
//   bare_dialog_startup_probe              the bare dialog
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#include <functional>

#if ZELMORA_PROBE_MAIN_WINDOW
#include "PulseCaptureSystem.h"
#include "ZelmoraDlg.h"
#endif

namespace {

long PeakResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// Calls back once the window's first frame has been painted in full.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget& window, std::function<void()> painted)
        : QObject(&window), m_painted(std::move(painted)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Children paint after their parent: the frame is whole once this event is done.
            QTimer::singleShot(0, this, m_painted);
        }
        return false;
    }

private:
    std::function<void()> m_painted;
};

#if !ZELMORA_PROBE_MAIN_WINDOW
// The main window's thirteen controls as plain widgets at fixed places, no template, no theme.
void AddBareControls(QDialog& dialog) {
    int y = 8;
    auto place = [&y](QWidget* widget) {
        widget->setGeometry(8, y, 200, 24);
        y += 28;
    };
    for (const char* text :
         {"Record", "Browse...", "Home Page", "Help", "Convert Options", "Convert and Save"}) {
        place(new QPushButton(QString::fromLatin1(text), &dialog));
    }
    place(new QComboBox(&dialog));
    place(new QComboBox(&dialog));
    place(new QLineEdit(&dialog));
    place(new QLabel(QStringLiteral("Input Source"), &dialog));
    place(new QLabel(QStringLiteral("Output"), &dialog));
    place(new QWidget(&dialog));
    place(new QWidget(&dialog));
    dialog.resize(511, 263);
}
#endif

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
#if ZELMORA_PROBE_MAIN_WINDOW
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s INFO-ADDRESS\n", argv[0]);
        return 2;
    }
    PulseCaptureSystem captureSystem;
    CZelmoraDlg dialog(captureSystem, QString::fromLocal8Bit(argv[1]));
    dialog.OnInitDialog();
#else
    QDialog dialog;
    AddBareControls(dialog);
#endif
    FirstPaint firstPaint(dialog, [&application] {
        std::printf("%ld\n", PeakResidentKiB());
        std::fflush(stdout);
        application.quit();
    });
    dialog.show();
    return application.exec();
}
