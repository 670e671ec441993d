// The rider: skinned body and first-person body models on the shared bone
// layout (smooth limbs whose joints share two bones, so bends do not
// crease), the helmet with its peak, chin bar and goggles, the rider
// plate, and their textures with normal and specular maps: the plain gear,
// the three spare sets and a team set in every bike family's colours.
#include "art.h"

#include "mesh.h"
#include "noise.h"
#include "output.h"
#include "picture.h"
#include "render/rider_bones.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{

const RiderRestPose &pose = rider_rest_pose;

// Texture regions of "rider_body.png" as texture coordinates (v from the
// picture's bottom row): jersey, sleeves, trousers, boots, knee braces,
// gloves.
const float JERSEY[4] = {0, 0.5f, 0.5f, 1};
const float SLEEVE[4] = {0.5f, 0.5f, 1, 1};
const float TROUSERS[4] = {0, 0, 0.5f, 0.5f};
const float BOOTS[4] = {0.5f, 0.25f, 0.75f, 0.5f};
const float BRACE[4] = {0.5f, 0, 0.75f, 0.25f};
const float GLOVES[4] = {0.75f, 0, 1, 0.5f};

using Point = std::vector<float>;

Point lerp(const float *a, const float *b, float t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// One stretch of a limb: where it runs, its radius, and its two bones with
// the second's share.
struct LimbRing {
    Point at;
    float radius;
    int bone, bone2;
    float weight2;
};

void loft(Mesh *m, const std::vector<LimbRing> &rings, int sides, const float *uv, float flatten = 1, bool caps = true)
{
    std::vector<std::vector<float>> path;
    std::vector<float> hw, hh;
    for (const LimbRing &r : rings) {
        path.push_back(r.at);
        hw.push_back(r.radius);
        hh.push_back(r.radius * flatten);
    }
    std::vector<Ring> made = rings_along(path, hw, hh, 2, X_AXIS);
    for (size_t k = 0; k < made.size(); ++k) {
        made[k].bone = rings[k].bone;
        made[k].bone2 = rings[k].bone2;
        made[k].weight2 = rings[k].weight2;
    }
    m->add_loft(made, sides, uv[0], uv[1], uv[2], uv[3], false, caps);
}

// A limb from a root joint through a middle joint to its end: the parent
// bone shares the root, the two limb bones share the middle joint.
void limb(Mesh *m, const float *root, const float *middle, const float *end, int parent, int upper, int lower,
          float r_root, float r_middle, float r_end, int sides, const float *uv_upper, const float *uv_lower)
{
    std::vector<LimbRing> top = {
        {lerp(root, middle, -0.08f), r_root * 0.9f, upper, parent, 0.5f},
        {lerp(root, middle, 0.2f), r_root, upper, parent, 0.15f},
        {lerp(root, middle, 0.6f), (r_root + r_middle) / 2, upper, -1, 0},
        {lerp(root, middle, 0.88f), r_middle, upper, lower, 0.2f},
        {lerp(root, middle, 1.0f), r_middle, upper, lower, 0.5f},
    };
    std::vector<LimbRing> bottom = {
        {lerp(root, middle, 1.0f), r_middle, upper, lower, 0.5f},
        {lerp(middle, end, 0.12f), r_middle, lower, upper, 0.2f},
        {lerp(middle, end, 0.5f), (r_middle + r_end) / 2 * 1.05f, lower, -1, 0},
        {lerp(middle, end, 1.0f), r_end, lower, -1, 0},
    };
    loft(m, top, sides, uv_upper);
    loft(m, bottom, sides, uv_lower);
}

void torso(Mesh *m, int sides)
{
    std::vector<std::vector<float>> path = {
        {0, -0.78f, 0.78f}, {0, -0.45f, 0.5f}, {0, 0.05f, 0.02f}, {0, 0.5f, -0.55f}, {0, 0.7f, -0.8f}};
    std::vector<Ring> rings =
        rings_along(path, {0.38f, 0.36f, 0.46f, 0.48f, 0.17f}, {0.3f, 0.27f, 0.36f, 0.3f, 0.15f}, 2.4f, X_AXIS);
    for (Ring &r : rings)
        r.bone = BONE_TORSO;
    m->add_loft(rings, sides, JERSEY[0], JERSEY[1], JERSEY[2], JERSEY[3]);
}

// A glove closed round the grip: a rounded fist ahead of the wrist.
void glove(Mesh *m, const float *elbow, const float *wrist, int bone, int sides)
{
    float d[3] = {wrist[0] - elbow[0], wrist[1] - elbow[1], wrist[2] - elbow[2]};
    float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    std::vector<LimbRing> rings;
    const float steps[4][2] = {{-0.05f, 0.1f}, {0.08f, 0.12f}, {0.2f, 0.12f}, {0.3f, 0.05f}};
    for (const auto &s : steps)
        rings.push_back({{wrist[0] + d[0] / len * s[0], wrist[1] + d[1] / len * s[0], wrist[2] + d[2] / len * s[0]},
                         s[1],
                         bone,
                         -1,
                         0});
    loft(m, rings, sides, GLOVES);
}

// A boot: the shaft up the shin, the foot forward along the peg.
void boot(Mesh *m, const float *knee, const float *ankle, int bone, int sides)
{
    std::vector<LimbRing> shaft = {{lerp(knee, ankle, 0.35f), 0.2f, bone, -1, 0},
                                   {lerp(knee, ankle, 0.7f), 0.21f, bone, -1, 0},
                                   {lerp(knee, ankle, 1.0f), 0.19f, bone, -1, 0}};
    loft(m, shaft, sides, BOOTS);
    std::vector<LimbRing> foot = {
        {{ankle[0], ankle[1] - 0.05f, ankle[2] + 0.22f}, 0.1f, bone, -1, 0},
        {{ankle[0], ankle[1] - 0.08f, ankle[2] + 0.1f}, 0.16f, bone, -1, 0},
        {{ankle[0], ankle[1] - 0.12f, ankle[2] - 0.25f}, 0.15f, bone, -1, 0},
        {{ankle[0], ankle[1] - 0.12f, ankle[2] - 0.5f}, 0.08f, bone, -1, 0},
    };
    loft(m, foot, sides, BOOTS, 0.8f);
}

// A knee brace over the trousers round the knee.
void brace(Mesh *m, const float *hip, const float *knee, const float *ankle, int thigh, int shin, int sides)
{
    std::vector<LimbRing> rings = {
        {lerp(hip, knee, 0.7f), 0.24f, thigh, -1, 0},
        {lerp(hip, knee, 1.0f), 0.25f, thigh, shin, 0.5f},
        {lerp(knee, ankle, 0.3f), 0.22f, shin, -1, 0},
    };
    loft(m, rings, sides, BRACE);
}

// A limb seen from afar: two straight pieces meeting at the joint.
void far_limb(Mesh *m, const float *root, const float *middle, const float *end, int upper, int lower, float r,
              int sides, const float *uv_upper, const float *uv_lower)
{
    loft(m, {{lerp(root, middle, 0), r, upper, -1, 0}, {lerp(root, middle, 1), r * 0.8f, upper, lower, 0.5f}}, sides,
         uv_upper, 1, false);
    loft(m, {{lerp(middle, end, 0), r * 0.8f, lower, upper, 0.5f}, {lerp(middle, end, 1.1f), r * 0.7f, lower, -1, 0}},
         sides, uv_lower, 1, false);
}

// Arms and legs; the torso too unless the model is seen from inside it.
// Near: smooth limbs with braces, gloves and boots; middle and far: a
// few straight pieces in the gear's colours.
Mesh body_mesh(bool first_person, int level)
{
    Mesh m;
    m.shininess = 8;
    int sides = level == 0 ? 12 : 5;
    if (!first_person)
        torso(&m, level == 0 ? 16 : level == 1 ? 6 : 4);
    for (int side = 0; side < 2; ++side) {
        int upper_arm = side ? BONE_RIGHT_UPPER_ARM : BONE_LEFT_UPPER_ARM;
        int forearm = side ? BONE_RIGHT_FOREARM : BONE_LEFT_FOREARM;
        int thigh = side ? BONE_RIGHT_THIGH : BONE_LEFT_THIGH;
        int shin = side ? BONE_RIGHT_SHIN : BONE_LEFT_SHIN;
        if (level > 0) {
            far_limb(&m, pose.shoulder[side], pose.elbow[side], pose.wrist[side], upper_arm, forearm, 0.18f,
                     level == 1 ? 6 : 4, SLEEVE, SLEEVE);
            far_limb(&m, pose.hip[side], pose.knee[side], pose.ankle[side], thigh, shin, 0.27f, level == 1 ? 6 : 4,
                     TROUSERS, BOOTS);
            continue;
        }
        limb(&m, pose.shoulder[side], pose.elbow[side], pose.wrist[side], BONE_TORSO, upper_arm, forearm, 0.2f, 0.16f,
             0.12f, sides, SLEEVE, SLEEVE);
        glove(&m, pose.elbow[side], pose.wrist[side], forearm, level == 0 ? 8 : 4);
        limb(&m, pose.hip[side], pose.knee[side], pose.ankle[side], BONE_TORSO, thigh, shin, 0.31f, 0.21f, 0.16f, sides,
             TROUSERS, TROUSERS);
        if (level == 0)
            brace(&m, pose.hip[side], pose.knee[side], pose.ankle[side], thigh, shin, sides);
        boot(&m, pose.knee[side], pose.ankle[side], shin, level == 0 ? 10 : 5);
    }
    return m;
}

std::vector<Mesh> helmet_model(int level)
{
    Mesh shell, visor;
    shell.shininess = 70;
    bool far = level > 0;
    int sides = level == 0 ? 18 : level == 1 ? 7 : 5;
    // The shell, egg-shaped from the back of the head to the brow.
    std::vector<std::vector<float>> path = {{0, 0.3f, 0.52f},  {0, 0.3f, 0.4f},    {0, 0.3f, 0.15f},
                                            {0, 0.3f, -0.12f}, {0, 0.28f, -0.34f}, {0, 0.26f, -0.46f}};
    shell.add_loft(rings_along(path, {0.12f, 0.36f, 0.45f, 0.45f, 0.38f, 0.2f}, {0.16f, 0.42f, 0.5f, 0.5f, 0.44f, 0.3f},
                               2.2f, X_AXIS),
                   sides, 0, 0.25f, 1, 1);
    visor.shininess = 90;
    const float lens[3] = {0, 0.3f, -0.47f}, ax[3] = {1, 0, 0}, ay[3] = {0, 1, 0}, az[3] = {0, 0, 1};
    if (level == 2) { // the shell and the goggles' glint
        visor.add_block(lens, ax, ay, az, 0.3f, 0.1f, 0.06f, 0, 0, 1, 0.25f);
        return {shell, visor};
    }
    // The chin bar, a beak reaching forward below the eye opening.
    std::vector<std::vector<float>> chin = {{-0.36f, -0.02f, -0.18f},
                                            {-0.24f, -0.1f, -0.46f},
                                            {0, -0.14f, -0.66f},
                                            {0.24f, -0.1f, -0.46f},
                                            {0.36f, -0.02f, -0.18f}};
    shell.add_loft(rings_along(chin, {0.12f, 0.12f, 0.1f, 0.12f, 0.12f}, {0.16f}, 2.5f, Y_AXIS), far ? 4 : 8, 0, 0.25f,
                   1, 1);
    // The peak, tilted up over the goggles.
    const std::vector<std::vector<float>> outline = {
        {-0.36f, 0.05f}, {0.36f, 0.05f}, {0.3f, -0.45f}, {0, -0.55f}, {-0.3f, -0.45f}};
    const float at[3] = {0, 0.72f, -0.2f}, across[3] = {1, 0, 0}, along[3] = {0, 0.26f, 0.97f};
    shell.add_slab(outline, at, across, along, 0.03f, 0, 0.25f, 1, 1);
    // Goggles in the eye opening and their strap round the shell.
    visor.add_block(lens, ax, ay, az, 0.3f, 0.1f, 0.06f, 0, 0, 1, 0.25f);
    if (!far) {
        std::vector<std::vector<float>> strap;
        for (int k = -1; k <= 24; ++k) {
            float a = 2 * (float)M_PI * (float)k / 24;
            strap.push_back({0.47f * std::sin(a), 0.3f, -0.02f - 0.5f * std::cos(a)});
        }
        std::vector<Ring> rings = rings_along(strap, {0.015f}, {0.05f}, 4, Y_AXIS);
        rings.erase(rings.begin());
        rings.pop_back();
        visor.add_loft(rings, 4, 0, 0, 1, 0.25f, true);
    }
    // A clear coat over the painted shell, near.
    if (far)
        return {shell, visor};
    return {shell, visor, reflective_layer(shell, 0.15f)};
}

// The riding gear: jersey with panels, sleeves with cuffs, trousers with a
// stripe, boots with buckles, knee braces and gloves, all with the cloth's
// weave in the normal map and only boots and braces shining.
void write_body_texture(const std::string &name, Colour jersey, Colour trousers, Colour accent)
{
    Picture p(128, 128), spec(128, 128);
    std::vector<float> relief(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            Colour c, s = {0.05f, 0.05f, 0.05f, 6.0f / 128};
            float h = 0.3f * ((x + y) % 2); // the weave
            if (y < 64 && x < 64) {         // jersey: side panels in the accent colour
                c = (x < 10 || x > 53 || (y > 26 && y < 34)) ? accent : jersey;
            } else if (y < 64) { // sleeves: cuffs at the wrist end
                c = (y > 54) ? accent : ((x / 8) % 4 == 0 ? accent : jersey);
            } else if (x < 64) { // trousers
                c = (x % 32 < 5) ? accent : trousers;
                h += (y % 16 == 0) ? 1 : 0; // seams
            } else if (x < 96 && y < 96) {  // boots, buckles across
                c = (y % 10 < 2) ? Colour{0.6f, 0.6f, 0.62f, 1} : Colour{0.92f, 0.92f, 0.92f, 1};
                s = {0.4f, 0.4f, 0.4f, 40.0f / 128};
                h = (y % 10 < 2) ? 1 : 0;
            } else if (x < 96) { // knee braces: dark carbon
                c = ((x + y) / 3) % 2 ? Colour{0.12f, 0.12f, 0.14f, 1} : Colour{0.2f, 0.2f, 0.22f, 1};
                s = {0.5f, 0.5f, 0.5f, 60.0f / 128};
                h = 0;
            } else { // gloves
                c = (y % 8 < 2) ? Colour{0.1f, 0.1f, 0.1f, 1} : accent;
                h = (y % 8 < 2) ? 1 : 0;
            }
            p.at(x, y) = shade(c, 0.92f + 0.08f * hash01(x, y, 401));
            spec.at(x, y) = s;
            relief[(size_t)y * 128 + x] = h;
        }
    write_output(name, png_bytes(p, false));
    write_maps(name.substr(0, name.rfind('.')), relief, 128, 128, 1.5f, spec);
}

// The helmet: shell colours with a stripe over the top (rows 0..95) and the
// dark goggle lens (rows 96..127).
void write_helmet_texture(const std::string &name, Colour shell, Colour accent)
{
    Picture p(128, 128), spec(128, 128);
    std::vector<float> relief(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            Colour c;
            if (y >= 96) {
                c = {0.1f, 0.1f, 0.12f, 1};
                spec.at(x, y) = {0.9f, 0.9f, 0.9f, 100.0f / 128};
            } else {
                bool stripe = std::abs(x - 64) < 10 || std::abs(x - 64) > 52 || ((x + y) / 12) % 6 == 0;
                c = stripe ? accent : shell;
                spec.at(x, y) = {0.6f, 0.6f, 0.6f, 70.0f / 128};
                relief[(size_t)y * 128 + x] = (y % 24 == 0 && std::abs(x - 64) < 30) ? 1 : 0; // vents
            }
            p.at(x, y) = shade(c, 0.95f + 0.05f * hash01(x, y, 402));
        }
    write_output(name, png_bytes(p, false));
    write_maps(name.substr(0, name.rfind('.')), relief, 128, 128, 1.5f, spec);
}

} // namespace

void generate_rider()
{
    // Near, and "_lod2" and "_lod4" as the bike's parts have them.
    const char *const endings[3] = {".jm", "_lod2.jm", "_lod4.jm"};
    for (int level = 0; level < 3; ++level) {
        write_output(std::string("rider_body") + endings[level],
                     jm_skinned_text({body_mesh(false, level)}, RIDER_BONES, "rider"));
        write_output(std::string("rider_head") + endings[level], jm_text(helmet_model(level)));
    }
    write_output("rider_body_fp.jm", jm_skinned_text({body_mesh(true, 0)}, RIDER_BONES, "rider_fp"));
    // The number plate on the rider's back, carried by the torso bone.
    const std::vector<std::vector<float>> outline = {
        {-0.36f, 0.28f}, {0.36f, 0.28f}, {0.33f, -0.28f}, {-0.33f, -0.28f}};
    // Flat on the back, along the spine.
    const float at[3] = {0, 0.3f, 0.36f}, across[3] = {1, 0, 0}, up[3] = {0, 0.72f, -0.69f};
    for (int far = 0; far < 2; ++far) {
        Mesh plate;
        plate.add_slab(outline, at, across, up, far ? 0 : 0.03f, 0, 0, 1, 1);
        plate.set_bone(0, BONE_TORSO);
        write_output(far ? "rider_plate_lod4.jm" : "rider_plate.jm", jm_skinned_text({plate}, RIDER_BONES, "plate"));
    }

    write_body_texture("rider_body.png", {0.15f, 0.2f, 0.45f, 1}, {0.2f, 0.2f, 0.22f, 1}, {0.95f, 0.95f, 0.95f, 1});
    write_body_texture("rider_body-alt1.png", {0.85f, 0.1f, 0.1f, 1}, {0.1f, 0.1f, 0.1f, 1}, {1, 1, 1, 1});
    write_body_texture("rider_body-alt2.png", {0.2f, 0.65f, 0.15f, 1}, {0.9f, 0.9f, 0.9f, 1}, {0.05f, 0.05f, 0.05f, 1});
    write_body_texture("rider_body-alt3.png", {0.95f, 0.8f, 0.1f, 1}, {0.1f, 0.15f, 0.5f, 1}, {0.1f, 0.15f, 0.5f, 1});
    write_helmet_texture("rider_head.png", {0.9f, 0.9f, 0.92f, 1}, {0.15f, 0.2f, 0.45f, 1});
    write_helmet_texture("rider_head-alt1.png", {0.85f, 0.1f, 0.1f, 1}, {1, 1, 1, 1});
    write_helmet_texture("rider_head-alt2.png", {0.1f, 0.1f, 0.1f, 1}, {0.3f, 0.8f, 0.2f, 1});
    write_helmet_texture("rider_head-alt3.png", {0.95f, 0.8f, 0.1f, 1}, {0.1f, 0.15f, 0.5f, 1});
    // Team gear in each bike family's colours, as the roster wears it.
    const struct {
        const char *team;
        Colour main, second, trim;
    } teams[] = {
        {"crf250", {0.82f, 0.08f, 0.08f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.1f, 0.1f, 0.1f, 1}},
        {"kx250f", {0.35f, 0.75f, 0.1f, 1}, {0.08f, 0.08f, 0.08f, 1}, {0.95f, 0.95f, 0.95f, 1}},
        {"rmz250", {0.95f, 0.82f, 0.05f, 1}, {0.1f, 0.2f, 0.7f, 1}, {0.08f, 0.08f, 0.08f, 1}},
        {"yz250f", {0.1f, 0.25f, 0.8f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.95f, 0.85f, 0.1f, 1}},
        {"cr125", {0.85f, 0.1f, 0.12f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0.95f, 0.95f, 0.95f, 1}},
        {"kx125", {0.3f, 0.7f, 0.12f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.1f, 0.1f, 0.1f, 1}},
        {"rm125", {0.95f, 0.85f, 0.1f, 1}, {0.08f, 0.08f, 0.08f, 1}, {0.95f, 0.95f, 0.95f, 1}},
        {"yz125", {0.12f, 0.3f, 0.85f, 1}, {0.95f, 0.85f, 0.1f, 1}, {0.95f, 0.95f, 0.95f, 1}},
        {"125sx", {0.95f, 0.45f, 0.05f, 1}, {0.1f, 0.1f, 0.12f, 1}, {0.95f, 0.95f, 0.95f, 1}},
    };
    for (const auto &t : teams) {
        write_body_texture(std::string("rider_body-") + t.team + ".png", t.main, t.second, t.trim);
        write_helmet_texture(std::string("rider_head-") + t.team + ".png", t.main, t.second);
    }
}
