// The wheels: hub, spokes, rim, knobby tyre, brake disc and the rear
// sprocket, in the wheel body's frame (the axle along x through the origin).
#include "bike_shapes.h"

#include <cmath>

namespace
{

// Regions of "wheels.png" (v from the bottom row): the tread above, the
// rim and hub colours below.
const float TYRE[4] = {0, 0.5f, 1, 1};
const float RIM[4] = {0, 0, 0.5f, 0.5f};
const float HUB[4] = {0.5f, 0, 1, 0.5f};

// A ring about the axle at side offset x: `segments` sections of half-width
// hw (along the axle) and a radial half-height from `radial` (per section,
// so teeth and petals can be cut), at radius r.
void ring(Mesh *m, float x, float r, float hw, const std::vector<float> &radial, float e, int segments, int sides,
          const float *uv)
{
    std::vector<std::vector<float>> path;
    for (int k = -1; k <= segments; ++k) {
        float a = 2 * (float)M_PI * (float)k / (float)segments;
        path.push_back({x, r * std::cos(a), r * std::sin(a)});
    }
    std::vector<float> hh;
    for (int k = -1; k <= segments; ++k)
        hh.push_back(radial[(size_t)((k + segments) % segments) % radial.size()]);
    std::vector<Ring> rings = rings_along(path, {hw}, hh, e, X_AXIS);
    rings.erase(rings.begin());
    rings.pop_back();
    m->add_loft(rings, sides, uv[0], uv[1], uv[2], uv[3], true);
}

void spokes(Mesh *m, float rim_radius, int count)
{
    for (int k = 0; k < count; ++k) {
        float side = k % 2 ? 1.0f : -1.0f;
        float a = 2 * (float)M_PI * (float)k / (float)count;
        float b = a + (k % 4 < 2 ? 0.5f : -0.5f); // crossed lacing
        const float hub[3] = {side * 0.2f, 0.19f * std::cos(a), 0.19f * std::sin(a)};
        const float rim[3] = {side * 0.03f, (rim_radius - 0.04f) * std::cos(b), (rim_radius - 0.04f) * std::sin(b)};
        m->add_beam(hub, rim, 0.022f, HUB[0], HUB[1], HUB[2], HUB[3]);
    }
}

} // namespace

std::vector<Mesh> bike_wheel_model(bool front, Detail detail)
{
    if (detail == DETAIL_MID) { // the tyre, its rim's colour on its inner face, and the hub
        Mesh tyre;
        tyre.shininess = 5;
        float outer = front ? 1.1666f : 1.0833f, rim_radius = front ? 0.875f : 0.79f;
        ring(&tyre, 0, (outer + rim_radius - 0.05f) / 2, front ? 0.15f : 0.2f, {(outer - rim_radius + 0.05f) / 2}, 2.4f,
             16, 4, TYRE);
        tyre.add_loft(rings_along({{-0.3f, 0, 0}, {0.3f, 0, 0}}, {0.15f}, {0.15f}, 2, Y_AXIS), 6, HUB[0], HUB[1],
                      HUB[2], HUB[3]);
        return {tyre};
    }
    if (detail == DETAIL_FAR) { // the tyre's outline
        Mesh tyre;
        tyre.shininess = 5;
        tyre.add_cylinder_x(0, 0, 0, front ? 1.1666f : 1.0833f, front ? 0.3f : 0.4f, 8, TYRE[0], TYRE[1], TYRE[2],
                            TYRE[3]);
        return {tyre};
    }
    float outer = front ? 1.1666f : 1.0833f, rim_radius = front ? 0.875f : 0.79f;
    float width = front ? 0.3f : 0.4f, knob = detail == DETAIL_NEAR ? 0.07f : 0;
    int segments = detail == DETAIL_NEAR ? 32 : 16;
    int around = detail == DETAIL_NEAR ? 8 : 4;
    Mesh tyre, rim;
    tyre.shininess = 5;
    // The carcass, its section rounded, and the knobs standing on it.
    float carcass = outer - knob, mid = (rim_radius + carcass) / 2;
    ring(&tyre, 0, mid, width / 2, {(carcass - rim_radius) / 2}, 2.4f, segments, around, TYRE);
    if (detail == DETAIL_NEAR) {
        int rows = 32;
        for (int k = 0; k < rows; ++k) {
            float a = 2 * (float)M_PI * (float)k / (float)rows;
            float radial[3] = {0, std::cos(a), std::sin(a)}, tangent[3] = {0, -std::sin(a), std::cos(a)};
            // A centre knob on even rows, a pair on the shoulders on odd ones.
            std::vector<float> xs =
                k % 2 ? std::vector<float>{-width * 0.36f, width * 0.36f} : std::vector<float>{0.0f};
            for (float x : xs) {
                float r = carcass + knob / 2 - (x != 0 ? 0.03f : 0);
                const float c[3] = {x, r * radial[1], r * radial[2]};
                tyre.add_block(c, X_AXIS, radial, tangent, x != 0 ? 0.045f : 0.07f, knob / 2 + 0.01f, 0.045f, 0, 0.5f,
                               0.2f, 0.6f);
            }
        }
    }
    rim.shininess = 80;
    ring(&rim, 0, rim_radius, width * 0.35f, {0.035f}, 4, segments, 4, RIM);
    // The polished rim mirrors the surroundings.
    Mesh shine = reflective_layer(rim, 0.3f);
    // The hub: a spool with flanges for the spokes.
    rim.add_loft(
        rings_along({{-0.32f, 0, 0}, {-0.22f, 0, 0}, {-0.18f, 0, 0}, {0.18f, 0, 0}, {0.22f, 0, 0}, {0.32f, 0, 0}},
                    {0.1f, 0.21f, 0.12f, 0.12f, 0.21f, 0.1f}, {0.1f, 0.21f, 0.12f, 0.12f, 0.21f, 0.1f}, 2, Y_AXIS),
        detail == DETAIL_NEAR ? 12 : 6, HUB[0], HUB[1], HUB[2], HUB[3]);
    if (detail == DETAIL_NEAR)
        spokes(&rim, rim_radius, 32);
    if (detail != DETAIL_NEAR)
        return {tyre, rim};
    // The brake disc, its rim cut in petals, and on the rear the sprocket.
    float disc = front ? 0.44f : 0.36f, side = front ? -1.0f : 1.0f;
    std::vector<float> petals;
    int disc_segments = detail == DETAIL_NEAR ? 32 : 12;
    for (int k = 0; k < disc_segments; ++k)
        petals.push_back(0.06f + (detail == DETAIL_NEAR && k % 4 == 0 ? -0.015f : 0));
    ring(&rim, side * 0.3f, disc - 0.06f, 0.012f, petals, 8, disc_segments, 4, HUB);
    if (!front) {
        std::vector<float> teeth;
        int tooth_segments = detail == DETAIL_NEAR ? 48 : 12;
        for (int k = 0; k < tooth_segments; ++k)
            teeth.push_back(detail == DETAIL_NEAR && k % 2 ? 0.075f : 0.1f);
        ring(&rim, -0.3f, 0.42f, 0.015f, teeth, 8, tooth_segments, 4, RIM);
    }
    return {tyre, rim, shine};
}
