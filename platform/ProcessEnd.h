// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A build that checks for leaks when the process ends (AddressSanitizer, LeakSanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define ZELMORA_LEAK_CHECKED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define ZELMORA_LEAK_CHECKED_BUILD 1
#endif
#endif

// Ends the process with `status`, for a program whose own objects, the application object
// among them, are all gone: its output is flushed and, in a leak-checked build, leaks are looked
// for as at any end, but the libraries' exit-time destructors do not run.
// Qt Multimedia 6.4 keeps its sound-server connection in a global and, in that global's
// destructor, disconnects it without taking the lock of the libpulse loop it runs on, while the
// loop's thread still runs: when the server has just told it something (a player's stream
// ending, a source going idle), the two threads free and walk the same lists at once and
// libpulse aborts or crashes at exit. There is no way to make that destructor take the lock, so
// a program that has played sound ends here rather than through exit.
[[noreturn]] void EndProcess(int status);
