// Every GL call of the game is counted as it is made, and its draws (the
// calls that put pixels on the screen: begin, the array and list draws and
// rectangles) besides: the render statistics and render_fps show
// a frame's figures. Each entry point the game calls is a macro that counts
// and then calls it; the extension entry points (frame buffers, shader
// programs) are called through `glext` and not counted.
#pragma once

// Wraps the plain GL functions in macros of the same names, so that ordinary calls in any source
// including this header add to one shared pair of totals. A macro's own name is not expanded again
// inside its replacement, so the inner call reaches the real function. The header must come after
// the GL headers, whose declarations the macros would otherwise rewrite. A GL function without a
// macro here still compiles but goes uncounted.
struct GlCallCounts {
    // Running totals that nothing in this header sets back to zero. They are plain longs without
    // locking, so counting assumes GL calls come from one thread at a time.
    long calls = 0, draws = 0;
};
extern GlCallCounts gl_counts;

// Being inline, both counters can be defined in a header included by many sources.
inline void gl_counted()
{
    ++gl_counts.calls;
}
inline void gl_counted_draw()
{
    // A draw is also a call, so draws never grow faster than calls.
    ++gl_counts.calls;
    ++gl_counts.draws;
}

// clang-format off
#define glAlphaFunc(...) (gl_counted(), glAlphaFunc(__VA_ARGS__))
// The draw is counted at glBegin and not again at glEnd. One textured quad between the two, with
// four glTexCoord2f and four glVertex2f, adds 10 calls and 1 draw.
#define glBegin(...) (gl_counted_draw(), glBegin(__VA_ARGS__))
#define glBindTexture(...) (gl_counted(), glBindTexture(__VA_ARGS__))
#define glBlendFunc(...) (gl_counted(), glBlendFunc(__VA_ARGS__))
// One draw however much the list holds; the commands replayed from it do not pass through these
// macros.
#define glCallList(...) (gl_counted_draw(), glCallList(__VA_ARGS__))
// Fills pixels but counts as a plain call, not a draw.
#define glClear(...) (gl_counted(), glClear(__VA_ARGS__))
#define glClearColor(...) (gl_counted(), glClearColor(__VA_ARGS__))
#define glColor3f(...) (gl_counted(), glColor3f(__VA_ARGS__))
#define glColor4f(...) (gl_counted(), glColor4f(__VA_ARGS__))
#define glColor4fv(...) (gl_counted(), glColor4fv(__VA_ARGS__))
#define glColor4ubv(...) (gl_counted(), glColor4ubv(__VA_ARGS__))
#define glColorMaterial(...) (gl_counted(), glColorMaterial(__VA_ARGS__))
#define glColorPointer(...) (gl_counted(), glColorPointer(__VA_ARGS__))
#define glCopyTexSubImage2D(...) (gl_counted(), glCopyTexSubImage2D(__VA_ARGS__))
#define glDeleteLists(...) (gl_counted(), glDeleteLists(__VA_ARGS__))
#define glDeleteTextures(...) (gl_counted(), glDeleteTextures(__VA_ARGS__))
#define glDepthFunc(...) (gl_counted(), glDepthFunc(__VA_ARGS__))
#define glDepthMask(...) (gl_counted(), glDepthMask(__VA_ARGS__))
#define glDepthRange(...) (gl_counted(), glDepthRange(__VA_ARGS__))
#define glDisable(...) (gl_counted(), glDisable(__VA_ARGS__))
#define glDisableClientState(...) (gl_counted(), glDisableClientState(__VA_ARGS__))
#define glDrawArrays(...) (gl_counted_draw(), glDrawArrays(__VA_ARGS__))
#define glDrawElements(...) (gl_counted_draw(), glDrawElements(__VA_ARGS__))
#define glEnable(...) (gl_counted(), glEnable(__VA_ARGS__))
#define glEnableClientState(...) (gl_counted(), glEnableClientState(__VA_ARGS__))
// The variadic form also takes calls with no arguments: glEnd() expands to a count and glEnd().
#define glEnd(...) (gl_counted(), glEnd(__VA_ARGS__))
#define glEndList(...) (gl_counted(), glEndList(__VA_ARGS__))
#define glFinish(...) (gl_counted(), glFinish(__VA_ARGS__))
#define glFogf(...) (gl_counted(), glFogf(__VA_ARGS__))
#define glFogfv(...) (gl_counted(), glFogfv(__VA_ARGS__))
#define glFogi(...) (gl_counted(), glFogi(__VA_ARGS__))
#define glFrustum(...) (gl_counted(), glFrustum(__VA_ARGS__))
#define glGenLists(...) (gl_counted(), glGenLists(__VA_ARGS__))
#define glGenTextures(...) (gl_counted(), glGenTextures(__VA_ARGS__))
// The comma operator counts first and then yields the call's own value, so calls that return
// something still work inside expressions. The arguments appear once in the replacement and are
// evaluated once.
#define glGetError(...) (gl_counted(), glGetError(__VA_ARGS__))
#define glGetFloatv(...) (gl_counted(), glGetFloatv(__VA_ARGS__))
#define glGetIntegerv(...) (gl_counted(), glGetIntegerv(__VA_ARGS__))
#define glGetString(...) (gl_counted(), glGetString(__VA_ARGS__))
#define glGetTexImage(...) (gl_counted(), glGetTexImage(__VA_ARGS__))
#define glIsEnabled(...) (gl_counted(), glIsEnabled(__VA_ARGS__))
#define glLightModelfv(...) (gl_counted(), glLightModelfv(__VA_ARGS__))
#define glLightfv(...) (gl_counted(), glLightfv(__VA_ARGS__))
#define glLoadIdentity(...) (gl_counted(), glLoadIdentity(__VA_ARGS__))
#define glLoadMatrixf(...) (gl_counted(), glLoadMatrixf(__VA_ARGS__))
#define glMaterialf(...) (gl_counted(), glMaterialf(__VA_ARGS__))
#define glMaterialfv(...) (gl_counted(), glMaterialfv(__VA_ARGS__))
#define glMatrixMode(...) (gl_counted(), glMatrixMode(__VA_ARGS__))
#define glMultMatrixf(...) (gl_counted(), glMultMatrixf(__VA_ARGS__))
// Commands recorded between glNewList and glEndList are counted while recording, draws included,
// even if the list is only compiled.
#define glNewList(...) (gl_counted(), glNewList(__VA_ARGS__))
#define glNormal3fv(...) (gl_counted(), glNormal3fv(__VA_ARGS__))
#define glNormalPointer(...) (gl_counted(), glNormalPointer(__VA_ARGS__))
#define glOrtho(...) (gl_counted(), glOrtho(__VA_ARGS__))
#define glPixelStorei(...) (gl_counted(), glPixelStorei(__VA_ARGS__))
#define glPointSize(...) (gl_counted(), glPointSize(__VA_ARGS__))
#define glPopAttrib(...) (gl_counted(), glPopAttrib(__VA_ARGS__))
#define glPopClientAttrib(...) (gl_counted(), glPopClientAttrib(__VA_ARGS__))
#define glPopMatrix(...) (gl_counted(), glPopMatrix(__VA_ARGS__))
#define glPushAttrib(...) (gl_counted(), glPushAttrib(__VA_ARGS__))
#define glPushClientAttrib(...) (gl_counted(), glPushClientAttrib(__VA_ARGS__))
#define glPushMatrix(...) (gl_counted(), glPushMatrix(__VA_ARGS__))
#define glReadBuffer(...) (gl_counted(), glReadBuffer(__VA_ARGS__))
#define glReadPixels(...) (gl_counted(), glReadPixels(__VA_ARGS__))
// A rectangle is a complete draw in itself, with no glBegin to count it.
#define glRectf(...) (gl_counted_draw(), glRectf(__VA_ARGS__))
#define glRotatef(...) (gl_counted(), glRotatef(__VA_ARGS__))
#define glScalef(...) (gl_counted(), glScalef(__VA_ARGS__))
#define glScissor(...) (gl_counted(), glScissor(__VA_ARGS__))
#define glShadeModel(...) (gl_counted(), glShadeModel(__VA_ARGS__))
#define glTexCoord2f(...) (gl_counted(), glTexCoord2f(__VA_ARGS__))
#define glTexCoord2fv(...) (gl_counted(), glTexCoord2fv(__VA_ARGS__))
#define glTexCoordPointer(...) (gl_counted(), glTexCoordPointer(__VA_ARGS__))
#define glTexEnvi(...) (gl_counted(), glTexEnvi(__VA_ARGS__))
#define glTexGeni(...) (gl_counted(), glTexGeni(__VA_ARGS__))
#define glTexImage2D(...) (gl_counted(), glTexImage2D(__VA_ARGS__))
#define glTexParameterfv(...) (gl_counted(), glTexParameterfv(__VA_ARGS__))
#define glTexParameteri(...) (gl_counted(), glTexParameteri(__VA_ARGS__))
#define glTexSubImage2D(...) (gl_counted(), glTexSubImage2D(__VA_ARGS__))
#define glTranslatef(...) (gl_counted(), glTranslatef(__VA_ARGS__))
#define glVertex2f(...) (gl_counted(), glVertex2f(__VA_ARGS__))
#define glVertex3f(...) (gl_counted(), glVertex3f(__VA_ARGS__))
#define glVertex3fv(...) (gl_counted(), glVertex3fv(__VA_ARGS__))
#define glVertexPointer(...) (gl_counted(), glVertexPointer(__VA_ARGS__))
#define glViewport(...) (gl_counted(), glViewport(__VA_ARGS__))
// clang-format on
