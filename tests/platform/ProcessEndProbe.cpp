// SPDX-License-Identifier: GPL-3.0-or-later
// Writes "written" to its standard output, unflushed, and ends through EndProcess with the
// status it is given; with "leak" first, it drops memory that nothing points to any more, and
// what the leak check says comes on its standard output too. An object of its own says
// "destroyed" from its exit-time destructor, which must not run.
//   process_end_probe plain|leak STATUS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#include "ProcessEnd.h"

namespace {

struct SaysItIsDestroyed {
    ~SaysItIsDestroyed() { std::fputs(" destroyed", stdout); }
} g_object;

// Blocks that only a vector knew of, and the vector is gone.
[[gnu::noinline]] void Leak() {
    std::vector<char*> blocks;
    for (int i = 0; i < 64; ++i) {
        blocks.push_back(new char[4096]);
        // Kept, though nothing reads it: an optimiser may drop an allocation that is never used.
        asm volatile("" : : "r"(blocks.back()) : "memory");
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s plain|leak STATUS\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "leak") == 0) {
        dup2(STDOUT_FILENO, STDERR_FILENO);
        Leak();
    }
    std::fputs("written", stdout);
    EndProcess(std::atoi(argv[2]));
}
