// A window for the tests and benchmarks that draw: the game's pixel format
// and a fresh GL context with the game's renderer installed.
#pragma once

#include "platform/window.h"

// Opens a window with a GL context of its own: the textures and models
// cached for an earlier context (which died with it) are forgotten, the
// driver's capabilities read and the GL renderer installed with no loading
// screen. Null without a display or when no window can be opened.
Window *open_gl_test_window(const char *title, int width, int height);
