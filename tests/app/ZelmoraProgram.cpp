// SPDX-License-Identifier: GPL-3.0-or-later
// Linked with the program's own main(): the program as a user starts it, with the sanitizers'
// settings for the media stack that its player runs beside the capture layer, for the tests
// that run it in a process of its own.
#include "PlayerBesideCapture.h"
