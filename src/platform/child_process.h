// Other programs of the game run beside it: started without waiting, then
// asked whether they have ended.
#pragma once

#include <string>
#include <vector>

// The path of a program of the game: beside the running executable, or in
// the folder above it (the game sits in a folder of its own in a build),
// else the bare name for a search of PATH.
std::string game_program(const char *name);

// Starts a program with arguments (argv[0] the program), its output
// thrown away; its process id, or -1 when it cannot be started.
int child_start(const std::vector<std::string> &argv);

// -1 while the child runs; then its exit status (128 + the signal when a
// signal ended it). A child is asked after its end only once.
int child_poll(int pid);

// Runs a program to its end and keeps its standard output (at most
// `limit` bytes); its exit status as child_poll gives it, or -1 when it
// could not be started or ran past `timeout` seconds (it is killed).
int child_run(const std::vector<std::string> &argv, std::string *output, size_t limit, double timeout);
