// Writing and reading rutvale-trackgen's mark.
#include "track/trackgen_mark.h"

#include "files/game_file.h"
#include "track/track_list.h"

#include <cctype>
#include <cstdio>
#include <cstring>

// Writes, recognises and reads the one-line mark of a generated track. trackgen_mark_parse scans
// for the same wording that trackgen_mark_text prints, so the two must change together. Its return
// value depends on the opening words alone; details are filled in only when the whole line fits,
// and version stays 0 otherwise.
const char trackgen_mark_file[] = "trackgen.txt";

namespace
{

const char mark_head[] = "Made by rutvale-trackgen";

} // namespace

std::string trackgen_mark_text(const TrackgenMark &m)
{
    char text[256];
    snprintf(text, sizeof text, "%s %d from seed %u, style %s, design %d, named \"", mark_head, m.version, m.seed,
             m.style.c_str(), m.design);
    // The name is added outside the fixed buffer, so its length is not limited by it.
    return text + m.name + "\".\n";
}

bool trackgen_mark_parse(const std::string &text, TrackgenMark *m)
{
    // sizeof counts the terminator, hence the - 1 here and below.
    if (text.compare(0, sizeof mark_head - 1, mark_head) != 0)
        return false;
    *m = TrackgenMark();
    int version = 0, design = 0, used = 0;
    unsigned seed = 0;
    char style[16] = {};
    // %n is not counted in sscanf's result, so 4 is a full match of the values; `used` stays 0
    // unless the text matched up to the opening quote of the name.
    if (sscanf(text.c_str() + sizeof mark_head - 1, " %d from seed %u, style %15[a-z], design %d, named \"%n", &version,
               &seed, style, &design, &used) != 4 ||
        used == 0 || version <= 0)
        return true; // an older mark: known as the generator's, nothing more
    // The last quote ends the name, so a name may itself contain quotes.
    size_t from = sizeof mark_head - 1 + (size_t)used, end = text.rfind('"');
    // With no closing quote, rfind finds the opening one, just before `from`.
    if (end == std::string::npos || end < from || design < 0)
        return true;
    m->version = version;
    m->seed = seed;
    m->style = style;
    m->design = design;
    m->name = text.substr(from, end - from);
    return true;
}

std::string trackgen_folder_of(const std::string &name)
{
    std::string folder;
    for (unsigned char c : name) {
        // "Rabbit  Hill!" becomes "rabbit-hill-", since a dash is never added after another or at
        // the start; the loop below removes the last one.
        if (isalnum(c) && c < 128)
            folder += (char)tolower(c);
        else if (!folder.empty() && folder.back() != '-')
            folder += '-';
    }
    while (!folder.empty() && folder.back() == '-')
        folder.pop_back();
    return folder.substr(0, 40);
}

bool trackgen_mark_read(const std::string &folder, TrackgenMark *mark)
{
    GameFile *f = gf_open(track_file(folder, trackgen_mark_file).c_str(), "rb");
    if (!f)
        return false;
    char buffer[512];
    size_t n = gf_read(f, buffer, sizeof buffer);
    gf_close(f);
    return trackgen_mark_parse(std::string(buffer, n), mark);
}
