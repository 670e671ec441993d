// Laps, the race order, the finish, the cutting penalty and the results.
#include "race/timing.h"

#include "platform/language.h"
#include "platform/utf8.h"

#include "files/game_file.h"
#include "physics/rider.h"
#include "race/race.h"
#include "track/track.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace
{

// While either value is this large, the finish position worked out from it lies far past the
// recorded gates, so crossing() gives -1 and nobody can finish.
const int OPEN = 1000000; // race laps and half-race lap while not yet known

// The tick a rider crossed a sequence position, -1 when it did not (or not
// yet); positions below 0 count as the race's tick 0.
int crossing(const RiderSlot &s, int position)
{
    if (position < 0)
        return 0;
    // The tick counts only if the position is both stored and below next_gate. A gate that was
    // missed holds a negative tick, so callers treat every negative result as no crossing.
    return position < (int)s.gate_ticks.size() && position < s.next_gate ? s.gate_ticks[(size_t)position] : -1;
}

bool has_gates(const TimingGates &g)
{
    // The lap length divides in the lap arithmetic below, so a zero must be caught here first.
    return !g.gates.empty() && g.normal_lap_count > 0;
}

OrderEntry entry_of(const Sim &sim, int slot)
{
    const RiderSlot &s = sim.race.slots[slot];
    OrderEntry e;
    e.slot = slot;
    e.gates = s.next_gate;
    // A rider whose latest gate was missed would give -1 here; it becomes 0 so that the order
    // never compares a negative tick.
    e.last_tick = s.next_gate > 0 ? std::max(0, crossing(s, s.next_gate - 1)) : 0;
    // The total equals the last tick until results_update adds a penalty to it in the final order.
    e.total = e.last_tick;
    return e;
}

// More gates first; on equal gates the earlier time; then the lower slot.
void sort_order(RaceOrder *order, bool by_total)
{
    // Slots are unique, so the last comparison leaves no ties and the result does not depend on
    // std::sort, which keeps no order among equals.
    std::sort(order->entries, order->entries + order->count, [by_total](const OrderEntry &a, const OrderEntry &b) {
        if (a.gates != b.gates)
            return a.gates > b.gates;
        int ta = by_total ? a.total : a.last_tick, tb = by_total ? b.total : b.last_tick;
        if (ta != tb)
            return ta < tb;
        return a.slot < b.slot;
    });
}

void build_order(const Sim &sim, RaceOrder *order)
{
    order->count = 0;
    for (int k = 0; k < SLOTS; ++k)
        if (sim.race.slots[k].rider)
            order->entries[order->count++] = entry_of(sim, k);
    sort_order(order, false);
}

// The race laps of a race with a time limit, from the leader's laps.
void time_limit_laps(Sim *sim)
{
    RaceState &race = sim->race;
    const TimingGates &g = sim_track(*sim).objects.gates;
    if (race.time_limit <= 0 || race.order.count == 0)
        return;
    int leader_laps = laps_completed(g, race.order.entries[0].gates);
    // Set once, to the lap the leader is on when half the time has gone; after that it no longer
    // equals OPEN.
    if (race.half_race_lap == OPEN && race.tick >= race.time_limit / 2)
        race.half_race_lap = leader_laps + 1;
    if (race.tick < race.time_limit)
        return;
    if (race.race_laps == OPEN) {
        // The lap under way when time runs out is ridden to its end and the extra laps follow.
        // With 9 laps done and 2 extra laps the race becomes 9 + 2 + 1 = 12 laps.
        race.race_laps = leader_laps + race.laps + 1;
        return;
    }
    // This is the end of the lap that was under way at the time limit: lap 10 in a race of 12 with
    // 2 extra. If a rider turns out to have crossed it before the limit, that lap was already over
    // and the race grows by one. Each call adds at most one lap, and the next call tests the
    // following line.
    int p = race.race_laps == race.laps ? 0 : lap_end_position(g, race.race_laps - race.laps);
    for (int k = 0; k < race.order.count; ++k) {
        int t = crossing(race.slots[race.order.entries[k].slot], p);
        if (t > 0 && t < race.time_limit) {
            ++race.race_laps;
            return;
        }
    }
}

} // namespace

// Unlike crossing(), this looks only at the stored ticks: positions below 0 count as not recorded,
// and next_gate plays no part.
bool gate_recorded(const RiderSlot &s, int q)
{
    return q >= 0 && q < (int)s.gate_ticks.size() && s.gate_ticks[(size_t)q] >= 0;
}

std::string lap_time_text(int ticks)
{
    // The product is taken in 64 bits so that long times do not overflow, and fractions of a
    // millisecond are dropped. 83456 ms prints as 1:23.456.
    long long ms = (long long)ticks * 1000 / TICKS_PER_SECOND;
    char text[48];
    snprintf(text, sizeof text, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

// next_gate is also the number of gates passed. With a first lap of 10 gates and later laps of 8,
// 9 gates give 0 laps, 10 to 17 give 1, and 18 give 2.
int laps_completed(const TimingGates &g, int next_gate)
{
    if (!has_gates(g) || next_gate < g.first_lap_count)
        return 0;
    return (next_gate - g.first_lap_count) / g.normal_lap_count + 1;
}

// Gates into the current lap, where the lap line just crossed counts as 1. With laps of 10 and
// then 8 gates, 10 gives 1, 17 gives 8 and 18 gives 1 again.
int lap_position(const TimingGates &g, int next_gate)
{
    if (!has_gates(g) || next_gate < g.first_lap_count)
        return next_gate;
    return (next_gate - g.first_lap_count) % g.normal_lap_count + 1;
}

// Positions count from 0, so with laps of 10 and then 8 gates, lap 1 ends at 9 and lap 2 at 17.
// This must agree with laps_completed, which counts a lap once next_gate is past that position.
int lap_end_position(const TimingGates &g, int lap)
{
    return g.first_lap_count - 1 + (lap - 1) * g.normal_lap_count;
}

int lap_ticks(const Sim &sim, int slot, int lap)
{
    const TimingGates &g = sim_track(sim).objects.gates;
    const RiderSlot &s = sim.race.slots[slot];
    int done = laps_completed(g, s.next_gate);
    // A negative lap asks for the latest completed one.
    if (lap < 0)
        lap = done;
    if (!has_gates(g) || lap <= 0 || lap > done)
        return 0;
    int end = crossing(s, lap_end_position(g, lap));
    // The first lap has no lap line before it and runs from the start of the race; later laps run
    // from the line that ended the lap before.
    int begin = lap == 1 ? sim.race.start_tick : crossing(s, lap_end_position(g, lap - 1));
    // A lap line without a recorded tick leaves the lap untimed, and 0 stands for that.
    if (end < 0 || begin < 0)
        return 0;
    return end - begin;
}

float lap_time(const Sim &sim, int slot, int lap)
{
    return (float)lap_ticks(sim, slot, lap) / TICKS_PER_SECOND;
}

int best_lap(const Sim &sim, int slot)
{
    const TimingGates &g = sim_track(sim).objects.gates;
    int done = laps_completed(g, sim.race.slots[slot].next_gate), best = 0;
    int best_time = 0;
    // Lap 1 is left out because it is timed from the start and may have a different number of
    // gates. On equal times the earlier lap stays, and 0 means no timed lap.
    for (int k = 2; k <= done; ++k) {
        int t = lap_ticks(sim, slot, k);
        if (t > 0 && (best == 0 || t < best_time)) {
            best = k;
            best_time = t;
        }
    }
    return best;
}

bool rider_finished(const Sim &sim, int slot)
{
    const RiderSlot &s = sim.race.slots[slot];
    // Once set by is_finished, the flag decides alone, so later changes of order or race length
    // cannot take a finish back.
    if (s.finished)
        return true;
    const TimingGates &g = sim_track(sim).objects.gates;
    const RaceOrder &order = sim.race.order;
    if (!has_gates(g) || order.count == 0)
        return false;
    int laps = sim.race.race_laps;
    // A race of 0 laps ends at the first gate.
    int finish = laps == 0 ? 0 : lap_end_position(g, laps);
    const RiderSlot &leader = sim.race.slots[order.entries[0].slot];
    int leader_tick = crossing(leader, finish);
    // Nobody can finish before the leader has a recorded crossing of the finish, and the leader
    // passes the same test below with its own tick.
    if (leader.next_gate <= finish || leader_tick < 0)
        return false;
    // It finishes on the first lap line it crosses after the leader's finish.
    int done = laps_completed(g, s.next_gate);
    // Only the latest lap line matters, so lapped riders finish without riding every lap. If the
    // leader finishes at tick 5000, a rider who last crossed at 4800 is still racing, and is done
    // on crossing at 5300.
    int t = crossing(s, done == 0 ? 0 : lap_end_position(g, done));
    return t >= 0 && t >= leader_tick;
}

bool is_finished(Sim *sim, int slot)
{
    if (rider_finished(*sim, slot))
        sim->race.slots[slot].finished = true;
    return sim->race.slots[slot].finished;
}

// Positions count from 0. A slot that is not in the order also gives 0, the same as the leader.
int race_position(const Sim &sim, int slot)
{
    const RaceOrder &order = sim.race.order;
    for (int k = 0; k < order.count; ++k)
        if (order.entries[k].slot == slot)
            return k;
    return 0;
}

float race_gap(const Sim &sim, int slot)
{
    const RaceOrder &order = sim.race.order;
    if (order.count < 2)
        return 0;
    // The leader is measured against second place, everyone else against the rider directly ahead.
    // The result is positive for a rider in front and negative for one behind.
    int w = race_position(sim, slot), o = w == 0 ? 1 : w - 1;
    const OrderEntry &we = order.entries[w], &oe = order.entries[o];
    int ours, theirs;
    if (we.gates == oe.gates) {
        ours = we.last_tick;
        theirs = oe.last_tick;
    } else {
        // With unequal gates the two are compared at the last gate both have reached. Riders with
        // 20 and 17 gates are compared at position 16.
        int at = std::min(we.gates, oe.gates) - 1;
        ours = crossing(sim.race.slots[we.slot], at);
        theirs = crossing(sim.race.slots[oe.slot], at);
    }
    // A missing crossing gives -1, and neither that nor tick 0 can be used for a gap.
    if (ours < 1 || theirs < 1)
        return 0;
    return (float)(theirs - ours) / TICKS_PER_SECOND;
}

std::string lapping_notice(const Sim &sim, int slot)
{
    const TimingGates &g = sim_track(sim).objects.gates;
    const RaceOrder &order = sim.race.order;
    std::string notice;
    if (order.count < 2 || !has_gates(g))
        return notice;
    const RiderSlot &w = sim.race.slots[slot];
    int hw = w.next_gate, tw = hw > 0 ? crossing(w, hw - 1) : 0;
    // Until the first lap is complete there is no earlier pass of a normal lap's gate to compare
    // with.
    if (hw < g.first_lap_count)
        return notice;
    for (int k = 0; k < order.count; ++k) {
        const OrderEntry &p = order.entries[k];
        if (p.gates <= hw)
            continue;
        int ln = g.normal_lap_count;
        // Takes whole laps off the other rider's latest gate until it falls among those this rider
        // has passed, which is the same place on the track. With laps of 8, 27 gates against 20
        // give 27 - 8 - 1 = 18, and 29 against 20 need two laps off and give 12.
        int q = p.gates - ln * ((p.gates - hw - 1) / ln + 1) - 1;
        int c = crossing(w, q);
        // The other rider must have come through that gate after this one and less than 3 seconds
        // behind. A gate this rider passed more than 15 seconds before its latest one is too old
        // to tell who is close now.
        if (c < 0 || p.last_tick < c || tw - c > 15 * TICKS_PER_SECOND || p.last_tick - c >= 3 * TICKS_PER_SECOND)
            continue;
        const Rider *r = sim.race.slots[p.slot].rider;
        if (r)
            notice += (notice.empty() ? "" : " ") + std::string(r->number);
    }
    return notice;
}

// Average ticks from one sequence position to another, used by cutting_penalty as the honest time
// for gates a rider missed.
int stretch_time(const Sim &sim, int start, int end)
{
    const TimingGates &g = sim_track(sim).objects.gates;
    const RaceOrder &order = sim.race.order;
    long long sum = 0;
    int riders = 0;
    for (int k = 0; k < order.count; ++k) {
        const RiderSlot &s = sim.race.slots[order.entries[k].slot];
        long long rider_sum = 0;
        int stretches = 0;
        // Later laps repeat the normal lap: every lap the rider rode counts.
        int step = start >= g.first_lap_count && g.normal_lap_count > 0 ? g.normal_lap_count : 0;
        for (int offset = 0; end + offset < s.next_gate; offset += step) {
            int a = crossing(s, start + offset), b = crossing(s, end + offset);
            // A lap counts only if both ends and every gate between were recorded, so riders who
            // cut the same stretch do not pull the average down.
            bool whole = a >= 0 && b >= 0;
            for (int q = start + offset + 1; whole && q < end + offset; ++q)
                whole = crossing(s, q) >= 0;
            if (whole) {
                rider_sum += b - a;
                ++stretches;
            }
            if (step == 0)
                break;
        }
        if (stretches > 0) {
            // Each rider's laps are averaged first, so someone who rode the stretch ten times
            // weighs no more than someone who rode it once.
            sum += rider_sum / stretches;
            ++riders;
        }
    }
    // When nobody rode the stretch whole, it is taken to last 60 seconds.
    return riders > 0 ? (int)(sum / riders) : 60 * TICKS_PER_SECOND;
}

int cutting_penalty(const Sim &sim, int slot)
{
    const RiderSlot &s = sim.race.slots[slot];
    int penalty = 0, last = 0, skipped = 0;
    for (int q = 0; q < s.next_gate; ++q) {
        int t = crossing(s, q);
        if (t < 0) {
            ++skipped;
            continue;
        }
        // The penalty lifts the time over the missed gates to the average plus one second, and is
        // never negative. Missing 5 and 6 and crossing 7 measures the stretch from 4 to 7: if it
        // averages 12 seconds and the rider took 8, the penalty is 12 + 1 - 8 = 5 seconds.
        if (skipped > 0)
            penalty += std::max(0, stretch_time(sim, q - skipped - 1, q) + TICKS_PER_SECOND - (t - last));
        skipped = 0;
        last = t;
    }
    return penalty;
}

void results_update(Sim *sim)
{
    RaceState &race = sim->race;
    if (race.results_final)
        return;
    // The order comes first because time_limit_laps takes the leader from it, and the race length
    // must be settled before any rider is tested for having finished.
    build_order(*sim, &race.order);
    time_limit_laps(sim);
    if (race.order.count == 0)
        return;
    // A remote player who has left or lost the connection does not hold
    // the results back; one whose snapshots are only late does.
    for (int k = 0; k < race.order.count; ++k) {
        int slot = race.order.entries[k].slot;
        if (!is_finished(sim, slot) && !(is_remote(*sim, slot) && remote_gone(*sim, slot)))
            return;
    }

    // Everyone is in: the final order, penalties for cutting the track.
    const TimingGates &g = sim_track(*sim).objects.gates;
    RaceOrder &final_order = race.final_order;
    // Penalties change a copy, so race.order keeps the order as ridden.
    final_order = race.order;
    for (int k = 0; k < final_order.count; ++k) {
        OrderEntry &e = final_order.entries[k];
        int penalty = cutting_penalty(*sim, e.slot);
        int best = best_lap(*sim, e.slot);
        int best_ticks = best ? lap_ticks(*sim, e.slot, best) : 0;
        // A penalty longer than the rider's best lap is paid in whole laps, each removing a lap of
        // gates and that lap's time. A penalty of 150 seconds with a best lap of 60 costs two laps
        // and leaves 30 seconds.
        while (best_ticks > 0 && penalty > best_ticks && e.gates > g.first_lap_count) {
            e.gates -= g.normal_lap_count;
            penalty -= best_ticks;
            ++e.laps_off;
        }
        e.total = e.last_tick + penalty;
    }
    // The sort must be repeated because both gates and totals may have changed.
    sort_order(&final_order, true);
    // A ride ridden again (a verifier's replay) leaves the player's results
    // file alone.
    if (final_order.count > 0 && race.slots[final_order.entries[0].slot].finished && !sim->verifying)
        write_results(*sim);
    // From here on every call returns at the top, so the penalties are applied and the file is
    // written only once.
    race.results_final = true;
}

bool write_results(const Sim &sim)
{
    const RaceState &race = sim.race;
    const Track &track = sim_track(sim);
    const TimingGates &g = track.objects.gates;
    GameFile *f = gf_open("@results.txt", "wb");
    if (!f)
        return false;
    gf_printf(f, "Time=%.2f|Laps=%d|Track=%s|Date=%ld\r\n", (double)race.time_limit / TICKS_PER_SECOND, race.laps,
              track.folder.c_str(), (long)time(nullptr));
    gf_printf(f, "%4s | %12s | %4s | %10s | %4s | %10s\r\n", "No.", "Bike", "Laps", "Total Time", "BLap", "Best Time");
    const RaceOrder &order = race.final_order;
    for (int k = 0; k < order.count; ++k) {
        const OrderEntry &e = order.entries[k];
        const RiderSlot &s = race.slots[e.slot];
        if (!s.finished || !s.rider)
            continue;
        double total = (double)(e.total - race.start_tick) / TICKS_PER_SECOND;
        int ms = (int)(total * 1000);
        gf_printf(f, "%4s | %12s | %4d | %3d:%02d.%03d | ", s.rider->number, s.rider->spec.name,
                  laps_completed(g, e.gates), ms / 60000, ms / 1000 % 60, ms % 1000);
        int best = best_lap(sim, e.slot);
        // With no best lap the number is 0, and lap_time turns that into 0:00.000.
        int best_ms = (int)(lap_time(sim, e.slot, best) * 1000);
        gf_printf(f, "%4d | %3d:%02d.%03d\r\n", best, best_ms / 60000, best_ms / 1000 % 60, best_ms % 1000);
    }
    // A second block lists each rider's gate times from the start, in the same order as the table,
    // with -1 for a missed gate.
    for (int k = 0; k < order.count; ++k) {
        const RiderSlot &s = race.slots[order.entries[k].slot];
        if (!s.finished || !s.rider)
            continue;
        gf_printf(f, "\r\n%d\r\n", s.next_gate);
        for (int q = 0; q < s.next_gate; ++q) {
            int t = crossing(s, q);
            if (t < 0)
                gf_printf(f, "%8d", -1);
            else
                gf_printf(f, "%8.3f", (double)(t - race.start_tick) / TICKS_PER_SECOND);
            // Breaks the row where a lap ends: with laps of 10 and then 8 gates, after positions
            // 9, 17 and 25.
            bool lap_end = q + 1 == g.first_lap_count ||
                           (q + 1 > g.first_lap_count && (q + 1 - g.first_lap_count) % g.normal_lap_count == 0);
            gf_printf(f, lap_end || q + 1 == s.next_gate ? "\r\n" : " ");
        }
    }
    gf_close(f);
    return true;
}

std::vector<BoardLine> results_board(const Sim &sim)
{
    std::vector<BoardLine> lines;
    const RaceState &race = sim.race;
    const TimingGates &g = sim_track(sim).objects.gates;
    // The board stays empty until the leader has finished.
    if (race.order.count == 0 || !rider_finished(sim, race.order.entries[0].slot))
        return lines;
    const RaceOrder &order = race.results_final ? race.final_order : race.order;
    lines.push_back({race.results_final ? _("Final Results") : _("Unofficial Results"), false, false});
    char text[160];
    snprintf(text, sizeof text, "%3s %4s %8s %10s %5s", _("No."), _("Lap"), _("Gap"), _("Best Time"), _("BLap"));
    lines.push_back({text, false, false});
    const OrderEntry *above = nullptr;
    // Friends on a split screen see every one of their rows lit.
    int local[MAX_LOCAL_PLAYERS];
    bool split = local_player_slots(race, local) > 1;
    for (int k = 0; k < order.count; ++k) {
        const OrderEntry &e = order.entries[k];
        const RiderSlot &s = race.slots[e.slot];
        if (!rider_finished(sim, e.slot) || !s.rider)
            continue;
        double gap = 0;
        if (above) {
            const RiderSlot &a = race.slots[above->slot];
            // The gap is to the row printed above, not to the winner, measured at the last gate
            // both reached. Riders skipped by the loop never become that row.
            int at = std::min(above->gates, e.gates) - 1;
            int mine = above->gates == e.gates ? e.last_tick : crossing(s, at);
            int theirs = above->gates == e.gates ? above->last_tick : crossing(a, at);
            gap = (double)(mine - theirs) / TICKS_PER_SECOND;
        }
        int best = best_lap(sim, e.slot);
        std::string best_text = lap_time_text(lap_ticks(sim, e.slot, best));
        snprintf(text, sizeof text, "%3s L%-3d %7.3f %10s (%d)", s.rider->number, laps_completed(g, e.gates), gap,
                 best_text.c_str(), best);
        std::string row = text;
        // In a server's race every rider has a name: it follows the times,
        // cut by whole characters.
        const std::string &name = sim.network.riders[e.slot].name;
        if (sim.network.connected && !name.empty())
            row += "  " + utf8_cut(name, 64);
        lines.push_back({row, e.slot == race.watched_slot || (split && is_own_slot(s)), false});
        above = &e;
    }
    if (!race.results_final)
        return lines;
    const OrderEntry &winner = order.entries[0];
    lines.push_back(
        {std::string(_("Total Race Time:")) + " " + lap_time_text(winner.total - race.start_tick), false, false});
    for (int k = 0; k < order.count; ++k) {
        const OrderEntry &e = order.entries[k];
        const RiderSlot &s = race.slots[e.slot];
        // Only riders with penalty time left are listed. Laps taken off always leave some, since
        // they are removed only while the penalty is longer than the best lap.
        if (e.total <= e.last_tick || !s.rider)
            continue;
        snprintf(text, sizeof text, "%3s ", s.rider->number);
        std::string line = text;
        if (e.laps_off > 0) {
            snprintf(text, sizeof text,
                     translate_plural("penalized %d lap and %.2f seconds for cutting track",
                                      "penalized %d laps and %.2f seconds for cutting track",
                                      (unsigned long)e.laps_off),
                     e.laps_off, (double)(e.total - e.last_tick) / TICKS_PER_SECOND);
        } else {
            snprintf(text, sizeof text, _("penalized %.2f seconds for cutting track"),
                     (double)(e.total - e.last_tick) / TICKS_PER_SECOND);
        }
        line += text;
        lines.push_back({line, false, true});
    }
    return lines;
}

std::string race_length_text(int laps, int minutes)
{
    char minutes_text[64], laps_text[64];
    snprintf(minutes_text, sizeof minutes_text,
             translate_plural("%d minute", "%d minutes", (unsigned long)std::max(minutes, 0)), minutes);
    // Negative counts are raised to 0 for choosing the plural, as they would become huge when made
    // unsigned.
    snprintf(laps_text, sizeof laps_text, translate_plural("%d lap", "%d laps", (unsigned long)std::max(laps, 0)),
             laps);
    // A lap count of a million or more means the race length is not known yet, so a timed race
    // then shows its minutes alone.
    if (minutes > 0 && laps > 0 && laps < 1000000)
        return std::string(minutes_text) + " + " + laps_text;
    return minutes > 0 ? minutes_text : laps_text;
}
