// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogTemplateBuilder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "DialogUnits.h"
#include "ReadOnlyLineEditAccessible.h"

namespace {

QString TextOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A template text in the user's language, when the template has a translation context.
QString TranslatedTextOf(std::string_view text, const char* context) {
    if (context == nullptr || text.empty()) {
        return TextOf(text);
    }
    // The view need not end in a null character, which translate expects of its key, so the bytes
    // are copied into an array that does. When no translation is found, the key itself comes back
    // as the text.
    const QByteArray key(text.data(), static_cast<qsizetype>(text.size()));
    return QCoreApplication::translate(context, key.constData());
}

Qt::WindowFlags WindowFlagsOf(std::uint32_t style) {
    Qt::WindowFlags flags = (style & AppWindow) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;  // only the buttons named here, so no maximise box
    if (style & Caption) {
        flags |= Qt::WindowTitleHint;
    }
    if (style & SystemMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if (style & MinimizeBox) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    return flags;
}

// Keeps a fixed-size dialog out of the maximised and full-screen states. Qt's own title bar on
// Wayland offers a maximise button whatever the window's flags say; pressing it, or a
// compositor's own request, is undone once the state change has been delivered.
class FixedSizeKeeper final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
                // Queued, because changing the state here would nest a second change inside the
                // delivery of the first. The window is the context object, so the call is dropped
                // if the window is destroyed before it runs.
                QMetaObject::invokeMethod(
                    window,
                    [window] {
                        // Clears just these two bits, from the state as it is when the call runs,
                        // so a minimised window stays minimised.
                        window->setWindowState(window->windowState() &
                                               ~(Qt::WindowMaximized | Qt::WindowFullScreen));
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }
};

QWidget* MakeControl(const ControlTemplate& control, const char* context, QWidget& parent,
                     const HostedControlFactory& makeHosted) {
    const QString text = TranslatedTextOf(control.text, context);
    switch (control.kind) {
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, &parent);
            button->setDefault(control.style & DefaultButton);
            return button;
        }
        case ControlKind::ComboBox:
            return new QComboBox(&parent);
        case ControlKind::Edit: {
            if (control.style & ReadOnly) {
                // Before the box turns read-only: that change is when Qt first asks for the
                // box's accessible interface, which it keeps.
                InstallReadOnlyLineEditAccessible();
            }
            auto* edit = new QLineEdit(text, &parent);
            edit->setReadOnly(control.style & ReadOnly);
            edit->setFrame(control.style & Border);
            return edit;
        }
        case ControlKind::Static: {
            auto* label = new QLabel(text, &parent);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);  // left-aligned static text wraps at word breaks
            return label;
        }
        case ControlKind::GroupBox:
            return new QGroupBox(text, &parent);
        case ControlKind::Hosted:
            return makeHosted ? makeHosted(control, parent) : nullptr;
    }
    return nullptr;
}

}  // namespace

DialogControls BuildDialogTemplate(QDialog& dialog, const DialogTemplate& dialogTemplate,
                                   const HostedControlFactory& makeHosted) {
    const DialogBaseUnits base = DialogBaseUnitsOf(dialog.font());
    dialog.setWindowFlags(WindowFlagsOf(dialogTemplate.style));
    dialog.setWindowTitle(
        TranslatedTextOf(dialogTemplate.caption, dialogTemplate.translationContext));
    dialog.setFixedSize(
        MapDialogRect(QRect(0, 0, dialogTemplate.cx, dialogTemplate.cy), base).size());
    dialog.installEventFilter(new FixedSizeKeeper(&dialog));

    std::vector<DialogControls::Control> made;
    // A control inside a group box's frame is made inside the box: the box's title then names
    // it for screen readers, and the title's Alt+letter leads to it.
    std::vector<std::pair<QRect, QWidget*>> groups;
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        const QRect area = MapDialogRect(QRect(control.x, control.y, control.cx, control.cy), base);
        QWidget* parent = &dialog;
        QPoint origin;
        if (control.kind != ControlKind::GroupBox) {
            for (const auto& [frame, group] : groups) {
                // By the top edge: a drop-down list's template height is that of its open list.
                if (frame.contains(area.topLeft()) && frame.contains(area.topRight())) {
                    parent = group;
                    origin = frame.topLeft();
                }
            }
        }
        QWidget* widget =
            MakeControl(control, dialogTemplate.translationContext, *parent, makeHosted);
        if (!widget) {
            continue;
        }
        QRect geometry = area.translated(-origin);
        if (control.kind == ControlKind::ComboBox) {
            geometry.setHeight(widget->sizeHint().height());
        }
        widget->setGeometry(geometry);
        if (control.kind == ControlKind::GroupBox) {
            groups.emplace_back(area, widget);
        }
        if (!(control.style & Visible)) {
            widget->setVisible(false);
        }
        if (control.style & TabStop) {
            if (previousTabStop) {
                QWidget::setTabOrder(previousTabStop, widget);
            }
            previousTabStop = widget;
        }
        made.push_back({control.id, control.style, widget});
    }

    DialogControls controls(std::move(made));
    for (const ListEntry& entry : dialogTemplate.listEntries) {
        controls.addString(entry.controlId, TextOf(entry.text));
    }
    return controls;
}
