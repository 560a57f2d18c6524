// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For a test program that runs the real player beside the capture layer; included by one of
// its files only.
//
// libpulse hands out its operations from a free list of its own: one that the capture layer
// made and let go may be taken again by a connection of Qt Multimedia's or GStreamer's, which
// they leave open at exit. LeakSanitizer then reports the
// operation with the stack of its first allocation, ours. So the capture layer's calls that ask
// libpulse for an operation, each of which lets go of it at once or once it is answered, are
// suppressed here, and the calls those connections make; in these programs only: elsewhere the
// capture layer's own leaks stay checked.
#if defined(__SANITIZE_ADDRESS__)
// libpulse has no frame pointers: only the slow unwinder sees past it to the library that made
// an allocation, which the leak suppressions for the sound stack need.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions() {
    return "leak:PulseSourceWatch::onReady\n"
           "leak:PulseSourceWatch::onServerEvent\n"
           "leak:PulseCaptureSystem::listSources\n"
           "leak:PulseCaptureDevice::start\n"
           "leak:PulseCaptureDevice::corkStream\n"
           "leak:PulseCaptureDevice::drain\n"
           "leak:pa_context_get_sink_info_by_index\n"
           "leak:pa_context_get_source_info_by_index\n";
}
#endif
