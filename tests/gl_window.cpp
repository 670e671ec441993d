#include "gl_window.h"

#include "files/texture.h"
#include "render/gl_caps.h"
#include "render/gl_renderer.h"
#include "render/model.h"

#include <cstdlib>

Window *open_gl_test_window(const char *title, int width, int height)
{
    if (!getenv("DISPLAY"))
        return nullptr;
    Window *window = gl_window_create(title, width, height, 0x100 | 32, 0, 16, 0, 0);
    if (window) {
        forget_textures();
        forget_models();
        gl_caps_init();
        gl_renderer_install(nullptr);
    }
    return window;
}
