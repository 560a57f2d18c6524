// SPDX-License-Identifier: GPL-3.0-or-later
#include "PostBox.h"

#include <QMetaObject>
#include <QPointer>
#include <utility>

void PostBox::post(std::function<void()> call) {
    // The invocation under the lock too: a box on another thread may be ended by the call
    // handed over as soon as its thread can take it, so nothing here touches the box after the
    // lock is let go.
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void PostBox::drain() {
    const QPointer<PostBox> alive(this);  // a call may end what owns the box
    while (alive) {
        std::function<void()> call;
        {
            std::lock_guard lock(m_mutex);
            if (m_calls.empty()) {
                return;
            }
            call = std::move(m_calls.front());
            m_calls.pop_front();
        }
        call();
    }
}

#include "moc_PostBox.cpp"
