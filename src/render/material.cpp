/*
 * Switches textures, programs, blending and the alpha test between model parts, skipping GL calls
 * that would change nothing. MaterialState mirrors what GL holds, so one object must go from
 * material_begin through the binds, and the reflective pass if there is one, to material_end.
 * Changing units 1 and 2, blending or the alpha test elsewhere in between would make the early
 * returns skip a change that is needed. material_begin takes units 1 and 2 to be off already,
 * which is how material_end leaves them.
 */
#include "render/material.h"

#include "render/gl_caps.h"
#include "render/shaders.h"
#include "render/texture_gl.h"

int texture_changes;
float rider_alpha = 1;

namespace
{

bool shaders()
{
    return gl_caps.has_fragment_shader != 0;
}

// Binds a map on a texture unit, switching the unit's texturing with it.
void bind_unit(int unit, unsigned *bound, unsigned texture)
{
    if (*bound == texture)
        return;
    glext.ActiveTextureARB(GL_TEXTURE0_ARB + unit);
    if (texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    // Unit 0 must be active again, because the colour and environment binds below never select a
    // unit.
    glext.ActiveTextureARB(GL_TEXTURE0_ARB);
    *bound = texture;
    ++texture_changes;
}

// Blending and the caller's alpha test on for parts that may show through,
// off for opaque ones.
void set_translucent(MaterialState *state, bool translucent)
{
    if (translucent == state->translucent)
        return;
    state->translucent = translucent;
    if (translucent)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    if (state->alpha_test && translucent)
        glEnable(GL_ALPHA_TEST);
    else
        glDisable(GL_ALPHA_TEST);
}

} // namespace

void material_begin(MaterialState *state)
{
    *state = MaterialState();
    state->alpha_test = glIsEnabled(GL_ALPHA_TEST);
    // Matches the glEnable(GL_BLEND) below; with false here, set_translucent would return early
    // for a first opaque part and leave blending on.
    state->translucent = true;
    glEnable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const float white[4] = {1, 1, 1, rider_alpha};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glColor4fv(white);
    if (shaders()) {
        // The programs always apply the fog density; without fog it is 0.
        if (!glIsEnabled(GL_FOG))
            glFogf(GL_FOG_DENSITY, 0);
        use_program(PROGRAM_LIT);
    }
}

void material_bind(MaterialState *state, unsigned colour, unsigned normal, unsigned specular)
{
    if (colour != state->colour) {
        if (colour) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, colour);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        state->colour = colour;
        ++texture_changes;
        // Decided only when the colour texture changes, so rider_alpha has to be set before the
        // pass starts and stay put during it.
        set_translucent(state, rider_alpha < 1 || !texture_gl_opaque(colour));
    }
    if (!shaders())
        return;
    if (gl_caps.texture_units >= 2)
        bind_unit(1, &state->normal, normal);
    if (gl_caps.texture_units >= 3)
        bind_unit(2, &state->specular, specular);
    // Tests what was really bound, not the arguments: with two units the specular map is never
    // bound, so a part with both maps gets PROGRAM_NORM_LIT.
    use_program(state->specular && state->normal ? PROGRAM_NORM_SPEC_LIT
                : state->normal                  ? PROGRAM_NORM_LIT
                                                 : PROGRAM_LIT);
}

void material_begin_reflective(MaterialState *state, unsigned environment)
{
    glDisable(GL_LIGHTING);
    state->translucent = true;
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    if (shaders() && gl_caps.texture_units >= 3)
        bind_unit(2, &state->specular, 0);
    // No texture has this name, so the environment is bound below even if the last opaque part
    // used the same texture.
    state->colour = ~0u;
    material_bind_reflective_normal(state, state->normal);
    if (environment != state->colour) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, environment);
        state->colour = environment;
        ++texture_changes;
    }
    // Additive: blending stays; the alpha test only matters with alpha.
    if (state->alpha_test && !texture_gl_opaque(environment))
        glEnable(GL_ALPHA_TEST);
    else
        glDisable(GL_ALPHA_TEST);
    state->reflective = true;
}

void material_bind_reflective_normal(MaterialState *state, unsigned normal)
{
    if (!shaders())
        return;
    if (gl_caps.texture_units >= 2)
        bind_unit(1, &state->normal, normal);
    use_program(state->normal ? PROGRAM_NORM_ENV : PROGRAM_ENV);
}

void material_end(MaterialState *state)
{
    if (shaders()) {
        // Where a unit does not exist its recorded texture is still 0, so bind_unit returns before
        // selecting it.
        bind_unit(2, &state->specular, 0);
        bind_unit(1, &state->normal, 0);
        use_program(PROGRAM_FIXED);
    }
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    if (state->alpha_test)
        glEnable(GL_ALPHA_TEST);
    *state = MaterialState();
}
