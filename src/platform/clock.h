// Platform clock: milliseconds since system start (CLOCK_MONOTONIC), the time
// base of log stamps, input event times and frame pacing.
#pragma once

#include <cstdint>

// Milliseconds since system start, truncated to whole milliseconds.
uint32_t clock_ms();

// The platform clock split into seconds and microseconds (a multiple of 1000).
void clock_now(int *seconds, int *microseconds);

// Sleeps until the platform clock reaches now + the given time: whole
// milliseconds minus one asleep, then yields until the target is reached.
void sleep_until(int seconds, int microseconds);

// The platform clock in seconds.
double clock_seconds();

// How many times as fast as real time the clock runs (1 unless the testing
// aid RUTVALE_CLOCK_RATE is set): a wait of the clock's time is that many
// times shorter in real time.
int clock_rate();
