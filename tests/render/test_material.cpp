// Model parts drawn without blending or the alpha test when their colour
// texture cannot show through, and with both when it can.
#include "files/image.h"
#include "gl_window_test.h"
#include "platform/window.h"
#include "render/gl_caps.h"
#include "render/material.h"
#include "render/solid_texture.h"
#include "render/texture_gl.h"

#include <gtest/gtest.h>

namespace
{

using Material = GlFrameTest<64, 64>;

unsigned rgb_texture()
{
    Image image;
    image.width = image.height = 4;
    image.channels = 3;
    image.pixels.assign(4 * 4 * 3, 200);
    make_mipmaps(&image);
    return texture_gl_create(image, false, false);
}

TEST_F(Material, OnlyPartsThatCanShowThroughAreBlendedAndAlphaTested)
{
    unsigned opaque = rgb_texture(), cut_out = solid_texture(255, 255, 255, 0);
    ASSERT_TRUE(texture_gl_opaque(opaque));
    ASSERT_FALSE(texture_gl_opaque(cut_out));
    struct Case {
        unsigned texture;
        float rider_alpha;
        bool scene_alpha_test, blend, alpha_test;
    } cases[] = {
        {opaque, 1, true, false, false},    // solid: the depth test can come first
        {cut_out, 1, true, true, true},     // a texture with alpha keeps both
        {opaque, 0.5f, false, true, false}, // a fading ghost blends; the scene's test stays off
        {0, 1, true, true, true},           // no texture: as before
    };
    for (const Case &c : cases) {
        glEnable(GL_ALPHA_TEST);
        if (!c.scene_alpha_test)
            glDisable(GL_ALPHA_TEST);
        rider_alpha = c.rider_alpha;
        MaterialState state;
        material_begin(&state);
        material_bind(&state, c.texture, 0, 0);
        EXPECT_EQ(glIsEnabled(GL_BLEND) != 0, c.blend) << c.texture << " " << c.rider_alpha;
        EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST) != 0, c.alpha_test) << c.texture << " " << c.rider_alpha;
        material_end(&state);
        EXPECT_EQ(glIsEnabled(GL_ALPHA_TEST) != 0, c.scene_alpha_test) << "the scene's alpha test comes back";
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }
    rider_alpha = 1;
    // A deleted texture's id no longer counts as opaque (ids are reused).
    texture_gl_delete(opaque);
    EXPECT_FALSE(texture_gl_opaque(opaque));
    texture_gl_delete(cut_out);
    glDisable(GL_ALPHA_TEST);
}

} // namespace
