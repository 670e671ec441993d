// GL capability detection.
#include "render/gl_caps.h"

#include "platform/log.h"
#include "platform/window.h"

#include <cctype>
#include <cstring>

// Holds the renderer's shared GL state and fills it from the driver: capability flags, extension
// function addresses and call counters. gl_caps_init must run with a GL context current before
// other code reads the flags or calls through glext. It copies the driver's strings, tests the
// extension list for whole names, then looks up each address by name. The two string tests work on
// their arguments alone and need no context.
GlCaps gl_caps;
GlEntryPoints glext;
GlCallCounts gl_counts;

namespace
{

std::string gl_string(GLenum which)
{
    // glGetString returns null on an error, and a std::string must not be built from null.
    const GLubyte *s = glGetString(which);
    return s ? (const char *)s : "NULL";
}

template <typename F> void fetch(F *entry, const char *name)
{
    *entry = (F)gl_proc_address(name);
}

} // namespace

bool software_renderer(const std::string &renderer)
{
    std::string r;
    // The cast matters: tolower is undefined for negative char values.
    for (char ch : renderer)
        r += (char)tolower((unsigned char)ch);
    for (const char *name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
        if (r.find(name) != std::string::npos)
            return true;
    return false;
}

bool extension_present(const char *extensions, const char *name)
{
    size_t n = strlen(name);
    // An empty name would match without moving on and loop for ever; a name with a blank could
    // span two tokens.
    if (n == 0 || strchr(name, ' '))
        return false;
    for (const char *p = extensions; (p = strstr(p, name)) != nullptr; p += n) {
        // Looking for "GL_EXT_texture" in "GL_EXT_texture3D GL_EXT_texture", the first hit is
        // followed by '3' and is passed over; the second counts.
        bool starts = p == extensions || p[-1] == ' ';
        bool ends = p[n] == ' ' || p[n] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

void gl_caps_init()
{
    GlCaps &c = gl_caps;
    // Starts from zeros, so a repeated call keeps no flag from the last one.
    c = GlCaps();
    c.vendor = gl_string(GL_VENDOR);
    c.renderer = gl_string(GL_RENDERER);
    c.version = gl_string(GL_VERSION);
    c.extensions = gl_string(GL_EXTENSIONS);
    const char *ext = c.extensions.c_str();
    c.has_generate_mipmap = extension_present(ext, "GL_SGIS_generate_mipmap");
    c.has_fbo = extension_present(ext, "GL_EXT_framebuffer_object");
    c.has_multitexture = extension_present(ext, "GL_ARB_multitexture");
    c.has_fragment_shader = extension_present(ext, "GL_ARB_fragment_shader");
    c.has_vertex_shader = extension_present(ext, "GL_ARB_vertex_shader");
    c.texture_units = 1;
    if (c.has_multitexture) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        c.texture_units = units;
        zeph_log("%d texture units\n", units);
    }

    GlEntryPoints &g = glext;
    // An address is no proof of support, as some platforms return one for unknown names; the flags
    // decide.
    fetch(&g.ActiveTextureARB, "glActiveTextureARB");
    fetch(&g.ClientActiveTextureARB, "glClientActiveTextureARB");
    fetch(&g.MultiTexCoord3fvARB, "glMultiTexCoord3fvARB");
    fetch(&g.GenFramebuffersEXT, "glGenFramebuffersEXT");
    fetch(&g.BindFramebufferEXT, "glBindFramebufferEXT");
    fetch(&g.FramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    fetch(&g.CheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    fetch(&g.DeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    fetch(&g.GenerateMipmapEXT, "glGenerateMipmapEXT");
    fetch(&g.GenRenderbuffersEXT, "glGenRenderbuffersEXT");
    fetch(&g.BindRenderbufferEXT, "glBindRenderbufferEXT");
    fetch(&g.RenderbufferStorageEXT, "glRenderbufferStorageEXT");
    fetch(&g.FramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
    fetch(&g.DeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
    fetch(&g.CreateShaderObjectARB, "glCreateShaderObjectARB");
    fetch(&g.ShaderSourceARB, "glShaderSourceARB");
    fetch(&g.CompileShaderARB, "glCompileShaderARB");
    fetch(&g.CreateProgramObjectARB, "glCreateProgramObjectARB");
    fetch(&g.AttachObjectARB, "glAttachObjectARB");
    fetch(&g.LinkProgramARB, "glLinkProgramARB");
    fetch(&g.UseProgramObjectARB, "glUseProgramObjectARB");
    fetch(&g.GetObjectParameterivARB, "glGetObjectParameterivARB");
    fetch(&g.GetInfoLogARB, "glGetInfoLogARB");
    fetch(&g.DetachObjectARB, "glDetachObjectARB");
    fetch(&g.DeleteObjectARB, "glDeleteObjectARB");
    fetch(&g.GetUniformLocationARB, "glGetUniformLocationARB");
    fetch(&g.Uniform1iARB, "glUniform1iARB");
    fetch(&g.UniformMatrix3fvARB, "glUniformMatrix3fvARB");
}
