#pragma once

#include <functional>
#include <future>
#include <type_traits>

#include "MainWindowControls.h"

// The one way any thread reaches the main window.
//
// The application registers its main window at start-up, on the user-interface thread, and
// takes it back before the window goes:
//     SetMainWindow(&dialog);  ...  SetMainWindow(nullptr);
// Any thread then reaches it with
//     PostToMainWindow([](MainWindowControls& w) { w.setTitle("Saving..."); });  // no wait
//     int device = CallMainWindow([](MainWindowControls& w) { return w.selectedDeviceNumber(); });
// Both run the call on the user-interface thread, in the order the calls were made (posted
// and waited-for calls share one queue); made on that thread itself, a call runs at once,
// after any that were already queued. With no window registered, a posted call is dropped and
// CallMainWindow returns a value-initialised result, so a worker never hangs on a window that
// is gone.
//
// The user-interface thread must never block on a worker in any other way than
// ServeMainWindowCallsUntil: it keeps running the workers' calls while it waits, so the two
// threads never wait for each other. The worker that ends the wait calls WakeMainWindowWaiter
// after making `done` true.

// On the user-interface thread only.
void SetMainWindow(MainWindowControls* window);

// On the user-interface thread only: runs queued calls until done() holds. done() is checked
// after every call, at each WakeMainWindowWaiter and at least every 100 ms.
void ServeMainWindowCallsUntil(const std::function<bool()>& done);

// From any thread: a thread waiting in ServeMainWindowCallsUntil checks its condition now.
void WakeMainWindowWaiter();

namespace main_window_detail {
// Runs `call` on the user-interface thread with the registered window, or with nullptr when
// none is registered.
void Enqueue(std::function<void(MainWindowControls*)> call);
}  // namespace main_window_detail

inline void PostToMainWindow(std::function<void(MainWindowControls&)> call) {
    main_window_detail::Enqueue([call = std::move(call)](MainWindowControls* window) {
        if (window != nullptr) {
            call(*window);
        }
    });
}

template <class Call>
std::invoke_result_t<Call, MainWindowControls&> CallMainWindow(Call call) {
    using Result = std::invoke_result_t<Call, MainWindowControls&>;
    std::promise<Result> promise;
    std::future<Result> result = promise.get_future();
    main_window_detail::Enqueue([&call, &promise](MainWindowControls* window) {
        if constexpr (std::is_void_v<Result>) {
            if (window != nullptr) {
                call(*window);
            }
            promise.set_value();
        } else {
            promise.set_value(window != nullptr ? call(*window) : Result{});
        }
    });
    return result.get();
}
