#include "teach.h"

#include "race/lines.h"
#include "race/race.h"
#include "robots/pilot.h"
#include "robots/robot.h"
#include "track/track.h"

#include <algorithm>

const char *const skill_files[3] = {"lines_novice", "lines_amateur", "lines_expert"};

namespace
{

void run(Sim *sim, int seconds)
{
    for (int n = 0; n < seconds * TICKS_PER_SECOND && !sim->race.results_final; ++n)
        sim_tick(sim);
}

bool every_section_has_a_line(const LineTable &table)
{
    return !table.sections.empty() &&
           std::all_of(table.sections.begin(), table.sections.end(), [](const std::vector<LineSlot> &section) {
               return std::any_of(section.begin(), section.end(),
                                  [](const LineSlot &slot) { return !slot.points.empty(); });
           });
}

} // namespace

bool teach_track(const std::string &folder)
{
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    robots_install(&sim);
    sim.settings.track_folder = folder;
    // For each skill level, the pilot at that level's pace: three laps
    // from the middle of the gate, then a first lap from each of six places
    // across it, so that every robot on the gate finds a first line
    // starting close to it. Then four robots race on the lines for a
    // minute, reporting which worked.
    const int gates[7] = {20, 0, 6, 13, 27, 33, 39};
    const float pace[3] = {0.8f, 0.9f, 1.0f};
    bool ok = true;
    for (int skill = 0; skill < 3 && ok; ++skill) {
        for (int g = 0; g < 7 && ok; ++g) {
            int pilot[SLOTS] = {};
            pilot[gates[g]] = LINEUP_HUMAN;
            ok = race_start(&sim, pilot, false, false, 0, g == 0 ? 3 : 1, skill, (unsigned)(1 + g));
            if (ok) {
                pilot_take(&sim, gates[g], pace[skill]);
                run(&sim, g == 0 ? 900 : 300);
            }
        }
        // A section the pilot never rode cleanly (a touch of the ground in a
        // hard turn spoils it) would stop every robot there: more laps a
        // little slower until every section has a line.
        for (int more = 0; more < 4 && ok && !every_section_has_a_line(sim.lines); ++more) {
            int pilot[SLOTS] = {};
            pilot[gates[0]] = LINEUP_HUMAN;
            ok = race_start(&sim, pilot, false, false, 0, 3, skill, (unsigned)(11 + more));
            if (ok) {
                pilot_take(&sim, gates[0], pace[skill] * (0.96f - 0.03f * (float)more));
                run(&sim, 900);
            }
        }
        int robots[SLOTS] = {};
        for (int k = 0; k < 4; ++k)
            robots[k] = LINEUP_ROBOT;
        if (ok) {
            ok = race_start(&sim, robots, false, false, 0, 3, skill, (unsigned)(2 + skill));
            run(&sim, 60);
        }
    }
    sim_save_lines(&sim);
    sim_destroy(&sim);
    unload_track(&track);
    return ok;
}

bool pilot_rides_cleanly(const std::string &folder)
{
    Track track;
    Sim sim;
    sim_create(&sim, &track);
    robots_install(&sim);
    sim.settings.track_folder = folder;
    sim.settings.learning = false;
    bool clean = true;
    // At the slowest pace teaching uses and at the fastest: a jump cleared
    // at one may be cased at the other.
    for (float pace : {0.8f, 1.0f}) {
        int pilot[SLOTS] = {};
        pilot[20] = LINEUP_HUMAN;
        clean = clean && race_start(&sim, pilot, false, false, 0, 2, 2, 1);
        if (!clean)
            break;
        pilot_take(&sim, 20, pace);
        run(&sim, 400);
        const PilotLog &log = pilot_log(sim, 20);
        clean = sim.race.slots[20].finished && log.crashes == 0;
    }
    sim_destroy(&sim);
    unload_track(&track);
    return clean;
}

bool lines_cover_track(const std::string &folder)
{
    Track track;
    if (!load_track(&track, folder, folder))
        return false;
    bool covered = true;
    for (int skill = 0; skill < 3 && covered; ++skill) {
        LineTable table = line_table_for(track.objects.gates);
        covered = lines_load(&table, folder, skill) > 0 && every_section_has_a_line(table);
    }
    unload_track(&track);
    return covered;
}
