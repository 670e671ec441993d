// The crash handler.
#include "platform/crash.h"

#include "platform/log.h"

#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <unistd.h>

namespace
{

const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void say(int fd, const char *text)
{
    if (fd >= 0 && write(fd, text, strlen(text)) < 0)
        return;
}

// A number in decimal without printf.
void say_number(int fd, int value)
{
    char digits[16];
    int n = 0;
    unsigned v = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v && n < 15);
    if (value < 0)
        say(fd, "-");
    while (n > 0) {
        char c[2] = {digits[--n], 0};
        say(fd, c);
    }
}

const char *signal_name(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "segmentation fault";
    case SIGBUS:
        return "bus error";
    case SIGFPE:
        return "arithmetic error";
    case SIGILL:
        return "illegal instruction";
    case SIGABRT:
        return "abort";
    }
    return "signal";
}

void on_crash(int signal)
{
    int log = zeph_log_fd();
    say(log, "Crash: signal ");
    say_number(log, signal);
    say(log, " (");
    say(log, signal_name(signal));
    say(log, "); backtrace:\n");
    void *frames[64];
    int count = backtrace(frames, 64);
    if (log >= 0)
        backtrace_symbols_fd(frames, count, log);
    say(log, "Crash: end of backtrace\n");
    say(STDERR_FILENO, "Rutvale crashed (");
    say(STDERR_FILENO, signal_name(signal));
    say(STDERR_FILENO, ").");
    if (const char *path = zeph_log_path()) {
        say(STDERR_FILENO, " What happened is in ");
        say(STDERR_FILENO, path);
    }
    say(STDERR_FILENO, "\n");
    // The handler was reset on entry: the signal now ends the process as it
    // would have (the window and the sound device close with it).
    raise(signal);
}

} // namespace

void install_crash_handler()
{
    // backtrace() loads its unwinder on first use; that must not happen in
    // the handler.
    void *frame[1];
    backtrace(frame, 1);
    static char stack[1 << 16];
    stack_t alternate = {};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof stack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action = {};
    action.sa_handler = on_crash;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : signals)
        sigaction(s, &action, nullptr);
}
