// Track sources, track archives and downloaded tracks.
#include "net/track_travel.h"

#include "net/transfer.h"

#include "files/archive.h"
#include "files/digest.h"
#include "files/file_index.h"
#include "files/game_file.h"
#include "files/paths.h"
#include "race/demo.h"
#include "track/track.h"
#include "track/track_list.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

// Declared extern in the header: a const array at namespace scope would otherwise be private to
// this source file.
const char downloads_folder[] = "downloads";

namespace
{

const char source_head[] = "RVSRC1";
// Shared by both ends: track_bundle_make refuses a folder with more members, and
// track_bundle_unpack hands the same limit to the archive reader.
const size_t max_members = 512;

bool ends_with(const std::string &text, const char *suffix)
{
    size_t n = strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// A member name: plain names joined by '/', none empty or hidden, at most
// four deep.
bool plain_member(const std::string &name)
{
    if (name.empty() || name.size() > 200)
        return false;
    int depth = 0;
    size_t from = 0;
    for (;;) {
        size_t slash = name.find('/', from);
        std::string part = name.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        // Each part counts as one level, the file's own name included: "a/b/c/d" passes and
        // "a/b/c/d/e" fails at its fifth part.
        if (!plain_track_folder(part) || ++depth > 4)
            return false;
        for (char c : part)
            if ((unsigned char)c < 32 || c == 127 || c == ':')
                return false;
        if (slash == std::string::npos)
            return true;
        // After a trailing slash this equals the name's size, which substr still accepts: the next
        // part is then empty and is judged like the others.
        from = slash + 1;
    }
}

bool write_file(const fs::path &path, const uint8_t *bytes, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(bytes, 1, size, f) == size;
    // The file is closed even after a short write. The close result counts too, because buffered
    // bytes may reach the disk only then and a full disk shows up here.
    return fclose(f) == 0 && ok;
}

} // namespace

std::string track_source_text(const TrackSource &s)
{
    std::string text = std::string(source_head) + "\n" + digest_hex(s.digest) + "\n";
    // The name gets a line of its own because it may hold spaces, while the fields before it are
    // split at spaces.
    if (s.generated)
        text += "generated " + std::to_string(s.mark.version) + " " + std::to_string(s.mark.seed) + " " + s.mark.style +
                " " + std::to_string(s.mark.design) + "\n" + s.mark.name + "\n";
    return text;
}

bool track_source_parse(const std::string &text, TrackSource *s)
{
    *s = TrackSource();
    std::istringstream in(text);
    std::string head, hex, line;
    if (!std::getline(in, head) || head != source_head || !std::getline(in, hex) || hex.size() != 40)
        return false;
    for (int i = 0; i < 20; ++i) {
        unsigned v;
        // sscanf alone would take a pair such as "+5" or " 5" as a number, so both characters must
        // also be hex digits. The length of 40 checked above keeps the last index, 39, inside the
        // text.
        if (sscanf(hex.c_str() + 2 * i, "%2x", &v) != 1 || !isxdigit((unsigned char)hex[2 * i]) ||
            !isxdigit((unsigned char)hex[2 * i + 1]))
            return false;
        s->digest[i] = (uint8_t)v;
    }
    // A text that ends after the digest is complete: it describes a track without a generator
    // mark.
    if (!std::getline(in, line))
        return true;
    int version = 0, design = 0;
    unsigned seed = 0;
    char style[16] = {};
    std::string name;
    // A mark line that is malformed or out of range does not fail the parse. The source then
    // counts as not generated and its digest can still be used. The width 15 leaves room for the
    // terminating zero in style.
    if (sscanf(line.c_str(), "generated %d %u %15[a-z] %d", &version, &seed, style, &design) == 4 &&
        std::getline(in, name) && version > 0 && design >= 0 && !name.empty() && name.size() <= 60) {
        s->generated = true;
        s->mark.version = version;
        s->mark.seed = seed;
        s->mark.style = style;
        s->mark.design = design;
        s->mark.name = name;
    }
    return true;
}

bool track_source_of(const std::string &folder, TrackSource *s)
{
    *s = TrackSource();
    if (!track_digest(folder, s->digest))
        return false;
    TrackgenMark mark;
    // The same lower bound on the version as in track_source_parse, so a mark that the other end
    // would ignore is not announced.
    if (trackgen_mark_read(folder, &mark) && mark.version > 0) {
        s->generated = true;
        s->mark = mark;
    }
    return true;
}

bool track_bundle_make(const std::string &folder, std::string *bytes)
{
    std::string prefix = folder + "/";
    std::vector<std::string> members;
    for (const char *const *n = gf_list_names(); *n; ++n) {
        std::string name = *n;
        // The prefix ends in a slash, so the folder "oval" does not pick up files of "oval2".
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string member = name.substr(prefix.size());
        if (plain_member(member) && !ends_with(member, ".rvdemo"))
            members.push_back(member);
    }
    if (members.empty() || members.size() > max_members)
        return false;
    std::string header, body;
    for (const std::string &member : members) {
        GameFile *f = gf_open(track_file(folder, member).c_str(), "rb");
        if (!f)
            return false;
        size_t before = body.size();
        char block[8192];
        size_t n;
        // Reading stops soon after the body passes the limit, so a huge file is not held in memory
        // whole. The size noted for such a cut file doesn't matter, since the check below then
        // refuses the archive.
        while ((n = gf_read(f, block, sizeof block)) > 0 && body.size() <= (size_t)TRANSFER_MAX_BYTES)
            body.append(block, n);
        gf_close(f);
        // A header line holds only size and name. The bodies follow in the same order, so files of
        // 10 and 20 bytes begin 0 and 10 bytes after the "-" line.
        header += std::to_string(body.size() - before) + " " + member + "\n";
        if (body.size() + header.size() > (size_t)TRANSFER_MAX_BYTES)
            return false;
    }
    *bytes = header + "-\n" + body;
    return true;
}

bool track_bundle_unpack(const std::vector<uint8_t> &bytes, const std::string &folder, std::string *error)
{
    if (!plain_track_folder(folder)) {
        *error = "the server's track name can't be a folder name here";
        return false;
    }
    std::vector<ArchiveMember> members;
    // An empty download gets no stream and ends in the same error as a bad header. The stream is
    // opened for reading only, so the cast does not lead to writes into the const bytes.
    FILE *in = bytes.empty() ? nullptr : fmemopen((void *)bytes.data(), bytes.size(), "rb");
    bool header = in && archive_read_header(in, &members, max_members);
    if (in)
        fclose(in);
    bool ground = false;
    for (const ArchiveMember &m : members) {
        // Offsets count from the start of the whole archive, header included. The members are
        // checked before any folder is made, so a refused archive leaves the disk as it was.
        if (!plain_member(m.name) || (size_t)m.offset + (size_t)m.size > bytes.size()) {
            header = false;
            break;
        }
        // Either form of the ground will do, but only at the top of the track: the full member
        // name is compared, so one in a subfolder does not count.
        ground |= m.name == "terrain.hf" || m.name == "terrain.hf.gz";
    }
    if (!header || !ground) {
        *error = "the track from the server is not a whole track";
        return false;
    }
    const char *home = home_game_dir();
    if (!home) {
        *error = "there is no home folder to keep it in";
        return false;
    }
    fs::path downloads = fs::path(home) / downloads_folder, target = downloads / folder;
    std::error_code failed;
    fs::create_directories(downloads, failed);
    // The scratch folder lies inside downloads so that the renames below stay on one file system.
    // mkdtemp replaces the X's in this string, which afterwards is the real path.
    std::string pattern = (downloads / ".incoming-XXXXXX").string();
    if (failed || !mkdtemp(pattern.data())) {
        *error = "can't make a folder in " + downloads.string();
        return false;
    }
    fs::path scratch = pattern, built = scratch / "track";
    bool written = true;
    for (const ArchiveMember &m : members) {
        fs::path path = built / m.name;
        fs::create_directories(path.parent_path(), failed);
        // Once a member fails, written stays false and no later member is written.
        written = written && !failed && write_file(path, bytes.data() + m.offset, (size_t)m.size);
    }
    // The older download goes aside and is removed only when the new one
    // is in.
    bool placed = false;
    if (written) {
        // A missing target is not an error here: failed is cleared and the new track moves
        // straight in. An older one must be moved away first, since a rename can't replace a
        // folder that has files in it.
        bool older = fs::exists(target, failed);
        if (older)
            fs::rename(target, scratch / "older", failed);
        if (!failed) {
            fs::rename(built, target, failed);
            placed = !failed;
        }
        // Put back before the scratch folder, which holds the older track at this point, is
        // deleted.
        if (!placed && older && fs::exists(scratch / "older"))
            fs::rename(scratch / "older", target, failed);
    }
    // Runs on success and failure alike. Its own error is not reported, because the result depends
    // only on written and placed.
    fs::remove_all(scratch, failed);
    file_index_reset();
    if (!written || !placed) {
        *error = "can't write the track into " + target.string();
        return false;
    }
    return true;
}

std::string track_folder_matching(const std::string &folder, const uint8_t digest[20])
{
    // The order matters: the download is looked at only when the folder itself has no track or one
    // with another digest.
    for (const std::string &candidate : {folder, std::string(downloads_folder) + "/" + folder}) {
        uint8_t own[20];
        if (track_digest(candidate, own) && memcmp(own, digest, 20) == 0)
            return candidate;
    }
    return std::string();
}
