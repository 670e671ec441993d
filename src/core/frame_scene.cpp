/*
 * Chooses one picture for the frame and, in a separate step, passes the frame's working time on to
 * adjust the render scale. The title view takes precedence over the editor, and the editor over a
 * split screen or single view.
 */
#include "core/frame_scene.h"

#include "core/settings.h"
#include "core/split_views.h"
#include "core/view_draw.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "race/race.h"
#include "render/frame.h"
#include "render/loading_screen.h"
#include "render/projection.h"
#include "render/render_state.h"
#include "render/rider_looks.h"
#include "ui/config.h"

#include <algorithm>

void draw_frame_scene(LoopState *s, const LoopParts &p, int width, int height, bool editing)
{
    const Config &config = *p.config;
    set_projection(width, height, (float)config.fov.value);
    // The title and free views stay whole even with several players in the split.
    bool split = s->split.count > 1 && (s->view == RIDER_VIEW || s->view == CHASE_VIEW);
    // One view drawn at a scale is covered by its scene's picture: the
    // window needs no clearing under it.
    float scale = frame_render_scale(*p.render, config);
    bool covered = !split && !editing && s->view != TITLE_VIEW && scale < 1;
    if (!covered)
        clear_frame(s->view == TITLE_VIEW);
    if (s->view == TITLE_VIEW) {
        // Under the menus the picture keeps clear of their rows.
        float picture[4] = {0, 0, 0, 0};
        if (s->menus.page != PAGE_CLOSED)
            menu_title_picture(s->menus, picture);
        draw_loading_screen("", s->menus.page != PAGE_CLOSED ? picture : nullptr);
    } else if (editing) {
        looks_update(*p.sim); // the statues as edited
        editor_draw(&s->editor, width, height);
    } else if (split) {
        draw_split_views(s, p, width, height);
    } else {
        RenderView view = whole_window_view(width, height, (float)config.fov.value, p.sim->race.watched_slot, scale);
        view.window_cleared = !covered;
        // When the clear was skipped but draw_view reports failure, the window is cleared here
        // after all, so no old contents show.
        if (!draw_view(p.render, *p.sim, s->view, view, s->cameras, config, *p.settings) && covered)
            clear_frame(false);
    }
}

void follow_frame_scale(LoopState *s, const LoopParts &p, double began)
{
    if (!p.render || !p.window)
        return;
    int refresh = window_refresh_rate(p.window);
    int cap = config_frame_cap(*p.config, refresh);
    // A cap of 0 or less means none. At a 144 Hz refresh, a cap of 60 gives 60 and a cap of 240
    // gives 144.
    int hz = cap > 0 ? std::min(cap, refresh) : refresh;
    double now = clock_seconds();
    // A frame begun 16 ms ago that slept for 10 counts as 6 ms of work.
    follow_frame_time(p.render, *p.config, hz, now - began - s->slept, now);
}
