// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// Fills a missing HOME from the password entry of the process's real user ID.
void TakeHomeFromPasswordDatabase() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it has no limit to give; 16384 bytes are used then.
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry also yields 0, with found left null.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        ::setenv("HOME", found->pw_dir, 1);
    }
}
