// The message log ring.
#include "platform/messages.h"

#include "platform/log.h"
#include "platform/utf8.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

// Each message goes to the platform log and into a shared ring, where write_index is the next slot
// to fill and a full ring overwrites its oldest line. message_log_advance moves the clock and
// retires visible lines one at a time.
MessageLog message_log;

namespace
{

// Races on several threads tell of their riders at once.
std::mutex log_lock;

} // namespace

void show_message(const char *text)
{
    size_t len = strlen(text);
    if (len > 0 && text[len - 1] == '\n')
        zeph_log("%s", text);
    else
        zeph_log("%s\n", text);

    std::lock_guard<std::mutex> guard(log_lock);
    char *line = message_log.lines[message_log.write_index];
    // A long line is cut at a whole character.
    snprintf(line, MESSAGE_LINE_SIZE, "%s", utf8_cut(text, MESSAGE_LINE_SIZE - 1).c_str());
    message_log.write_index = (message_log.write_index + 1) % MESSAGE_LINES;
    if (message_log.visible < MESSAGE_VISIBLE_MAX)
        ++message_log.visible;
    // A new message restarts the wait for all visible lines: 2 seconds on this clock, then one
    // line goes per advance, over 5 seconds apart.
    message_log.hide_time = message_log.clock + 2.0;
}

void show_messagef(const char *format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    show_message(text);
}

void message_log_advance(double seconds, bool retire)
{
    std::lock_guard<std::mutex> guard(log_lock);
    message_log.clock += seconds;
    if (retire && message_log.clock > message_log.hide_time && message_log.visible > 0) {
        --message_log.visible;
        message_log.hide_time = message_log.clock + 5;
    }
}

void message_log_clear()
{
    std::lock_guard<std::mutex> guard(log_lock);
    memset(&message_log, 0, sizeof message_log);
}

const char *message_log_line(int age)
{
    // Age 0 is the newest line. At write_index 0 the inner remainder is -1, and adding
    // MESSAGE_LINES wraps it to the last slot.
    int index = ((message_log.write_index - 1 - age) % MESSAGE_LINES + MESSAGE_LINES) % MESSAGE_LINES;
    return message_log.lines[index];
}
