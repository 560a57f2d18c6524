# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package of everything `cmake --install` puts in place: `cpack` in the build folder
# (or `cmake --build BUILD --target package`) writes zelmora_VERSION_ARCH.deb.
# The maintainer (ZELMORA_MAINTAINER) is set in res/, whose changelog names it too.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelmora)
set(CPACK_PACKAGE_VENDOR "Halvek")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# In lines of at most 80 characters, as Debian's tools show it.
set(CPACK_PACKAGE_DESCRIPTION
    "Zelmora records sound from a microphone, a line input or the monitor of what\n\
the computer plays, through PulseAudio or PipeWire, and encodes it to MP3 with\n\
LAME while it records. The finished recording plays in the window, and ffmpeg\n\
converts it to other formats.")
set(CPACK_PACKAGE_CONTACT "${ZELMORA_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZELMORA_HOME_PAGE_URL}")
# The libraries the program links (Qt, libpulse, libsamplerate) are found by dpkg-shlibdeps and
# named there alone; these are the ones it loads by name: LAME, Qt's display plugins (Wayland's
# too, so that the window runs natively in a Wayland session such as Debian's GNOME) and the
# GStreamer elements the player decodes MP3 with. Recording needs nothing of ffmpeg: it only
# converts, and the message about a missing converter says what to install.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libmp3lame0, qt6-qpa-plugins, qt6-wayland, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, gstreamer1.0-libav, qt6-translations-l10n, xdg-utils")

include(CPack)
