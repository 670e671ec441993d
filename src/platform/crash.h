// A crash that leaves a trace: on SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT the signal and a backtrace go to the log, a message on standard
// error says where the log is, and the signal then takes its default
// course (a core file where the system keeps them). Only async-signal-safe
// calls are made once the signal has come.
#pragma once

// Installs the handlers (on an alternate stack, so a stack overflow is
// caught too).
void install_crash_handler();
