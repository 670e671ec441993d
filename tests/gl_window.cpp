#include "gl_window.h"

#include "files/texture.h"
#include "render/gl_caps.h"
#include "render/gl_renderer.h"
#include "render/model.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

Window *open_gl_test_window(const char *title, int width, int height)
{
    if (!getenv("DISPLAY"))
        return nullptr;
    // The X server of a loaded test machine now and then turns a
    // connection away (SDL then falls through to its other video drivers):
    // a few tries, a moment apart, before the window counts as missing.
    Window *window = nullptr;
    for (int attempt = 0; attempt < 5 && !window; ++attempt) {
        if (attempt > 0) {
            fprintf(stderr, "open_gl_test_window: no window (%s), trying again\n", SDL_GetError());
            std::this_thread::sleep_for(std::chrono::milliseconds(200 * attempt));
        }
        window = gl_window_create(title, width, height, 0x100 | 32, 0, 16, 0, 0);
    }
    if (window) {
        forget_textures();
        forget_models();
        gl_caps_init();
        gl_renderer_install(nullptr);
    }
    return window;
}
