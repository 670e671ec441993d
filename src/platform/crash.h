// A crash that leaves a trace: on SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT the signal and a backtrace go to the log (to standard error when
// the program keeps no log), a message on standard error says where the
// log is, and the signal then takes its default course (a core file where
// the system keeps them).
//
// The raw frames are written first with async-signal-safe calls only; then
// each frame is named from the programs' symbols with libdw, with its file
// and line where debug information is found (the build's own, or a
// package's separate debug symbols under /usr/lib/debug). The naming runs
// in a fresh copy of the program, started with "--name-crash-frames PID
// FRAMES..." and given ten seconds: a crash where the program's memory is
// in no state to name anything (inside malloc, say) still ends.
#pragma once

// Installs the handlers (on an alternate stack, so a stack overflow is
// caught too); `program` names the program in the message on standard
// error. Call it first thing in main: in the copy a crash starts, it names
// the frames and ends the process.
void install_crash_handler(const char *program = "Rutvale");
