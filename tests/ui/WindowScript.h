// SPDX-License-Identifier: GPL-3.0-or-later
// Driving a window from its own modal event loop, as the program runs it.
#pragma once

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

// Steps that drive the window from its own event loop, each once its condition holds and the
// one before it has run: driven by what the window shows, never by the clock. Each step runs
// from the event loop rather than inside the poll, so that a step that opens a modal box (the
// close question) leaves the poll running under it for the steps that answer the box.
class Script {
public:
    Script& when(std::function<bool()> ready, std::function<void()> act) {
        m_steps.push_back({std::move(ready), std::move(act)});
        return *this;
    }
    void start() {
        m_poll.callOnTimeout([this] {
            if (m_next < m_steps.size() && !m_acting && m_steps[m_next].ready()) {
                m_acting = true;
                QMetaObject::invokeMethod(
                    &m_poll,
                    [this] {
                        const std::function<void()> act = m_steps[m_next++].act;
                        m_acting = false;
                        act();
                    },
                    Qt::QueuedConnection);
            }
        });
        m_poll.start(10);
    }
    // How many steps have run (or are running).
    size_t done() const { return m_next; }

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_acting = false;  // a step is on its way
    QTimer m_poll;
};

// Whether the window runs application-modal, as exec() runs a window that was not shown first.
inline bool RunsModally(const QWidget& window) {
    return QGuiApplication::modalWindow() != nullptr &&
           QGuiApplication::modalWindow() == window.windowHandle();
}

// The message box open over the window, if one is.
inline QMessageBox* OpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

// Answers every message box with its OK button as soon as it is open, while it lives, and keeps
// the boxes' texts: the same whether the box or the next look comes first.
class BoxAnswers {
public:
    BoxAnswers() {
        m_poll.callOnTimeout([this] {
            if (QMessageBox* box = OpenBox()) {
                m_told << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_poll.start(10);
    }
    // What the boxes answered so far said, in order.
    const QStringList& told() const { return m_told; }

private:
    QTimer m_poll;
    QStringList m_told;
};
