/*
 * Rides a demo again through verify_demo and turns its report into printed lines and an exit
 * status. The rider is settled first, since a number such as "#22" must be looked up in the demo's
 * header before the check can start. An error prints only its reason, while a refusal still prints
 * the seconds, laps and processor time gathered so far.
 */
#include "sim_verify.h"

#include "files/game_file.h"
#include "race/demo.h"
#include "race/timing.h"
#include "race/verify.h"

#include <cstdio>
#include <ctime>

namespace
{

// Processor time of the whole process, so waiting on the disk or on other programs is not counted.
double cpu_seconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// A rider named by number ("#22") as the demo's index; -2 when the demo
// has none of that number or cannot be read.
int rider_by_number(const std::string &demo, const std::string &number)
{
    DemoState d;
    d.in = gf_open(demo.c_str(), "rb");
    std::string why;
    int found = -2;
    // Only the header is read here. The search stops at the first match: riders "7", "22", "22"
    // give index 1 for "22".
    if (d.in && demo_read_header(d.in, &d, &why))
        for (size_t k = 0; k < d.riders.size() && found < 0; ++k)
            if (d.riders[k].number == number)
                found = (int)k;
    gf_close(d.in);
    return found;
}

} // namespace

int run_verify(const VerifyCommand &c)
{
    VerifyOptions o;
    o.lap = c.lap;
    o.from_gate = c.from_gate;
    if (!c.rider.empty()) {
        // "#22" is looked up by number, while "2" is taken as the index itself. With no rider
        // given, the default in VerifyOptions stands.
        o.rider = c.rider[0] == '#' ? rider_by_number(c.demo, c.rider.substr(1)) : atoi(c.rider.c_str());
        if (o.rider < 0) {
            fprintf(stderr, "rutvale-sim: the demo '%s' has no rider %s\n", c.demo.c_str(), c.rider.c_str());
            return 2;
        }
    }
    // Started after the rider lookup, so only the verification is measured.
    double start = cpu_seconds();
    VerifyReport report = verify_demo(c.demo, o);
    double used = cpu_seconds() - start;
    if (report.result == VERIFY_ERROR) {
        fprintf(stderr, "rutvale-sim: %s\n", report.message.c_str());
        return 2;
    }
    if (c.details)
        for (const VerifiedSecond &s : report.seconds)
            printf(
                "second %d: ticks %d, snapshot %.3g ft %.3g, end %s%.3g ft %.3g ft/s %.3g %.3g rad/s %.3g rpm%s%s%s\n",
                s.second, s.ticks, s.snapshot_position, s.snapshot_orientation, s.has_end ? "" : "(none) ",
                s.end.position, s.end.velocity, s.end.orientation, s.end.angular_velocity, s.end.engine,
                s.contact ? ", contact"
                : s.down  ? ", down"
                          : "",
                s.refused.empty() ? "" : ": ", s.refused.c_str());
    printf("%s\n", report.message.c_str());
    for (size_t n = 0; n < report.laps.size(); ++n) {
        const VerifyReport::Lap &l = report.laps[n];
        // A lap's time is the distance between its two ticks: from 640 to 8320 is 7680 ticks, one
        // minute at 128 a second.
        printf("lap %zu: %s, ticks %d from %d to %d\n", n + 1, lap_time_text(l.end - l.begin).c_str(), l.end - l.begin,
               l.begin, l.end);
    }
    // Adds up the ticks of the reported seconds, so the riding time covers what was checked and
    // not the demo's full length.
    int ticks = 0;
    for (const VerifiedSecond &s : report.seconds)
        ticks += s.ticks;
    printf("cpu: %.3f s for %.1f s of riding (rider %d)\n", used, (double)ticks / 128, report.rider);
    return report.result == VERIFY_OK ? 0 : 1;
}
