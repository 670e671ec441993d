// Series files, standings, the round classification, event line-ups and
// recording an entered event's result.
#include "race/series.h"

#include "files/file_index.h"
#include "files/game_file.h"
#include "physics/rider.h"
#include "platform/log.h"
#include "race/race.h"
#include "race/timing.h"
#include "track/track_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

// The index is the skill level: series_read turns the word in the file into it, and
// series_start_event passes it to race_start.
const char *const skill_words[3] = {"Novice", "Amateur", "Expert"};

// A quoted string, else one whitespace-delimited word.
bool read_text_item(GameFile *f, std::string *out)
{
    // Holds the 1023 characters the formats allow and the closing null; the sizes must change
    // together.
    char buffer[1024];
    if (gf_scanf(f, " \"%1023[^\"]\"", buffer) != 1 && gf_scanf(f, "%1023s", buffer) != 1)
        return false;
    *out = buffer;
    return true;
}

bool read_int(GameFile *f, int *out)
{
    return gf_scanf(f, "%d", out) == 1;
}

// Reads one event in file order: name, track folder, minutes, laps, moto points by place, round
// points by place. Any failure makes series_read reject the whole series.
bool read_event(GameFile *f, const TrackList &tracks, SeriesEvent *e)
{
    std::string folder;
    if (!read_text_item(f, &e->name) || !read_text_item(f, &folder))
        return false;
    // A series naming a track that is not in the list is refused when read, not when its race is
    // started.
    if (std::find(tracks.folders.begin(), tracks.folders.end(), folder) == tracks.folders.end())
        return false;
    e->folder = folder;
    if (!read_int(f, &e->minutes) || !read_int(f, &e->laps))
        return false;
    // A race must end: by laps, by minutes, or both; nothing absurd.
    if (e->minutes < 0 || e->minutes > 600 || e->laps < 0 || e->laps > 1000 || (e->minutes == 0 && e->laps == 0))
        return false;
    // Points are summed over up to SERIES_MAX_EVENTS events; a million a
    // place keeps every total inside an int.
    for (int &p : e->moto_points)
        if (!read_int(f, &p) || p < -SERIES_MAX_POINTS || p > SERIES_MAX_POINTS)
            return false;
    for (int &p : e->round_points)
        if (!read_int(f, &p) || p < -SERIES_MAX_POINTS || p > SERIES_MAX_POINTS)
            return false;
    return true;
}

// An event ends its round when its winner gets round points. Events with 0 there are earlier motos
// of a round still going on, so a points table must not give 0 to the winner of a round's last
// moto.
bool ends_round(const SeriesEvent &e)
{
    return e.round_points[0] != 0;
}

// The number of robots. They take rider indexes 0 to N - 1, and the local players follow from N.
int field(const Series &s)
{
    return (int)s.numbers.size();
}

// Robots and local players: the rider indexes of the standings.
int riders(const Series &s)
{
    return field(s) + s.players;
}

// Up to `count` 1-based positions from a standings line; how many read.
int line_positions(const char *line, int read[SLOTS + 1], int count)
{
    // A word, the end of the line or a number outside 1 to SLOTS stops the reading: "3 1 x 2"
    // gives two positions. Callers judge the line by the count.
    int n = 0;
    while (n < count) {
        char *end;
        long v = strtol(line, &end, 10);
        if (end == line || v < 1 || v > SLOTS)
            break;
        read[n++] = (int)v;
        line = end;
    }
    return n;
}

// The first event of the round that event `last` ends.
int round_start(const Series &s, int last)
{
    // Walks back until the event before ends a round. If events 1 and 3 end rounds, event 3 gives
    // 2 and event 1 gives 0.
    int first = last;
    while (first > 0 && !ends_round(s.events[first - 1]))
        --first;
    return first;
}

bool write_standings(const Series &s)
{
    // Written beside the old file and renamed over it: a crash or a full
    // disk mid-write leaves the standings as they were.
    GameFile *f = gf_open_new(s.standings_file.c_str());
    if (!f)
        return false;
    // One line per completed event, with positions from 1 in the file and from 0 in memory. The
    // line must hold a position for every rider, as its length is how series_read_standings finds
    // the number of players.
    for (int e = 0; e < s.completed; ++e) {
        for (int r = 0; r < riders(s); ++r)
            gf_printf(f, "%d ", s.events[e].positions[r] + 1);
        gf_printf(f, "\n");
    }
    return gf_replace(f, s.standings_file.c_str());
}

} // namespace

// Reads a series whole or not at all: on any failure `s` is left empty. The loop runs once, so
// that each break reaches the one place where the file is closed.
bool series_read(const char *file_name, const TrackList &tracks, Series *s, bool debug)
{
    *s = Series();
    GameFile *f = gf_open((std::string("@") + file_name).c_str(), "rb");
    if (!f)
        return false;
    bool ok = false;
    char word[1024];
    int n = 0, events = 0;
    do {
        if (!read_text_item(f, &s->name))
            break;
        // Fewer robots than SLOTS, so at least one gate is left for a player.
        if (gf_scanf(f, "%d %1023s", &n, word) != 2 || n < 0 || n >= SLOTS)
            break;
        // An unknown skill word counts as Expert.
        s->skill = 2;
        for (int i = 0; i < 3; ++i)
            if (strcmp(word, skill_words[i]) == 0)
                s->skill = i;
        s->numbers.resize((size_t)n);
        // Once a number fails, the rest are not read.
        bool numbers_ok = true;
        for (int &number : s->numbers)
            numbers_ok = numbers_ok && read_int(f, &number);
        if (!numbers_ok || !read_int(f, &events) || events < 1 || events > SERIES_MAX_EVENTS)
            break;
        s->events.resize((size_t)events);
        bool events_ok = true;
        for (SeriesEvent &e : s->events)
            if (!(events_ok = read_event(f, tracks, &e)))
                break;
        ok = events_ok;
    } while (false);
    gf_close(f);
    if (!ok) {
        *s = Series();
        return false;
    }
    s->file = file_name;
    // "a.series" gets "@a.series_standings". That name does not end in ".series", so
    // series_load_all does not take it for a series.
    s->standings_file = "@" + s->file + "_standings";
    if (debug) {
        zeph_log("series %s (%s)\n", file_name, s->name.c_str());
        for (const SeriesEvent &e : s->events)
            zeph_log("  event %s (%s)\n", e.folder.c_str(), e.name.c_str());
    }
    return true;
}

void series_load_all(SeriesList *list, const TrackList &tracks, bool debug)
{
    list->series.clear();
    for (const char *const *name = gf_list_names(); *name; ++name) {
        size_t len = strlen(*name);
        // The length is tested first, so the pointer below cannot start before the name.
        if (len < 7 || strcmp(*name + len - 7, ".series") != 0)
            continue;
        Series s;
        if (!series_read(*name, tracks, &s, debug))
            continue;
        series_read_standings(&s);
        list->series.push_back(std::move(s));
    }
    list->selected = 0;
    // The entered indexes pointed into the old list. With them cleared, a race still running from
    // before the reload records nothing.
    list->entered_series = list->entered_event = -1;
}

void series_read_standings(Series *s)
{
    s->completed = 0;
    s->players = 1;
    GameFile *f = gf_open(s->standings_file.c_str(), "rb");
    // No file means a series not yet begun: one player and no completed events.
    if (!f) {
        series_classify(s);
        return;
    }
    // The first line's length tells the players: N + 1 to N + 4 positions
    // (never more than the gates). A line cut short ends the results there.
    char line[1024];
    for (SeriesEvent &e : s->events) {
        if (!gf_gets(f, line, sizeof line))
            break;
        int read[SLOTS + 1];
        int n = line_positions(line, read, SLOTS + 1);
        if (s->completed == 0) {
            // With 20 robots, a first line of 22 positions means 2 players.
            int players = n - field(*s);
            if (players < 1 || players > MAX_LOCAL_PLAYERS || n > SLOTS)
                break;
            s->players = players;
        }
        // Later lines need a position for each rider; extra ones are ignored.
        if (n < riders(*s))
            break;
        for (int r = 0; r < riders(*s); ++r)
            e.positions[r] = read[r] - 1;
        ++s->completed;
    }
    gf_close(f);
    if (s->completed == 0)
        s->players = 1;
    series_classify(s);
}

// Works out the round ranks afresh from the positions of the completed events, so it must be
// called after those or `completed` change. A round still going on gets no ranks yet.
void series_classify(Series *s)
{
    // The local hides the function of the same name, hence the leading colons.
    const int riders = ::riders(*s);
    long accumulator[SLOTS] = {};
    for (int e = 0; e < s->completed; ++e) {
        SeriesEvent &ev = s->events[e];
        // Moto points add up over a round: 25 + 20 = 45 loses to 22 + 25 = 47. The clamp keeps the
        // position inside the table.
        for (int r = 0; r < riders; ++r)
            accumulator[r] += ev.moto_points[std::clamp(ev.positions[r], 0, SLOTS - 1)];
        if (!ends_round(ev))
            continue;
        // Each rider is ranked once: the most moto points first, on equal
        // points the better place in this moto, then the lower index.
        bool ranked[SLOTS] = {};
        // Each pass picks the best rider not yet ranked. There are as many passes as riders, so
        // `best` is found each time.
        for (int rank = 0; rank < riders; ++rank) {
            int best = -1;
            for (int r = 0; r < riders; ++r) {
                if (ranked[r])
                    continue;
                if (best < 0 || accumulator[r] > accumulator[best] ||
                    (accumulator[r] == accumulator[best] && ev.positions[r] < ev.positions[best]))
                    best = r;
            }
            ev.round_ranks[best] = rank;
            ranked[best] = true;
        }
        // The next round starts level.
        std::fill(accumulator, accumulator + riders, 0L);
    }
}

// Fills the gates: 0 is an empty one, the others hold a robot's number or a local player, each
// with its own offset. The first event takes riders in index order; later ones let them pick by
// the previous result.
void series_lineup(const Series &s, int lineup[SLOTS], int players)
{
    std::fill(lineup, lineup + SLOTS, 0);
    int n = field(s);
    // Before the first event the players are the list's; after it, the
    // standings' own.
    int all = s.completed == 0 ? std::clamp(n + players, n + 1, (int)SLOTS) : riders(s);
    // Each local player by name: player p starts from their own gate.
    auto value = [&](int rider) {
        return rider >= n ? LINEUP_PLAYER + std::min(rider - n, MAX_LOCAL_PLAYERS - 1)
                          : LINEUP_NUMBER + s.numbers[rider];
    };
    if (s.completed == 0) {
        for (int i = 0; i < all; ++i)
            lineup[i] = value(i);
        return;
    }
    // The gates in the order they are picked. A small field uses every other gate from 6 to 34; a
    // larger one starts at 10 and works outwards, 9, 11, 8, 12 and so on to 0 and 20, then takes
    // 21 upwards. That covers each gate once.
    int picks[SLOTS];
    if (all <= 15) {
        for (int k = 0; k < 15; ++k)
            picks[k] = 6 + 2 * k;
    } else {
        int k = 0;
        picks[k++] = 10;
        for (int d = 1; d <= 10; ++d) {
            picks[k++] = 10 - d;
            if (10 + d <= 20)
                picks[k++] = 10 + d;
        }
        for (int slot = 21; slot < SLOTS; ++slot)
            picks[k++] = slot;
    }
    // Picks go from the last of the previous event to its winner.
    const SeriesEvent &previous = s.events[s.completed - 1];
    int k = 0;
    // Riders sharing a position pick in index order, as those without a place all hold the last
    // one. With places 2, 0 and 1, rider 0 gets gate 6, rider 2 gate 8 and the winner, rider 1,
    // gate 10.
    for (int position = all - 1; position >= 0; --position)
        for (int rider = 0; rider < all; ++rider)
            if (std::min(previous.positions[rider], all - 1) == position)
                lineup[picks[k++]] = value(rider);
}

// Once an event is completed the count is fixed, since the positions are stored for that many
// riders. Before that it is the list's, held to the gates the robots leave; series_read made sure
// there is at least one.
int series_event_players(const SeriesList &list, const Series &s)
{
    if (s.completed > 0)
        return s.players;
    return std::clamp(list.players, 1, std::min((int)MAX_LOCAL_PLAYERS, SLOTS - field(s)));
}

// Starts the next event that has no result. Only an entered one is marked in the list, and
// series_record_result needs that mark before it writes anything.
bool series_start_event(SeriesList *series, Sim *sim, TrackList *tracks, int index, bool entered, bool record_demo)
{
    SeriesList &list = *series;
    if (index < 0 || index >= (int)list.series.size())
        return false;
    Series &s = list.series[index];
    // The series is over: there is no event to start.
    if (s.completed >= (int)s.events.size())
        return false;
    // Entering the series already entered does nothing.
    if (entered && list.entered_series == index)
        return false;
    const SeriesEvent &e = s.events[s.completed];
    // The track list may have been looked over again since the series was
    // read; a track gone since cannot be raced.
    if (!track_list_select(tracks, e.folder))
        return false;
    sim->settings.track_folder = e.folder;
    sim->settings.track_name = tracks->names[(size_t)tracks->selected];
    int players = series_event_players(list, s);
    int lineup[SLOTS];
    series_lineup(s, lineup, players);
    // The hook keeps a bare pointer to the list, which must therefore stay where it is for as long
    // as the race may report.
    sim->results_hook.report = [](void *context, Sim *race) {
        series_record_result(static_cast<SeriesList *>(context), race);
    };
    sim->results_hook.context = series;
    if (!race_start(sim, lineup, false, record_demo, e.minutes * 60 * TICKS_PER_SECOND, e.laps, s.skill,
                    (unsigned)sim->race.tick))
        return false;
    // Reached only when the race has started, so a failed start does not mark the series as
    // entered.
    if (entered) {
        // The first entered event fixes how many players the standings count.
        s.players = players;
        list.entered_series = index;
        list.entered_event = s.completed;
    }
    return true;
}

// The event counts as running while it is still the next without a result; for an entered one the
// list's marks must name it too. Recording the result moves `completed` on and ends this.
bool series_event_running(const SeriesList &list, int index, int event, bool entered)
{
    if (index < 0 || index >= (int)list.series.size())
        return false;
    return list.series[(size_t)index].completed == event &&
           (!entered || (list.entered_series == index && list.entered_event == event));
}

bool series_restart_event(SeriesList *list, Sim *sim, TrackList *tracks, int index, int event, bool entered,
                          bool record_demo)
{
    // Tested before the marks are cleared below, because the test reads them.
    if (!series_event_running(*list, index, event, entered))
        return false;
    // The race left is no result: nothing is recorded as it stands.
    sim->results_hook = ResultsHook();
    // series_start_event refuses a series already entered, so the marks must go first. It sets the
    // hook and the marks again if the race starts.
    list->entered_series = list->entered_event = -1;
    return series_start_event(list, sim, tracks, index, entered, record_demo);
}

// Turns the race's order into positions by rider index, then stores them in the entered event and
// ranks the rounds.
void series_record_result(SeriesList *series, Sim *sim)
{
    SeriesList &list = *series;
    if (list.entered_series < 0 || list.entered_series >= (int)list.series.size())
        return;
    Series &s = list.series[list.entered_series];
    // The result belongs to the event that was entered. If the series has moved on since, the
    // entry is dropped instead of counting for another event.
    if (s.completed != list.entered_event || s.completed >= (int)s.events.size()) {
        list.entered_series = list.entered_event = -1;
        return;
    }
    SeriesEvent &e = s.events[s.completed];
    int n = field(s), all = riders(s);
    // Everyone begins in last place; riders not found in the order below keep it and share it.
    for (int r = 0; r < all; ++r)
        e.positions[r] = all - 1;
    const RaceState &race = sim->race;
    // The order of these slots gives the player index, which is added to the number of robots.
    int own[MAX_LOCAL_PLAYERS];
    int locals = local_player_slots(race, own);
    bool final = race.results_final;
    const RaceOrder &order = final ? race.final_order : race.order;
    // Counts the riders matched to the series. One who is not in it takes no place, so those
    // behind move up.
    int rank = 0;
    std::vector<bool> placed((size_t)all, false);
    for (int i = 0; i < order.count; ++i) {
        int slot = order.entries[i].slot;
        const RiderSlot &rs = race.slots[slot];
        if (!rs.rider)
            continue;
        if (is_own_slot(rs)) {
            // Local player p is rider index N + p.
            int r = n + (int)(std::find(own, own + locals, slot) - own);
            // Before the results are final, a local player gets a place only after finishing
            // without a cutting penalty. Robots are placed as they run.
            if (r < all && !placed[(size_t)r] &&
                (final || (is_finished(sim, slot) && cutting_penalty(*sim, slot) == 0))) {
                e.positions[r] = rank++;
                placed[(size_t)r] = true;
            }
            continue;
        }
        const char *plate = rs.rider->number;
        // Robots are matched by plate. `placed` lets two robots with the same number each take a
        // place, the lower index first.
        for (int r = 0; r < n; ++r)
            if (!placed[(size_t)r] && std::to_string(s.numbers[r]) == plate) {
                e.positions[r] = rank++;
                placed[(size_t)r] = true;
                break;
            }
    }
    // Counted before ranking and writing, as both look at completed events only.
    ++s.completed;
    series_classify(&s);
    // A second report of the same race then finds nothing entered and returns.
    list.entered_series = list.entered_event = -1;
    write_standings(s);
}

// Positions stay in memory but are no longer read, as the loops stop at `completed`. The standings
// file is not touched here.
void series_reset(Series *s)
{
    s->completed = 0;
    series_classify(s);
}

// Adds up the round points by rank, so series_classify must have run. A round still going on adds
// nothing.
std::vector<int> series_totals(const Series &s)
{
    std::vector<int> totals((size_t)riders(s), 0);
    for (int e = 0; e < s.completed; ++e) {
        const SeriesEvent &ev = s.events[e];
        if (!ends_round(ev))
            continue;
        for (int r = 0; r < riders(s); ++r)
            totals[(size_t)r] += ev.round_points[std::clamp(ev.round_ranks[r], 0, SLOTS - 1)];
    }
    return totals;
}

// Builds the table as text: a heading, then blocks of rows with the riders in order of their
// totals.
Standings series_standings(const Series &s)
{
    Standings out;
    char text[1024];
    int events = (int)s.events.size();
    // The 900 character limit keeps a long name from pushing the fixed words out of the buffer.
    if (s.completed < events)
        snprintf(text, sizeof text, "Next Event: %.900s", s.events[s.completed].name.c_str());
    else
        snprintf(text, sizeof text, "%.900s Final Standings", s.name.c_str());
    out.heading = text;

    // The rounds: the event that ends each (the last events may end none).
    std::vector<int> round_last;
    for (int e = 0; e < events; ++e)
        if (ends_round(s.events[e]))
            round_last.push_back(e);
    int n = field(s);
    std::vector<int> totals = series_totals(s);
    int latest = -1; // the latest completed round's last event
    for (int e : round_last)
        if (e < s.completed)
            latest = e;
    std::vector<int> order((size_t)riders(s));
    for (int r = 0; r < riders(s); ++r)
        order[(size_t)r] = r;
    // Equal totals are settled by the rank in the latest completed round. Before any round is
    // complete the stable sort leaves riders in index order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (totals[(size_t)a] != totals[(size_t)b])
            return totals[(size_t)a] > totals[(size_t)b];
        return latest >= 0 && s.events[latest].round_ranks[a] < s.events[latest].round_ranks[b];
    });

    int rounds = (int)round_last.size();
    // Eight rounds to a block: ten rounds give Rd 1 to 8 and Rd 9 to 10, both with the number and
    // total columns. The first block is built even when there are no rounds.
    for (int block = 0; block == 0 || block * 8 < rounds; ++block) {
        std::vector<StandingsRow> rows;
        StandingsRow heading;
        heading.cells = {"No.", "Total"};
        for (int rd = block * 8; rd < std::min(rounds, block * 8 + 8); ++rd)
            heading.cells.push_back("Rd " + std::to_string(rd + 1));
        rows.push_back(heading);
        for (int r : order) {
            StandingsRow row;
            row.player = r >= n;
            // The first local player shows as 999, the next ones as P2, P3 and so on.
            row.cells.push_back(r == n  ? "999"
                                : r > n ? "P" + std::to_string(r - n + 1)
                                        : std::to_string(s.numbers[r]));
            row.cells.push_back(std::to_string(totals[(size_t)r]));
            for (int rd = block * 8; rd < std::min(rounds, block * 8 + 8); ++rd) {
                // A cell covers the motos of one round: "25 (1)" for a single one, "47 (2-1)" with
                // the place in each of several, "- (3-)" while the round is under way, and "-"
                // before it starts.
                int last = round_last[rd], first = round_start(s, last);
                int motos = last - first + 1;
                std::string cell = "-";
                if (last < s.completed) {
                    const SeriesEvent &end = s.events[last];
                    int points = end.round_points[std::clamp(end.round_ranks[r], 0, SLOTS - 1)];
                    if (motos == 1) {
                        snprintf(text, sizeof text, "%d (%d)", points, end.round_ranks[r] + 1);
                    } else {
                        std::string places;
                        for (int e = first; e <= last; ++e)
                            places += (e > first ? "-" : "") + std::to_string(s.events[e].positions[r] + 1);
                        snprintf(text, sizeof text, "%d (%s)", points, places.c_str());
                    }
                    cell = text;
                } else if (first < s.completed) {
                    std::string places;
                    // Stops at the completed events, as later ones have no positions yet; the dash
                    // left at the end shows that more motos follow.
                    for (int e = first; e < s.completed; ++e)
                        places += std::to_string(s.events[e].positions[r] + 1) + "-";
                    cell = "- (" + places + ")";
                }
                row.cells.push_back(cell);
            }
            rows.push_back(row);
        }
        out.blocks.push_back(rows);
    }
    return out;
}
