// A race server's lap records: the table's file and wire forms, and the
// record lap's demo.
#include "net/records.h"

#include "platform/tick_math.h"
#include "platform/utf8.h"
#include "race/snapshot.h"
#include "race/timing.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace
{

// A field as kept: at most the longest, cut by whole characters, no
// separators or control bytes.
std::string field(const std::string &s)
{
    std::string out = utf8_plain(s, LAP_RECORD_TEXT_MAX);
    // A '|' left in a name would split its line into too many fields, and lap_records_parse would
    // skip the lap.
    std::replace(out.begin(), out.end(), '|', ' ');
    return out;
}

// The length byte is taken after cleaning, so it matches the bytes that follow even when the text
// was cut.
void put_text(WireWriter *w, const std::string &s)
{
    std::string f = field(s);
    w->u8((int)f.size());
    w->text(f, LAP_RECORD_TEXT_MAX);
}

// Moves `*at` past the text only on success. With `*at` 10 and a length byte of 5, the message
// must have at least 16 bytes. The text is cleaned again here, since the sender may not have done
// it.
bool get_text(const uint8_t *b, int length, int *at, std::string *s)
{
    if (*at >= length)
        return false;
    int n = b[*at];
    if (n > LAP_RECORD_TEXT_MAX || *at + 1 + n > length)
        return false;
    *s = field(std::string((const char *)b + *at + 1, (size_t)n));
    *at += 1 + n;
    return true;
}

} // namespace

// The track's name is not in the text, and lap_records_parse leaves `track` as it was.
std::string lap_records_text(const LapRecords &r)
{
    std::string text = "RVREC1\n";
    for (const LapRecord &lap : r.laps)
        text +=
            std::to_string(lap.ticks) + "|" + field(lap.name) + "|" + field(lap.bike) + "|" + field(lap.date) + "\n";
    return text;
}

bool lap_records_parse(const std::string &text, LapRecords *records)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != "RVREC1")
        return false;
    // Cleared only once the header has matched, so text that is no table leaves the old laps in
    // place.
    records->laps.clear();
    while (std::getline(in, line) && records->laps.size() < LAP_RECORDS_KEPT) {
        // Exactly four fields, empty ones too.
        std::vector<std::string> parts(1);
        // Stops splitting at five parts: a fifth is enough to show the line is bad, and further
        // separators add nothing to the vector.
        for (char c : line)
            if (c != '|')
                parts.back() += c;
            else if (parts.size() < 5)
                parts.emplace_back();
        if (parts.size() != 4)
            continue;
        LapRecord lap;
        char extra;
        // `extra` catches trailing characters: "123" converts one item and passes, "123x" converts
        // two and is skipped.
        if (sscanf(parts[0].c_str(), "%d%c", &lap.ticks, &extra) != 1 || lap.ticks <= 0 || lap.ticks > 1 << 24)
            continue;
        lap.name = field(parts[1]), lap.bike = field(parts[2]), lap.date = field(parts[3]);
        records->laps.push_back(lap);
    }
    // Best first, whatever order the file had.
    std::stable_sort(records->laps.begin(), records->laps.end(),
                     [](const LapRecord &a, const LapRecord &b) { return a.ticks < b.ticks; });
    return true;
}

// Needs `laps` sorted best first. An equal time goes behind those already there: 200 put into 100,
// 200, 200, 300 gets place 3, so the earlier rider keeps the higher place.
int lap_records_insert(LapRecords *r, const LapRecord &lap)
{
    if (lap.ticks <= 0)
        return -1;
    auto at = std::upper_bound(r->laps.begin(), r->laps.end(), lap.ticks,
                               [](int ticks, const LapRecord &l) { return ticks < l.ticks; });
    // Worked out before the insert, which may invalidate `at`.
    int place = (int)(at - r->laps.begin());
    if (place >= LAP_RECORDS_KEPT)
        return -1;
    LapRecord kept = lap;
    kept.name = field(lap.name), kept.bike = field(lap.bike), kept.date = field(lap.date);
    r->laps.insert(at, kept);
    // A full table briefly holds eleven laps; the slowest falls off.
    if (r->laps.size() > LAP_RECORDS_KEPT)
        r->laps.resize(LAP_RECORDS_KEPT);
    return place;
}

void lap_records_write(const LapRecords &r, WireWriter *w)
{
    put_text(w, r.track);
    int count = (int)std::min<size_t>(r.laps.size(), LAP_RECORDS_KEPT);
    w->u8(count);
    for (int i = 0; i < count; ++i) {
        const LapRecord &lap = r.laps[(size_t)i];
        w->u32((uint32_t)lap.ticks);
        put_text(w, lap.name);
        put_text(w, lap.bike);
        put_text(w, lap.date);
    }
}

bool lap_records_read(const uint8_t *b, int length, int at, LapRecords *records)
{
    // Filled apart and copied out at the end, so a message that breaks off midway leaves the
    // caller's table untouched.
    LapRecords r;
    if (!get_text(b, length, &at, &r.track) || at >= length)
        return false;
    int count = b[at++];
    if (count > LAP_RECORDS_KEPT)
        return false;
    for (int i = 0; i < count; ++i) {
        LapRecord lap;
        if (at + 4 > length)
            return false;
        // Capped while still unsigned: 0xFFFFFFFF becomes 16777216 rather than a negative time.
        lap.ticks = (int)std::min<uint32_t>(wire_u32(b, at), 1 << 24);
        at += 4;
        if (!get_text(b, length, &at, &lap.name) || !get_text(b, length, &at, &lap.bike) ||
            !get_text(b, length, &at, &lap.date))
            return false;
        r.laps.push_back(lap);
    }
    *records = r;
    return true;
}

std::string lap_record_line(const LapRecord &lap)
{
    return lap_time_text(lap.ticks) + "  " + lap.name + "  " + lap.bike + "  " + lap.date;
}

// The header has the four lines ghost_demo_valid reads back: version and rider count, track,
// outfit, number. The track goes in unchanged, because that check compares it exactly.
std::string lap_ghost_demo(const std::string &track, const RiderOutfit &o, const std::vector<uint8_t> &snapshots)
{
    std::string demo = "RV05 1 0 1 0\n" + track + "\n" + field(o.bike) + "|" + field(o.body_texture) + "|" +
                       field(o.bike_texture) + "|" + field(o.wheel_texture) + "|" + field(o.head_texture) + "\n" +
                       field(o.number) + "\n";
    demo.append(snapshots.begin(), snapshots.end());
    return demo;
}

bool ghost_demo_valid(const std::vector<uint8_t> &bytes, const std::string &track)
{
    // Four header lines, then whole ticks of one snapshot.
    size_t at = 0;
    // Each line may have at most 512 bytes before its line end, so bytes that are no demo are
    // refused without a long search.
    std::string lines[4];
    for (std::string &line : lines) {
        size_t end = at;
        while (end < bytes.size() && end - at < 512 && bytes[end] != '\n')
            ++end;
        if (end >= bytes.size() || bytes[end] != '\n')
            return false;
        line.assign((const char *)bytes.data() + at, end - at);
        at = end + 1;
    }
    int version, riders;
    // "RV05 1 0 1 0" gives version 5 and one rider; the rest of the line is not looked at.
    if (sscanf(lines[0].c_str(), "RV%d %d", &version, &riders) != 2 || version != 5 || riders != 1)
        return false;
    // Counts bytes, not ticks: with 39-byte snapshots, 78 is two whole ticks and passes, 80 is
    // refused, and so is a header with nothing after it.
    size_t ticks = bytes.size() - at;
    return lines[1] == track && ticks > 0 && ticks % SNAPSHOT_BYTES == 0;
}

std::string server_ghost_demo(const std::string &track)
{
    return "@" + track + "/serverlap.rvdemo";
}

std::string server_ride_demo(const std::string &track)
{
    return "@" + track + "/serverride.rvdemo";
}
