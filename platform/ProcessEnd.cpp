// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

#ifdef ZELMORA_LEAK_CHECKED_BUILD
#include <sanitizer/lsan_interface.h>
#endif

void EndProcess(int status) {
    std::fflush(nullptr);
#ifdef ZELMORA_LEAK_CHECKED_BUILD
    // The check exit would have made; it ends the process itself if it finds a leak.
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}
