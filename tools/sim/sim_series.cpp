/*
 * Runs the remaining events of a points series one after another in a single simulation. Each
 * event is started from the series list, ticked until it is over or its game time is used up,
 * recorded back into the list, and followed by its points and the standings. The count of
 * completed events in the series drives the loop, so a series partly run before continues at its
 * next event. The racing lines are saved at the end, while the simulation still exists.
 */
#include "sim_series.h"

#include "race/race.h"
#include "race/series.h"
#include "race/timing.h"
#include "robots/pilot.h"
#include "robots/robot.h"
#include "track/track.h"
#include "track/track_list.h"

#include <cstdio>

namespace
{

// The first match wins. The name, the file name and the file name without ".series" all work, but
// the comparison is exact, including case.
int find_series(const SeriesList &list, const std::string &name)
{
    for (size_t i = 0; i < list.series.size(); ++i) {
        const Series &s = list.series[i];
        if (s.name == name || s.file == name || s.file == name + ".series")
            return (int)i;
    }
    return -1;
}

// An event is over when its results are final, or when every rider but a
// player left standing on the gate has finished.
bool event_over(Sim *sim, int standing_slot)
{
    if (sim->race.results_final)
        return true;
    // With nobody left to wait for, the event does not count as over; it then runs to final
    // results or the time limit.
    bool any = false;
    for (int k = 0; k < SLOTS; ++k) {
        if (!sim->race.slots[k].rider || k == standing_slot)
            continue;
        any = true;
        if (!rider_finished(*sim, k))
            return false;
    }
    return any;
}

void print_standings(const Series &s)
{
    Standings st = series_standings(s);
    printf("%s\n", st.heading.c_str());
    for (const std::vector<StandingsRow> &block : st.blocks) {
        for (const StandingsRow &row : block) {
            printf(" ");
            for (const std::string &cell : row.cells)
                printf(" %-12s", cell.c_str());
            printf("\n");
        }
    }
    std::vector<int> totals = series_totals(s);
    printf("totals:");
    // Totals come in the order robots, rider 999, then further players: with 3 robots, index 3 is
    // "999" and index 4 is "P2". The temporary strings live until printf returns, so their c_str()
    // pointers hold.
    size_t robots = s.numbers.size();
    for (size_t r = 0; r < totals.size(); ++r)
        printf(" %s=%d",
               r == robots  ? "999"
               : r > robots ? ("P" + std::to_string(r - robots + 1)).c_str()
                            : std::to_string(s.numbers[r]).c_str(),
               totals[r]);
    printf("\n");
}

} // namespace

int run_series(const SeriesOptions &o)
{
    TrackList tracks = build_track_list(o.debug);
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    robots_install(&sim);
    sim.settings.learning = o.learning;
    sim.settings.debug = o.debug;
    SeriesList list;
    series_load_all(&list, tracks, o.debug);
    int index = find_series(list, o.name);
    if (index < 0) {
        fprintf(stderr, "rutvale-sim: no series '%s' (", o.name.c_str());
        for (size_t i = 0; i < list.series.size(); ++i)
            fprintf(stderr, "%s\"%s\"", i ? ", " : "", list.series[i].file.c_str());
        fprintf(stderr, ")\n");
        sim_destroy(&sim);
        return 1;
    }
    // A reference into the list, which the calls below also receive; they must not move its
    // elements. The loop raises no counter itself and relies on those calls to advance
    // s.completed.
    Series &s = list.series[index];
    printf("series %s: %d events, %d robots, skill %d, %d already run\n", s.name.c_str(), (int)s.events.size(),
           (int)s.numbers.size(), s.skill, s.completed);
    int status = 0;
    while (s.completed < (int)s.events.size()) {
        // Copied because s.completed can move on when the result is recorded, while the event's
        // points are still read afterwards.
        int event = s.completed;
        const SeriesEvent &e = s.events[event];
        if (!series_start_event(&list, &sim, &tracks, index, true, false)) {
            fprintf(stderr, "rutvale-sim: can't start event %d of '%s'\n", event + 1, s.name.c_str());
            status = 1;
            break;
        }
        int player = -1;
        for (int k = 0; k < SLOTS; ++k)
            if (is_own_slot(sim.race.slots[k]))
                player = k;
        if (o.pilot && player >= 0)
            pilot_take(&sim, player);
        // A limit in game time, not real time: the ticks run as fast as the machine allows.
        int ticks = (int)(o.seconds * TICKS_PER_SECOND);
        // With the pilot aboard, -1 excludes nobody and the player must finish too. Without it the
        // player's slot is left out, or the standing bike would hold the event until the limit.
        for (int t = 0; t < ticks && !event_over(&sim, o.pilot ? -1 : player); ++t)
            sim_tick(&sim);
        printf("event %d: %s on %s, %s\n", event + 1, e.name.c_str(), e.folder.c_str(),
               sim.race.results_final ? "results final" : "as the race stood");
        series_record_result(&list, &sim);
        // The round points this event gave (none before a round's last moto).
        const SeriesEvent &done = s.events[event];
        // One row more than there are robots, the last for rider 999. Positions count from 0 and
        // are printed from 1. A zero first entry in round_points means no points yet; otherwise a
        // rank of 2 takes the third entry.
        for (size_t r = 0; r <= s.numbers.size(); ++r)
            printf("  rider %s position %d points %d\n",
                   r == s.numbers.size() ? "999" : std::to_string(s.numbers[r]).c_str(), done.positions[r] + 1,
                   done.round_points[0] ? done.round_points[done.round_ranks[r]] : 0);
        print_standings(s);
    }
    sim_save_lines(&sim);
    sim_destroy(&sim);
    unload_track(&track);
    return status;
}
