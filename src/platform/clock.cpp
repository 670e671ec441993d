// Platform clock on CLOCK_MONOTONIC, which on Linux counts from boot as the
// millisecond multimedia timer of the design does.
//
// A testing aid: RUTVALE_CLOCK_RATE=N (1 to 16) makes the clock of this
// process run N times as fast from its first reading, sleeps N times as
// short. A race server and its clients all started with the same rate race
// as they would in real time, in a fraction of it.
#include "platform/clock.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>

namespace
{

// The nanoseconds past the last whole millisecond of the monotonic clock.
int64_t monotonic_fraction_ns()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_nsec % 1000000;
}

uint64_t monotonic_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u;
}

struct ClockRate {
    int rate = 1;
    uint64_t from = 0; // the real time the faster clock starts from
};

const ClockRate &clock_setting()
{
    static const ClockRate setting = [] {
        ClockRate c;
        if (const char *text = getenv("RUTVALE_CLOCK_RATE")) {
            char *end = nullptr;
            long rate = strtol(text, &end, 10);
            if (end != text && *end == '\0' && rate >= 1 && rate <= 16)
                c.rate = (int)rate;
        }
        c.from = monotonic_ms();
        return c;
    }();
    return setting;
}

} // namespace

int clock_rate()
{
    return clock_setting().rate;
}

uint32_t clock_ms()
{
    const ClockRate &c = clock_setting();
    uint64_t now = monotonic_ms();
    if (c.rate != 1)
        now = c.from + (now - c.from) * (uint64_t)c.rate;
    return (uint32_t)now;
}

void clock_now(int *seconds, int *microseconds)
{
    uint32_t ms = clock_ms();
    *seconds = (int)(ms / 1000u);
    *microseconds = (int)(ms % 1000u) * 1000;
}

void sleep_until(int seconds, int microseconds)
{
    int64_t wait_ms = (int64_t)seconds * 1000 + microseconds / 1000;
    if (wait_ms <= 0)
        return;
    uint32_t target = clock_ms() + (uint32_t)wait_ms;
    // Sleeps in the kernel all the way, never spinning: the clock has whole
    // milliseconds, so the wait is worked out from the real time and ends
    // within the timer's slack (tens of microseconds) of the target. The
    // signed difference copes with the 32-bit millisecond counter wrapping.
    const int rate = clock_rate();
    for (;;) {
        int32_t left_ms = (int32_t)(target - clock_ms());
        if (left_ms <= 0)
            return;
        // The real time to the next whole millisecond of the clock, at least
        // a tenth of one, so a clock a step short of the target is waited on
        // again rather than spun on.
        int64_t left_ns = std::max<int64_t>((int64_t)left_ms * 1000000 / rate - monotonic_fraction_ns(), 100000);
        timespec ts;
        ts.tv_sec = (time_t)(left_ns / 1000000000);
        ts.tv_nsec = (long)(left_ns % 1000000000);
        nanosleep(&ts, nullptr);
    }
}

double clock_seconds()
{
    int seconds, microseconds;
    clock_now(&seconds, &microseconds);
    return seconds + microseconds * 1e-6;
}
