// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenReaderAlert.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Gives the alert widget its role through an accessibility factory, which Qt asks for an interface
// by class name. announce() then puts each message out in three forms: a new name, a fresh showing
// and an alert event.
class AlertInterface final : public QAccessibleWidget {
public:
    explicit AlertInterface(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::AlertMessage) {}
};

QAccessibleInterface* MakeAlertInterface(const QString& key, QObject* object) {
    if (key == QLatin1String("ScreenReaderAlert") && object != nullptr && object->isWidgetType()) {
        return new AlertInterface(static_cast<QWidget*>(object));
    }
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

}  // namespace

ScreenReaderAlert::ScreenReaderAlert(QWidget* parent) : QWidget(parent) {
    // A static's initialiser runs once, so further alerts do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&MakeAlertInterface);
        return true;
    }();
    Q_UNUSED(installed);
    // One pixel in the corner, painting nothing: a widget of no size would count as off screen.
    setGeometry(0, 0, 1, 1);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void ScreenReaderAlert::announce(const QString& message) {
    setAccessibleName(message);
    // show() does nothing on a visible widget: without hiding first, a second message would bring
    // no new showing.
    hide();
    show();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

#include "moc_ScreenReaderAlert.cpp"
