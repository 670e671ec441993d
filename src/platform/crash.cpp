// The crash handler.
#include "platform/crash.h"

#include "platform/log.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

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

// Each frame by name, file and line, as far as the symbols and the debug
// information go. This is past what a signal handler may safely do (libdw
// reads files and allocates), so it comes after the raw frames are out: if
// it fails, they are there.
void name_frames(int fd, void *const *frames, int count)
{
    static char *debuginfo_path = nullptr;
    static const Dwfl_Callbacks callbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr,
                                             &debuginfo_path};
    Dwfl *dwfl = dwfl_begin(&callbacks);
    if (!dwfl)
        return;
    if (dwfl_linux_proc_report(dwfl, getpid()) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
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
    name_frames(log, frames, count);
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
