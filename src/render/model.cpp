// Reading, caching, skinning and drawing JM models.
#include "render/model.h"

#include "files/file_index.h"
#include "files/game_file.h"
#include "platform/messages.h"
#include "render/gl_caps.h"
#include "render/shaders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

int model_triangles_drawn;

namespace
{

struct ModelSettings {
    float lod_scale = 1, lod_bias = 0;
    bool vertex_arrays = true, gl = false, verbose = false;
} settings;

// Starts at 0, and free_stale_models keeps whatever is stamped 0. Models loaded before the first
// advance therefore stay until a later load_model finds them and stamps them anew.
int generation;
std::vector<std::unique_ptr<Model>> cache;
// Owns the variants, while next_variant is a plain pointer; a variant erased here must not be
// reachable from a chain still in use.
std::vector<std::unique_ptr<Model>> variant_store; // the variants chained from cached models

// Reads a mesh's vertices and triangles once its header is known.
bool read_mesh_body(GameFile *f, int bones, int vertices, int triangles, float shininess, float reflectivity,
                    const float colour[3], Mesh *m)
{
    float r = colour[0], g = colour[1], b = colour[2];
    // Far beyond any model: a bad count must not allocate without bound. And
    // every number takes at least two bytes of text ("0 "), so counts that
    // the rest of the file cannot fill fail before anything is allocated.
    if (vertices < 0 || triangles < 0 || vertices > 4000000 || triangles > 4000000)
        return false;
    // The + 1 allows for a last number with no separator after it. Three vertices without bones
    // and one triangle need 3 * 8 + 3 = 27 numbers, which fit in 53 bytes at the least, and 53 / 2
    // + 1 is 27.
    size_t numbers = (size_t)vertices * (8 + (size_t)bones) + (size_t)triangles * 3;
    if (numbers > gf_remaining(f) / 2 + 1)
        return false;
    m->vertex_count = vertices;
    m->triangle_count = triangles;
    m->bone_count = bones;
    m->shininess = shininess;
    m->specular[0] = r, m->specular[1] = g, m->specular[2] = b;
    // For a reflective mesh the fourth component carries the reflectivity, by which
    // draw_model_reflective scales the colour; otherwise it is a plain alpha of 1.
    m->specular[3] = shininess == -1 ? reflectivity : 1;
    // skin_mesh writes the first copy and reads the second, so each pose starts from the rest
    // shape and errors do not build up from frame to frame.
    int copies = bones > 0 ? 2 : 1;
    m->positions.assign((size_t)vertices * 3 * copies, 0);
    m->normals.assign((size_t)vertices * 3 * copies, 0);
    m->texcoords.resize((size_t)vertices * 2);
    m->weights.resize((size_t)vertices * bones);
    for (int v = 0; v < vertices; ++v) {
        float *p = &m->positions[(size_t)v * 3], *n = &m->normals[(size_t)v * 3], *t = &m->texcoords[(size_t)v * 2];
        if (gf_scanf(f, "%f %f %f %f %f %f %f %f", &p[0], &p[1], &p[2], &n[0], &n[1], &n[2], &t[0], &t[1]) != 8)
            return false;
        t[1] = 1 - t[1];
        float *w = m->weights.data() + (size_t)v * bones, sum = 0;
        for (int k = 0; k < bones; ++k) {
            if (gf_scanf(f, "%f", &w[k]) != 1)
                return false;
            sum += w[k];
        }
        // Weights 2 and 6 become 0.25 and 0.75. If they sum to 0 the bones share the vertex
        // equally, which avoids a division by zero and keeps the vertex from collapsing to the
        // origin when skinned.
        for (int k = 0; k < bones; ++k)
            w[k] = sum != 0 ? w[k] / sum : 1.0f / bones;
    }
    m->triangles.resize((size_t)triangles * 3);
    for (unsigned &index : m->triangles) {
        // Read as signed so that a negative index is caught instead of wrapping to a huge one.
        // Tangents, drawing and export index the vertex arrays without further checks and rely on
        // this range test.
        int i;
        if (gf_scanf(f, "%d", &i) != 1 || i < 0 || i >= vertices)
            return false;
        index = (unsigned)i;
    }
    if (bones > 0) {
        // The rest copy follows the current one.
        std::copy(m->positions.begin(), m->positions.begin() + (size_t)vertices * 3,
                  m->positions.begin() + (size_t)vertices * 3);
        std::copy(m->normals.begin(), m->normals.begin() + (size_t)vertices * 3,
                  m->normals.begin() + (size_t)vertices * 3);
    }
    return true;
}

void compute_tangents(Mesh *m)
{
    // Starts from zero because triangles add their tangents to the vertices they share; the sums
    // are not normalised.
    m->tangents.assign((size_t)m->vertex_count * 3, 0);
    for (int t = 0; t < m->triangle_count; ++t) {
        unsigned i[3] = {m->triangles[3 * t], m->triangles[3 * t + 1], m->triangles[3 * t + 2]};
        const float *p0 = &m->positions[i[0] * 3], *p1 = &m->positions[i[1] * 3], *p2 = &m->positions[i[2] * 3];
        const float *t0 = &m->texcoords[i[0] * 2], *t1 = &m->texcoords[i[1] * 2], *t2 = &m->texcoords[i[2] * 2];
        float e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        float e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        float du1 = t1[0] - t0[0], dv1 = t1[1] - t0[1], du2 = t2[0] - t0[0], dv2 = t2[1] - t0[1];
        // Twice the signed area of the triangle in texture space. Edges (2,0,0) and (0,2,0) with
        // texture steps (1,0) and (0,1) give det = 1 and the tangent (2,0,0), along the edge on
        // which u grows.
        float det = du1 * dv2 - du2 * dv1;
        float tangent[3];
        if (std::fabs(det) >= 9.536743e-7f) {
            // The direction of increasing u, signed to agree with the winding.
            float s = 1 / det;
            for (int k = 0; k < 3; ++k)
                tangent[k] = (e1[k] * dv2 - e2[k] * dv1) * s;
        } else {
            // With almost no texture area, dividing by det would blow up. The longer edge stands
            // in, scaled so small that a proper triangle at the same vertex normally outweighs it,
            // yet the sum need not be zero.
            const float *longer =
                (e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2] > e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]) ? e1
                                                                                                                : e2;
            for (int k = 0; k < 3; ++k)
                tangent[k] = longer[k] * 9.536743e-7f;
        }
        for (unsigned v : i)
            for (int k = 0; k < 3; ++k)
                m->tangents[v * 3 + k] += tangent[k];
    }
}

// Used both for direct drawing and, from prepare, to record display lists. GL reads client arrays
// while a list is compiled, so a list keeps the vertex data of that moment and ignores later
// changes to the vectors.
void draw_arrays(const Mesh &m)
{
    if (!settings.vertex_arrays) {
        glBegin(GL_TRIANGLES);
        for (unsigned index : m.triangles) {
            glNormal3fv(&m.normals[index * 3]);
            glTexCoord2fv(&m.texcoords[index * 2]);
            glVertex3fv(&m.positions[index * 3]);
        }
        glEnd();
        return;
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, m.positions.data());
    glNormalPointer(GL_FLOAT, 0, m.normals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, m.texcoords.data());
    bool tangents = gl_caps.has_fragment_shader && gl_caps.texture_units >= 2 && !m.tangents.empty();
    if (tangents) {
        // Tangents travel as three-component texture coordinates of unit 1. The client unit goes
        // back to 0 each time, since the texture coordinate calls act on whichever unit is
        // selected.
        glext.ClientActiveTextureARB(GL_TEXTURE1_ARB);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(3, GL_FLOAT, 0, m.tangents.data());
        glext.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDrawElements(GL_TRIANGLES, (GLsizei)m.triangles.size(), GL_UNSIGNED_INT, m.triangles.data());
    if (tangents) {
        glext.ClientActiveTextureARB(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glext.ClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void prepare(Model *model)
{
    for (Mesh &m : model->meshes) {
        compute_tangents(&m);
        bool reflective = m.shininess == -1;
        // Boned meshes get no list because skinning rewrites their vertices, which a list would
        // freeze. The settings and gl_caps are read here, at load time, so they must be in place
        // before the first model is loaded.
        if (settings.gl && m.bone_count == 0 && (gl_caps.has_fragment_shader || !reflective)) {
            m.display_list = glGenLists(1);
            glNewList(m.display_list, GL_COMPILE);
            draw_arrays(m);
            glEndList();
        }
    }
}

void free_model(Model *model)
{
    // Deletes the display lists of the model and its whole chain, but destroys only the variants;
    // the model itself still belongs to the cache, and the caller drops it.
    for (Model *v = model; v;) {
        for (Mesh &m : v->meshes)
            if (m.display_list && settings.gl)
                glDeleteLists(m.display_list, 1);
        // Taken before the erase, which destroys v along with its link.
        Model *next = v->next_variant;
        if (v != model)
            variant_store.erase(std::remove_if(variant_store.begin(), variant_store.end(),
                                               [&](const std::unique_ptr<Model> &p) { return p.get() == v; }),
                                variant_store.end());
        v = next;
    }
}

Model *read_file(const char *name)
{
    GameFile *f = gf_open(name, "rb");
    if (!f)
        return nullptr;
    auto model = std::make_unique<Model>();
    model->name = name;
    bool ok = model_read(f, model.get());
    gf_close(f);
    if (!ok)
        return nullptr;
    prepare(model.get());
    // Ownership passes to the caller: load_model puts the result in the cache, attach_variants in
    // variant_store.
    return model.release();
}

// Variants: game files named like the model with "_lod<n>" before the
// extension (also gzip-compressed), at distance 2^n.
void attach_variants(Model *model)
{
    // Only names starting with '@' get variants. For "@horse.jm" the prefix is "horse_lod", so
    // "horse_lod3.jm" is read as level 3 and linked at distance 8.
    std::string base = model->name;
    if (base.empty() || base[0] != '@')
        return;
    base = base.substr(1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base = base.substr(0, dot);
    std::string prefix = base + "_lod";
    for (const char *const *n = gf_list_names(); *n; ++n) {
        std::string name = *n;
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const char *number = name.c_str() + prefix.size();
        char *end;
        double level = strtod(number, &end);
        if (end == number)
            continue;
        // The variant is opened and named without the compression suffix.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
            name.resize(name.size() - 3);
        Model *variant = read_file(("@" + name).c_str());
        if (!variant)
            continue;
        variant_store.emplace_back(variant);
        variant->variant_distance = (float)std::pow(2.0, level);
        // Sorted insertion, needed because model_variant stops at the first variant that is too
        // far. Reading distance 8 and then 2 still gives the chain 2, 8. Equal distances keep
        // their order of arrival, so model_variant, which walks past both, ends on the later one.
        Model *at = model;
        while (at->next_variant && at->next_variant->variant_distance <= variant->variant_distance)
            at = at->next_variant;
        variant->next_variant = at->next_variant;
        at->next_variant = variant;
    }
}

bool equal_ignoring_case(const std::string &a, const char *b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t k = 0; k < n; ++k)
        if (tolower((unsigned char)a[k]) != tolower((unsigned char)b[k]))
            return false;
    return true;
}

// Leaves a matrix pushed, which the caller must pop after drawing. The rotation has four numbers
// to a row, and the fourth of each, at 3, 7 and 11, is not used.
void place(const float position[3], const float r[12])
{
    // The physics keeps rotations row-major; GL wants the columns.
    const GLfloat m[16] = {r[0], r[4], r[8],  0, r[1],        r[5],        r[9],        0,
                           r[2], r[6], r[10], 0, position[0], position[1], position[2], 1};
    glPushMatrix();
    glMultMatrixf(m);
}

} // namespace

bool model_read(GameFile *f, Model *model)
{
    Model read;
    int version = 0, bones = 0;
    int c1 = gf_getc(f), c2 = gf_getc(f);
    bool headed = c1 == 'J' && c2 == 'M';
    if (headed) {
        char name[1024];
        if (gf_scanf(f, "%d", &version) != 1 || (version != 1 && version != 2))
            return false;
        // The name is read just to step over it. The width of 1023 leaves room for the terminator
        // in the buffer.
        if (version == 2 && (gf_scanf(f, "%d %1023s", &bones, name) != 2 || bones < 0 || bones > 256))
            return false;
        // Meshes follow until a mesh header does not parse; anything cut
        // short inside a mesh fails the whole model.
        float shininess, reflectivity, colour[3];
        int vertices, triangles;
        while (gf_scanf(f, "%f %f %f %f %f %d %d", &shininess, &reflectivity, &colour[0], &colour[1], &colour[2],
                        &vertices, &triangles) == 7) {
            Mesh m;
            if (!read_mesh_body(f, bones, vertices, triangles, shininess, reflectivity, colour, &m))
                return false;
            read.meshes.push_back(std::move(m));
        }
        if (read.meshes.empty())
            return false;
    } else {
        // The old header-less form: "vertices triangles", one mesh, specular
        // white, shininess 32. The two bytes already read begin the count.
        std::string count;
        if (c1 >= 0)
            count += (char)c1;
        int c = c2;
        // Gathers the rest of the first number and hands back the character that ended it. For "36
        // 12", '3' and '6' are already read, the space goes back, and the scan below reads 12. For
        // "3 1" the second byte is the space, so the loop does not run. A leading blank or sign
        // fails the check on end.
        while (c >= 0 && isdigit(c) && !count.empty() && isdigit((unsigned char)count.back())) {
            count += (char)c;
            c = gf_getc(f);
        }
        gf_unget(f, c);
        char *end;
        long vertices = strtol(count.c_str(), &end, 10);
        int triangles;
        if (end == count.c_str() || (*end != '\0' && !isspace((unsigned char)*end)))
            return false;
        if (gf_scanf(f, "%d", &triangles) != 1)
            return false;
        const float white[3] = {1, 1, 1};
        Mesh m;
        // A long may not fit an int, and a cut-off value could look like a valid count. Clamping
        // to one above the limit makes read_mesh_body refuse it instead.
        if (!read_mesh_body(f, 0, (int)std::min(vertices, 4000001L), triangles, 32, 0, white, &m))
            return false;
        read.meshes.push_back(std::move(m));
    }
    read.bone_count = bones;
    for (const Mesh &m : read.meshes)
        read.has_reflective = read.has_reflective || m.shininess == -1;
    // Moved over only after everything has parsed. The name, generation and variant links are not
    // touched, so the name read_file sets beforehand survives.
    model->meshes = std::move(read.meshes);
    model->bone_count = read.bone_count;
    model->has_reflective = read.has_reflective;
    return true;
}

void model_settings(float lod_scale, float lod_bias, bool vertex_arrays, bool gl, bool verbose)
{
    settings = {lod_scale, lod_bias, vertex_arrays, gl, verbose};
}

void model_lod(float *lod_scale, float *lod_bias)
{
    *lod_scale = settings.lod_scale;
    *lod_bias = settings.lod_bias;
}

void model_lod_set(float lod_scale, float lod_bias)
{
    settings.lod_scale = lod_scale;
    settings.lod_bias = lod_bias;
}

Model *load_model(const char *name, bool warn)
{
    // The exact match goes first, so another entry that differs only in case cannot win over it.
    // Both searches come before the file is tried, and a failed load is not remembered, so asking
    // again reads the file again.
    for (auto &m : cache)
        if (m->name == name) {
            // The new stamp is what saves the model from the next free_stale_models.
            m->generation = generation;
            return m.get();
        }
    for (auto &m : cache)
        if (equal_ignoring_case(m->name, name)) {
            show_messagef("Warning: case mismatch on '%.900s'", name);
            m->generation = generation;
            return m.get();
        }
    Model *model = read_file(name);
    if (!model) {
        if (warn)
            show_messagef("Warning: Can't load %.900s", name);
        return nullptr;
    }
    model->generation = generation;
    // Variants go to variant_store and never to the cache, so they carry no stamp of their own and
    // live as long as the model that heads their chain.
    attach_variants(model);
    cache.emplace_back(model);
    return model;
}

void model_generation_advance()
{
    ++generation;
}

int model_generation()
{
    return generation;
}

// Pointers handed out by load_model are dead after this, as are the variants reached through them,
// so holders must load again.
void forget_models()
{
    for (auto *list : {&cache, &variant_store})
        for (auto &model : *list)
            for (Mesh &mesh : model->meshes)
                mesh.display_list = 0;
    cache.clear();
    variant_store.clear();
}

void free_stale_models()
{
    // Meant to run after model_generation_advance and after the new generation's models have been
    // requested, since a request is what renews a stamp. Stale models stay in the cache until the
    // final assignment destroys them, so free_model can still walk their chains.
    std::vector<std::unique_ptr<Model>> kept;
    for (auto &m : cache) {
        if (m->generation == 0 || m->generation == generation) {
            kept.push_back(std::move(m));
            continue;
        }
        if (settings.verbose)
            show_messagef("deleting model %.900s", m->name.c_str());
        free_model(m.get());
    }
    cache = std::move(kept);
}

const Model *model_variant(const Model *model, float distance)
{
    // With variants at 2, 4 and 8, scale 1 and bias 0, distance 5 passes 2 and 4, stops before 8
    // and returns the variant at 4. A scale of 0 with no bias returns the model itself at any
    // distance.
    float d = distance * settings.lod_scale;
    const Model *at = model;
    while (at->next_variant) {
        float v = at->next_variant->variant_distance - settings.lod_bias;
        // A variant whose distance the bias brings to 0 or below is passed at every distance: with
        // bias 4, those at 2 and 4 always give way to something at least as coarse.
        if (v > 0 && v > d)
            break;
        at = at->next_variant;
    }
    return at;
}

void skin_mesh(Mesh *m, const BonePoses &b)
{
    // On a mismatch the mesh keeps the pose it had. The test also protects boneless meshes, which
    // have no rest copy to read.
    if (m->bone_count != b.count || b.count == 0)
        return;
    size_t n = (size_t)m->vertex_count, rest = n * 3;
    for (size_t v = 0; v < n; ++v) {
        float p[3] = {0, 0, 0}, nn[3] = {0, 0, 0};
        const float *rp = &m->positions[rest + v * 3], *rn = &m->normals[rest + v * 3];
        for (int k = 0; k < b.count; ++k) {
            float w = m->weights[v * b.count + k];
            if (w <= 0)
                continue;
            const float *R = b.rotations[k], *bp = b.positions[k], *br = b.rest_positions[k];
            // The vertex is taken relative to the bone's rest position, turned, then moved to the
            // bone's current place. A vertex at (1,0,0), with its bone resting at the origin,
            // turned 90 degrees about z and moved to (0,0,5), lands on (0,1,5). Bone rotations
            // thus count from the rest pose.
            float d[3] = {rp[0] - br[0], rp[1] - br[1], rp[2] - br[2]};
            for (int i = 0; i < 3; ++i) {
                p[i] += w * (R[3 * i] * d[0] + R[3 * i + 1] * d[1] + R[3 * i + 2] * d[2] + bp[i]);
                nn[i] += w * (R[3 * i] * rn[0] + R[3 * i + 1] * rn[1] + R[3 * i + 2] * rn[2]);
            }
        }
        // A weighted mean of differently turned normals comes out shorter than 1, so it is scaled
        // back; if they cancel out entirely it stays zero rather than being divided by zero.
        float len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
        for (int i = 0; i < 3; ++i) {
            m->positions[v * 3 + i] = p[i];
            m->normals[v * 3 + i] = len > 0 ? nn[i] / len : nn[i];
        }
    }
}

float model_radius(Model *model)
{
    // Compares squared lengths and takes one root at the end. The result is stored, so a later
    // change to the vertices does not alter it.
    if (model->radius < 0) {
        float most = 0;
        for (const Mesh &m : model->meshes)
            for (size_t k = 0; k + 2 < m.positions.size(); k += 3)
                most = std::max(most, m.positions[k] * m.positions[k] + m.positions[k + 1] * m.positions[k + 1] +
                                          m.positions[k + 2] * m.positions[k + 2]);
        model->radius = std::sqrt(most);
    }
    return model->radius;
}

void draw_model(Model *model, const float position[3], const float rotation[12], const BonePoses *bones)
{
    float distance = std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2]);
    // The cast is needed because skinning writes into the shared, cached mesh. Two objects using
    // one model must each be skinned right before being drawn, and passing no bones shows whatever
    // pose was set last.
    Model *m = const_cast<Model *>(model_variant(model, distance));
    place(position, rotation);
    for (Mesh &mesh : m->meshes) {
        if (mesh.shininess == -1)
            break;
        GLfloat specular[4] = {mesh.specular[0], mesh.specular[1], mesh.specular[2], mesh.specular[3]};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        // GL rejects a shininess above 128 and would keep the previous mesh's value.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::max(0.125f, std::min(128.0f, mesh.shininess)));
        if (bones)
            skin_mesh(&mesh, *bones);
        if (mesh.display_list)
            glCallList(mesh.display_list);
        else
            draw_arrays(mesh);
        model_triangles_drawn += mesh.triangle_count;
    }
    glPopMatrix();
}

void draw_model_reflective(Model *model, const float position[3], const float rotation[12], const BonePoses *bones)
{
    if (!model->has_reflective)
        return;
    float distance = std::sqrt(position[0] * position[0] + position[1] * position[1] + position[2] * position[2]);
    Model *m = const_cast<Model *>(model_variant(model, distance));
    place(position, rotation);
    for (Mesh &mesh : m->meshes) {
        if (mesh.shininess != -1)
            continue;
        if (bones)
            skin_mesh(&mesh, *bones);
        // The reflective pass adds colours without weighting them by alpha, so the reflectivity is
        // multiplied in here: a reflectivity of 0.5 and a red of 0.8 give 0.4.
        glColor4f(mesh.specular[3] * mesh.specular[0], mesh.specular[3] * mesh.specular[1],
                  mesh.specular[3] * mesh.specular[2], 1);
        if (!gl_caps.has_fragment_shader) {
            // The fixed pipeline works out s and t from the normal and the view direction, in
            // place of the mesh's own coordinates. It is switched off after drawing so that later
            // parts use theirs again.
            glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
            glEnable(GL_TEXTURE_GEN_S);
            glEnable(GL_TEXTURE_GEN_T);
        }
        if (mesh.display_list)
            glCallList(mesh.display_list);
        else
            draw_arrays(mesh);
        if (!gl_caps.has_fragment_shader) {
            glDisable(GL_TEXTURE_GEN_S);
            glDisable(GL_TEXTURE_GEN_T);
        }
        model_triangles_drawn += mesh.triangle_count;
    }
    glPopMatrix();
}

// Each list starts with its count and puts a comma after every entry but the last. The loops stop
// at vertex_count, not at the array size, so a boned mesh is written in its current pose without
// the rest copy.
void export_pov_mesh(const Mesh &m, GameFile *f)
{
    gf_printf(f, "mesh2 {\n");
    gf_printf(f, "\tvertex_vectors {\n\t\t%d\n", m.vertex_count);
    for (int v = 0; v < m.vertex_count; ++v)
        gf_printf(f, "\t\t<%f,%f,%f>%s\n", m.positions[v * 3], m.positions[v * 3 + 1], m.positions[v * 3 + 2],
                  v + 1 < m.vertex_count ? "," : "");
    gf_printf(f, "\t}\n\tnormal_vectors {\n\t\t%d\n", m.vertex_count);
    for (int v = 0; v < m.vertex_count; ++v)
        gf_printf(f, "\t\t<%f,%f,%f>%s\n", m.normals[v * 3], m.normals[v * 3 + 1], m.normals[v * 3 + 2],
                  v + 1 < m.vertex_count ? "," : "");
    gf_printf(f, "\t}\n\tuv_vectors {\n\t\t%d\n", m.vertex_count);
    for (int v = 0; v < m.vertex_count; ++v)
        gf_printf(f, "\t\t<%f,%f>%s\n", m.texcoords[v * 2], m.texcoords[v * 2 + 1], v + 1 < m.vertex_count ? "," : "");
    gf_printf(f, "\t}\n\tface_indices {\n\t\t%d\n", m.triangle_count);
    for (int t = 0; t < m.triangle_count; ++t)
        gf_printf(f, "\t\t<%d,%d,%d>%s\n", m.triangles[3 * t], m.triangles[3 * t + 1], m.triangles[3 * t + 2],
                  t + 1 < m.triangle_count ? "," : "");
    gf_printf(f, "\t}\n}\n");
}
