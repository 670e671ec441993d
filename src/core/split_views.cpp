// A split screen's views and listeners.
#include "core/split_views.h"
#include "platform/language.h"

#include "core/settings.h"
#include "core/split_screen.h"
#include "core/view_draw.h"
#include "render/frame.h"
#include "render/hud.h"
#include "render/projection.h"
#include "render/render_state.h"
#include "render/view_camera.h"
#include "ui/config.h"
#include "ui/menu.h"

#include <algorithm>
#include <string>

// View 0 is player 1, drawn with the loop state's own view mode and cameras; view n takes both
// from split.others[n - 1], while split.slots is indexed by n itself.
void draw_split_views(LoopState *s, const LoopParts &p, int width, int height)
{
    const Sim &sim = *p.sim;
    const SplitScreen &split = s->split;
    const Config &config = *p.config;
    float scale = frame_render_scale(*p.render, config);
    for (int n = 0; n < split.count; ++n) {
        int area[4];
        split_viewport(n, split.count, split.stacked, width, height, area);
        RenderView view = whole_window_view(width, height, (float)config.fov.value, split.slots[n], scale);
        view.x = area[0], view.y = area[1], view.width = area[2], view.height = area[3];
        view.screen_view = n;
        // Set before draw_view because that returns early when the mode has nothing to show, and
        // the HUD and the join text below must still land in this player's area.
        set_view_projection(area[0], area[1], area[2], area[3], width, height, view.fov);
        const SplitPlayer *other = n > 0 ? &split.others[n - 1] : nullptr;
        ViewMode mode = other ? other->view : s->view;
        draw_view(p.render, sim, mode, view, other ? other->cameras : s->cameras, config, *p.settings);
        if (p.settings->show_hud)
            hud_draw_rider(sim, split.slots[n], hud_parts(config));
        if (other && other->device == SPLIT_WAITING) {
            // The friend's own name from Other Players, else "Player N".
            const std::string &name = config.friends[std::min(n - 1, (int)FRIENDS - 1)].name.text;
            // n counts from 0, so the second view reads "Player 2".
            std::string player = name.empty() ? menu_label(N_("Player %d"), n + 1) : name;
            draw_screen_text(player.c_str(), -1);
            draw_screen_text(_("Press a button to join"), 0);
        }
    }
    // The loop leaves the last player's area set; later drawing gets the whole window back.
    set_projection(width, height, (float)config.fov.value);
}

// Player 1's camera goes in first. A player whose view yields no camera is skipped, so a later
// listener moves down and its index is not a player number.
SplitListeners split_listeners(LoopState *s, const LoopParts &p, const SceneCamera *own)
{
    SplitListeners ears;
    if (!own)
        return ears;
    auto add = [&ears](const SceneCamera &eye) {
        const float *o = eye.orientation;
        const float right[3] = {o[0], o[3], o[6]};
        std::copy(eye.position, eye.position + 3, ears.positions[ears.count]);
        std::copy(right, right + 3, ears.rights[ears.count]);
        ++ears.count;
    };
    add(*own);
    const SplitScreen &split = s->split;
    // With player 1 in another view, such as the free camera, only that camera listens.
    if (split.count < 2 || (s->view != RIDER_VIEW && s->view != CHASE_VIEW))
        return ears;
    // Each other player's camera, as their view places it.
    const Sim &sim = *p.sim;
    CameraSettings settings = camera_settings(*p.config, *p.settings);
    for (int n = 1; n < split.count; ++n) {
        const SplitPlayer &other = split.others[n - 1];
        SceneCamera eye;
        if (view_scene_camera(sim, other.view, split.slots[n], other.cameras, settings, &eye))
            add(eye);
    }
    // Two players side by side each hear their view in their own half of
    // the stereo field.
    static const float halves[MAX_LOCAL_PLAYERS] = {-0.5f, 0.5f};
    // Both players must have yielded a listener, or the halves would not match them. The array is
    // static, so the pointer outlives this call.
    if (ears.count == 2 && split.count == 2 && !split.stacked)
        ears.sides = halves;
    return ears;
}
