// SPDX-License-Identifier: GPL-3.0-or-later
#include "PositionSlider.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <algorithm>
#include <cmath>

#include "ElapsedTime.h"

namespace {

double Seconds(int ms) {
    return ms / 1000.0;
}

// Stands in for Qt's own slider interface: the widget base answers for name, state and the rest,
// while the value interface turns the slider's milliseconds into seconds.
class PositionSliderInterface final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit PositionSliderInterface(QSlider* slider)
        : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) {
            // The value interface is a second base at its own address, which the cast must yield
            // before the type is lost in void*.
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return FormatElapsed(Seconds(slider()->value()));
        }
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override { return Seconds(slider()->value()); }
    // A seek, as a click on the bar is.
    void setCurrentValue(const QVariant& value) override {
        const double seconds = value.toDouble();
        // NaN would pass through the clamp and has no whole number to round to.
        if (!std::isfinite(seconds)) {
            return;
        }
        // Clamped as a double, before the conversion to int: with a maximum of 60,000, a request
        // for 65.4 s becomes 60,000.
        const double ms =
            std::clamp(seconds * 1000.0, double(slider()->minimum()), double(slider()->maximum()));
        slider()->setValue(static_cast<int>(std::lround(ms)));
    }
    QVariant maximumValue() const override { return Seconds(slider()->maximum()); }
    QVariant minimumValue() const override { return Seconds(slider()->minimum()); }
    QVariant minimumStepSize() const override { return Seconds(slider()->singleStep()); }

private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
};

// Qt calls this with a class name as key, so the literal must match the class's name. Null leaves
// the object to other factories.
QAccessibleInterface* MakePositionSliderInterface(const QString& key, QObject* object) {
    if (key == QLatin1String("PositionSlider") && object != nullptr && object->isWidgetType()) {
        return new PositionSliderInterface(static_cast<QSlider*>(object));
    }
    return nullptr;
}

}  // namespace

PositionSlider::PositionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // A local static runs once, so the factory is installed with the first slider and not again
    // for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(&MakePositionSliderInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

#include "moc_PositionSlider.cpp"
