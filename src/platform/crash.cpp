// The crash handler.
#include "platform/crash.h"

#include "platform/log.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace
{

const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const char *program_name = "Rutvale";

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

const char name_frames_option[] = "--name-crash-frames";

// Each frame of a process by name, file and line, as far as the symbols and
// the debug information go. libdw reads files and allocates, which a
// signal handler may not do (a crash inside malloc would hang on its own
// lock), so a crashed program runs this in a fresh copy of itself started
// for the purpose, reading the crashed process's maps.
void name_frames(int fd, int pid, void *const *frames, int count)
{
    static char *debuginfo_path = nullptr;
    static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                             &debuginfo_path};
    Dwfl *dwfl = dwfl_begin(&callbacks);
    if (!dwfl)
        return;
    if (dwfl_linux_proc_report(dwfl, pid) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
        dwfl_end(dwfl);
        return;
    }
    say(fd, "Crash: the frames by name:\n");
    for (int i = 0; i < count; ++i) {
        // A return address points past its call: look up the call itself.
        Dwarf_Addr address = (Dwarf_Addr)frames[i] - (i > 0 ? 1 : 0);
        Dwfl_Module *module = dwfl_addrmodule(dwfl, address);
        const char *module_name =
            module ? dwfl_module_info(module, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) : nullptr;
        const char *symbol = module ? dwfl_module_addrname(module, address) : nullptr;
        int status = -1;
        char *demangled = symbol ? abi::__cxa_demangle(symbol, nullptr, nullptr, &status) : nullptr;
        const char *file = nullptr;
        int line = 0;
        if (Dwfl_Line *where = module ? dwfl_module_getsrc(module, address) : nullptr)
            file = dwfl_lineinfo(where, nullptr, &line, nullptr, nullptr, nullptr);
        char text[1024];
        snprintf(text, sizeof text, "  #%-2d %s", i, status == 0 ? demangled : symbol ? symbol : "??");
        say(fd, text);
        if (file) {
            snprintf(text, sizeof text, " at %s:%d", file, line);
            say(fd, text);
        }
        if (module_name) {
            const char *base = strrchr(module_name, '/');
            say(fd, " in ");
            say(fd, base ? base + 1 : module_name);
        }
        say(fd, "\n");
        free(demangled);
    }
    dwfl_end(dwfl);
}

// A hexadecimal number into a buffer, without printf.
void hex_text(uintptr_t value, char *out)
{
    char digits[2 * sizeof value];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    *out++ = '0', *out++ = 'x';
    while (n > 0)
        *out++ = digits[--n];
    *out = 0;
}

// Starts this program again to name the frames (its output to the log) and
// waits for it ten seconds at most. Only async-signal-safe calls: the
// arguments are built in static buffers, the copy is made by the fork
// system call itself (no fork handlers) and replaced at once.
void name_frames_outside(int fd, void *const *frames, int count)
{
    static char numbers[66][24];
    static char *argv[70];
    int n = 0;
    argv[n++] = (char *)program_name;
    argv[n++] = (char *)name_frames_option;
    hex_text((uintptr_t)getpid(), numbers[0]);
    argv[n++] = numbers[0];
    for (int i = 0; i < count && i < 64; ++i) {
        hex_text((uintptr_t)frames[i], numbers[i + 1]);
        argv[n++] = numbers[i + 1];
    }
    argv[n] = nullptr;
    long child = syscall(SYS_fork);
    if (child == 0) {
        if (fd != STDOUT_FILENO)
            dup2(fd, STDOUT_FILENO);
        execve("/proc/self/exe", argv, environ);
        _exit(127);
    }
    if (child < 0)
        return;
    for (int waited = 0; waited < 1000; ++waited) {
        int status;
        if (waitpid((pid_t)child, &status, WNOHANG) == (pid_t)child)
            return;
        struct timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    kill((pid_t)child, SIGKILL);
    waitpid((pid_t)child, nullptr, 0);
    say(fd, "Crash: naming the frames took too long\n");
}

// When this process is the copy a crash started: names the frames given on
// its command line and ends.
void name_frames_if_asked()
{
    FILE *f = fopen("/proc/self/cmdline", "rb");
    if (!f)
        return;
    static char text[4096];
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = 0;
    const char *end = text + n, *arg = text + strlen(text) + 1;
    if (arg >= end || strcmp(arg, name_frames_option) != 0)
        return;
    arg += strlen(arg) + 1;
    void *frames[64];
    int count = 0, pid = arg < end ? (int)strtoul(arg, nullptr, 16) : 0;
    for (arg += strlen(arg) + 1; arg < end && count < 64; arg += strlen(arg) + 1)
        frames[count++] = (void *)(uintptr_t)strtoull(arg, nullptr, 16);
    if (pid > 0)
        name_frames(STDOUT_FILENO, pid, frames, count);
    _exit(0);
}

void on_crash(int signal)
{
    int log = zeph_log_fd();
    if (log < 0)
        log = STDERR_FILENO;
    say(log, "Crash: signal ");
    say_number(log, signal);
    say(log, " (");
    say(log, signal_name(signal));
    say(log, "); backtrace:\n");
    void *frames[64];
    int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, log);
    name_frames_outside(log, frames, count);
    say(log, "Crash: end of backtrace\n");
    say(STDERR_FILENO, program_name);
    say(STDERR_FILENO, " crashed (");
    say(STDERR_FILENO, signal_name(signal));
    say(STDERR_FILENO, ").");
    if (const char *path = zeph_log_fd() >= 0 ? zeph_log_path() : nullptr) {
        say(STDERR_FILENO, " What happened is in ");
        say(STDERR_FILENO, path);
    }
    say(STDERR_FILENO, "\n");
    // The handler was reset on entry: the signal now ends the process as it
    // would have (the window and the sound device close with it).
    raise(signal);
}

} // namespace

void install_crash_handler(const char *program)
{
    program_name = program;
    name_frames_if_asked();
#if defined(__SANITIZE_ADDRESS__)
    return; // the address sanitizer's own report says more
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return;
#endif
#endif
    // backtrace() loads its unwinder on first use; that must not happen in
    // the handler.
    void *frame[1];
    backtrace(frame, 1);
    static char stack[1 << 20]; // naming the frames with libdw takes room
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
