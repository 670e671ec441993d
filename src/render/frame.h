// The frame's own GL work outside the scene: setting the renderer up,
// clearing and finishing a frame, a line of text over it, and reading the
// drawn frame back for screenshots and raw video.
#pragma once

// How the renderer is set up: the GL features the configuration allows and
// the detail and logging the command line asks for.
struct RendererSetup {
    bool use_fbo = true, use_shaders = true, ground_mipmaps = true;
    bool fugly = false;           // flat shading
    bool vertex_arrays = true;    // models and ground drawn from vertex arrays
    int model_texture_detail = 0; // texture size reduction of the models
    float lod_scale = 1, lod_bias = 0;
    float terrain_detail = 0.0025f; // the ground's height error per foot of distance
    int ground_texture_dim = 0, ground_texture_detail = 0;
    int debug = 0; // 1 and up: log what is loaded
};

// What the GL driver offers before the set-up turns anything off.
struct GlOffer {
    bool fbo, shaders;
};

// Sets the GL state, shaders, texture and model caches, fonts and the
// ground renderer up, and installs the GL renderer with a loading screen.
// Needs a current GL context.
GlOffer render_start(const RendererSetup &setup, void (*loading_screen)(const char *text));

// Clears the frame: black behind the title, the sky's colour behind a view
// (below the horizon the sky box has no face; anything the ground misses
// shows as the sky).
void clear_frame(bool title);

// Waits until GL has drawn everything asked of it.
void finish_frame();

// A line of white text centred on the screen, `line` lines below the middle.
void draw_screen_text(const char *text, int line);

// One raw frame on standard output for an external encoder; false when
// standard output no longer takes it (the encoder has gone).
bool write_video_frame(int width, int height);

// Saves the drawn frame (of the window's size) as the next
// "screenshotNNN.png" in the home folder. `number` is the next number to
// use (below 0: one past the largest already there).
void take_screenshot(int *number, int width, int height);
