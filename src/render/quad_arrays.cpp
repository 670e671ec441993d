/*
 * Draws interleaved corners, 16 bytes apart, through client vertex arrays.
 */
#include "render/quad_arrays.h"

#include "render/gl_caps.h"

void draw_textured_quads(const float *corners, int quads)
{
    if (quads <= 0)
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    // With an enabled colour array GL would read colours from it instead of using the current
    // colour.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 4 * sizeof(float), corners);
    glTexCoordPointer(2, GL_FLOAT, 4 * sizeof(float), corners + 2);
    glDrawArrays(GL_QUADS, 0, quads * 4);
    glPopClientAttrib();
}
