// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadOnlyLineEditAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QLineEdit>

namespace {

// Presents a read-only line edit to assistive tools as text to read, walk and select. A factory
// registered with Qt makes one interface object for each box that qualifies and returns nullptr
// for other objects, which leaves them to Qt's other factories. The object keeps no copy of text,
// caret or selection: its methods ask the line edit at each call.
class ReadOnlyLineEditInterface final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadOnlyLineEditInterface(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            // The cast matters: with two base classes the text part has its own address, and a
            // void pointer cannot be adjusted later.
            return static_cast<QAccessibleTextInterface*>(this);
        }
        // No EditableTextInterface: through it the text could be replaced.
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return edit()->text();
        }
        return QAccessibleWidget::text(kind);
    }

    // The text interface, on the box's own text, caret and selection.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // The box holds at most one selection, so 0 is the only index; others read as an empty
        // range.
        if (index == 0 && edit()->hasSelectedText()) {
            *start = edit()->selectionStart();
            *end = edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    // Replaces the current selection, since the box cannot hold a second.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) {
            edit()->deselect();
        }
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) {
            // The box takes a start and a length: 2 to 5 becomes 2 and 3.
            edit()->setSelection(start, end - start);
        }
    }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        // For 4 to 3 the length would be -1, which mid() takes as everything up to the end.
        if (start > end) {
            return {};
        }
        return edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(edit()->text().size()); }
    QRect characterRect(int offset) const override {
        const QString text = edit()->text();
        if (offset < 0 || offset >= text.size()) {
            return {};
        }
        // Measured from the caret, whose place (the box's scrolling included) the box tells;
        // to a pixel or so, on one run of text in one direction.
        const QFontMetricsF metrics(edit()->font());
        const QRect caret = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // With the caret at offset 5 and x 40, and advances of 35 for five characters and 14 for
        // two, offset 2 lies at 40 + 14 - 35 = 19.
        const qreal x = caret.center().x() + metrics.horizontalAdvance(text.left(offset)) -
                        metrics.horizontalAdvance(text.left(edit()->cursorPosition()));
        const QRectF character(x, caret.top(), metrics.horizontalAdvance(text.mid(offset, 1)),
                               metrics.height());
        // Accessibility works in screen coordinates.
        return character.toAlignedRect().translated(edit()->mapToGlobal(QPoint(0, 0)));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int end) override {
        // The end is scrolled into view first, so that the start wins when both do not fit. The
        // caret stays at start.
        edit()->setCursorPosition(end);
        edit()->setCursorPosition(start);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;  // plain text: no attributes
        return {};
    }

private:
    QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* MakeReadOnlyLineEditInterface(const QString& key, QObject* object) {
    // Qt asks with the object's class name, then those of its base classes, so subclasses of
    // QLineEdit get here too.
    if (key != QLatin1String("QLineEdit")) {
        return nullptr;
    }
    auto* edit = qobject_cast<QLineEdit*>(object);
    // A box showing masked text keeps Qt's own, which hides it.
    if (edit == nullptr || !edit->isReadOnly() || edit->echoMode() != QLineEdit::Normal) {
        return nullptr;
    }
    return new ReadOnlyLineEditInterface(edit);
}

}  // namespace

void InstallReadOnlyLineEditAccessible() {
    static const bool installed = [] {
        // Qt tries the factory installed last first.
        QAccessible::installFactory(&MakeReadOnlyLineEditInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
