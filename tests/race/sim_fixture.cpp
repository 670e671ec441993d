/*
 * Sets up races for tests and runs the built simulator as a separate program. The fixture points
 * the game at a folder of its own and creates the simulation on its track; a test then puts riders
 * into slots, gives them input functions and steps the ticks. For whole-program tests, run_program
 * collects the output and field_line reads the result from it.
 */
#include "race/sim_fixture.h"

#include "physics/rider.h"

#include <cstdio>
#include <sys/wait.h>

namespace
{

using Inputs = std::function<void(RiderInput &)>;

void drive(Sim &, int, void *state, RiderInput *input)
{
    (*static_cast<Inputs *>(state))(*input);
}

void release(void *state)
{
    delete static_cast<Inputs *>(state);
}

} // namespace

Rider *sim_put_rider(Sim *sim, int slot, const char *bike, const char *number)
{
    RiderSlot &s = sim->race.slots[slot];
    // The slot's old rider goes first, because the assignment below wipes the only pointer the
    // slot has to it.
    rider_destroy(s.rider);
    s = RiderSlot();
    s.rider = rider_create(&sim->physics, bike, slot, number);
    s.kind = KIND_LOCAL;
    return s.rider;
}

void sim_drive(Sim *sim, int slot, Inputs inputs)
{
    SlotController c;
    c.drive = drive;
    c.release = release;
    // The heap copy lets the function outlive this call; release deletes it.
    c.state = new Inputs(std::move(inputs));
    sim_set_controller(sim, slot, c);
}

void sim_run(Sim *sim, float seconds)
{
    // The product is cut to a whole number, so a remaining part of a tick is not run.
    for (int n = 0; n < (int)(seconds * TICKS_PER_SECOND); ++n)
        sim_tick(sim);
}

void GameRaceTest::SetUp()
{
    use_game_folders(home.path, GAME_DIR);
    sim_create(&sim, &track);
}

void GameRaceTest::TearDown()
{
    // The simulation was created on this track, so it goes first.
    sim_destroy(&sim);
    unload_track(&track);
    use_game_folders("", "");
}

// Runs the simulator with options and a home folder of its own (a fresh one
// unless given); its exit status and everything it printed.
int simulator(const std::string &options, std::string *out, const std::string &home)
{
    return run_program(SIM_EXE, options, out, home);
}

bool field_line(const std::string &out, FieldLine *field)
{
    size_t at = out.find("\nfield: ");
    if (at == std::string::npos)
        return false;
    // The search starts at the field line, so an earlier "longest stop" in the output is not taken
    // by mistake.
    size_t stop = out.find("longest stop ", at);
    return sscanf(out.c_str() + at, "\nfield: %d of %d finished", &field->finished, &field->riding) == 2 &&
           stop != std::string::npos && sscanf(out.c_str() + stop, "longest stop %f s", &field->longest_stop) == 1;
}

int run_program(const char *program, const std::string &options, std::string *out, const std::string &home)
{
    // Lives until the function returns, and pclose has by then waited for the program that uses
    // the folder.
    TempDir fresh;
    std::string folder = home.empty() ? fresh.path : home;
    std::string command = "XDG_DATA_HOME='" + folder + "' XDG_CONFIG_HOME='" + folder + "' " + program + " " + options;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    size_t n;
    out->clear();
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out->append(buffer, n);
    return WEXITSTATUS(pclose(p));
}
