// The game window with its OpenGL context, display modes and frame bracket.
#pragma once

struct Window;

// One display mode; the list ends with an all-zero entry.
struct DisplayMode {
    int width, height, bits;
};

// What frame_begin hands the drawing code: 0, client width, client height.
// A frame's size in the display's pixels, and in the units a window size
// is configured in (96 dots an inch: on a display of pixel density 2 a
// window configured 640x480 is 1280x960 pixels).
struct FrameInfo {
    int zero, width, height;
    int logical_width, logical_height;
};

enum {
    WINDOW_NEVER_FULLSCREEN = 0x100, // creation flag: stays a window
    WINDOW_FULLSCREEN = 0x200,       // creation or mode flag: full-screen
    WINDOW_BORDERLESS = 0x400,       // with WINDOW_FULLSCREEN: the desktop's own mode, no mode switch
};

// Opens the window and its GL context; flags' low byte is the colour depth.
// Width and height 0 ask for the desktop size. Null on failure.
Window *gl_window_create(const char *title, int width, int height, int flags, int alpha_bits, int depth_bits,
                         int stencil_bits, int accumulation_bits);

// Closes the input devices, deletes the GL context and destroys the window.
void gl_window_destroy(Window *window);

// Starts a frame: null when nothing should be drawn (no context, minimised,
// hidden or changing mode); otherwise holds the size mutex until frame_end.
const FrameInfo *frame_begin(Window *window);

// Swaps buffers and ends the frame; returns 1 when the swap was done.
int frame_end(Window *window);

// Switches to full-screen (flag 0x200) at the closest mode (or borderless
// over the whole display with 0x400 too), or to a window of the given client
// size; on the display window_use_display chose.
int window_set_mode(Window *window, int width, int height, int flags);

// The displays: how many, and each one's name.
int window_display_count();
const char *window_display_name(int index);

// The display the window opens on, goes full-screen on and is centred on
// from now (an index past the last display: the first). Before the window
// exists, where it is created.
void window_use_display(Window *window, int index);

// The display modes: the desktop mode first. Built on first use.
const DisplayMode *display_modes();

// The full-screen mode chosen for a wanted size: the listed mode at least that
// large with the least excess, else the desktop mode.
DisplayMode choose_fullscreen_mode(const DisplayMode *modes, int width, int height);

// Turns pending window-system events into input events.
void pump_messages(Window *window);

// How buffer swaps wait for the display: 1 at every refresh, 0 never, -1
// adaptive (a late frame swaps at once); adaptive falls back to 1 where the
// driver lacks it. Returns what was set (0 when nothing could be).
int window_set_vsync(Window *window, int mode);

// The refresh rate of the display the window is on, in Hz (60 when the
// system does not say).
int window_refresh_rate(Window *window);

// Address of a GL entry point of the current context, or null.
void *gl_proc_address(const char *name);
