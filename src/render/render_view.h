// A view of the 3-D scene in the window, and the offscreen picture the scene
// is drawn into when the view is drawn at less than its own size: the scene
// shades fewer pixels and is then brought up to the view, while the HUD and
// text over it are drawn at the window's own size.
#pragma once

// One view of the race: whom it follows and where in the window it goes.
struct RenderView {
    int slot = -1;             // the rider the view follows (-1: none)
    int x = 0, y = 0;          // its bottom-left corner in the window, in pixels
    int width = 0, height = 0; // its size in pixels
    int window_width = 0, window_height = 0;
    float fov = 90;      // the configured field of view, degrees
    float scale = 1;     // the share of the width and height the scene is drawn at (0.5 to 1)
    int screen_view = 0; // which of a split screen's views (0 to 3)
    // The window was cleared under the view. A scaled scene's picture
    // covers the whole view, so a frame of one such view need not clear the
    // window first; should the scene be drawn at full size after all, it
    // clears its view itself.
    bool window_cleared = true;
};

// The view filling a window of the given size.
RenderView whole_window_view(int width, int height, float fov, int slot, float scale);

// The offscreen picture of a scaled scene: a colour texture and a depth
// buffer as large as the largest view drawn so far.
struct SceneTarget {
    unsigned framebuffer = 0, colour = 0, depth = 0;
    int width = 0, height = 0; // their size
    bool failed = false;       // the driver refused them: scenes are drawn at full size
};

// The size of a view's scene at its scale, at least one pixel each way.
void scaled_size(const RenderView &view, float scale, int *width, int *height);

// Begins a view's scene: sets its viewport and projection, into the target
// at the view's scale (cleared to the sky's colour), or straight into the
// window at full size (scale 1, or no frame buffer objects; the view is
// cleared unless the window was). Returns the scale the scene is drawn at.
float scene_begin(SceneTarget *target, const RenderView &view);

// Ends a view's scene: a scaled scene is brought up to the view's pixels,
// filtered; then the view's own viewport and projection are set for what
// is drawn over it.
void scene_end(SceneTarget *target, const RenderView &view, float scale);

// Frees the target's GL objects (the context must be current).
void scene_target_free(SceneTarget *target);
