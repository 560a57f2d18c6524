// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For a test program that runs the real player beside the capture layer (the window makes the
// player's backend while it records); included by one of its files only.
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
           "leak:PulseDefaultOutputWatch::onReady\n"
           "leak:PulseDefaultOutputWatch::ask\n"
           "leak:PulseCaptureSystem::sources\n"
           "leak:PulseCaptureSystem::isMonitor\n"
           "leak:PulseCaptureDevice::start\n"
           "leak:PulseCaptureDevice::corkStream\n"
           "leak:PulseCaptureDevice::drain\n"
           "leak:PulseCaptureDevice::setFragment\n"
           "leak:pa_context_get_sink_info_by_index\n"
           "leak:pa_context_get_source_info_by_index\n";
}
#endif

// The media stack under ThreadSanitizer: glib's and GObject's own locks, which the media
// libraries take, are seen only in part (a read lock of a lock TSan believes write-locked, a
// mutex locked twice), so Qt Multimedia and GStreamer's elements seem to race with their own
// threads, and GStreamer's threads hold more locks at once than the deadlock detector can
// follow (it stops the program); the threads glib starts for GStreamer free their thread-local
// memory with what TSan takes for a race. In these programs deadlocks are not looked for, nor
// races with a frame inside the media stack or that freeing; our own races still are, and the
// recorder's and the capture layer's own tests look for deadlocks.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
    return "detect_deadlocks=0";
}

extern "C" const char* __tsan_default_suppressions() {
    return "mutex:libglib-2.0\n"
           "mutex:libgobject-2.0\n"
           "race:libgst\n"
           "race:libQt6Multimedia\n"
           "race:_dl_deallocate_tls\n";
}
#endif
