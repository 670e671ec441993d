// The libFuzzer entry points: every target file is linked into one
// executable, and the name it runs under ("fuzz_png", a link to it) picks
// the target it fuzzes.
#include "fuzz_target.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

FuzzFunction chosen = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    std::string program = *argc > 0 ? (*argv)[0] : "";
    size_t slash = program.rfind('/');
    std::string name = program.substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.compare(0, 5, "fuzz_") == 0)
        name.erase(0, 5);
    for (const FuzzTarget &target : fuzz_targets())
        if (name == target.name)
            chosen = target.function;
    if (!chosen) {
        fprintf(stderr, "fuzz: run as fuzz_NAME (a link to this program) for one of the targets:");
        for (const FuzzTarget &target : fuzz_targets())
            fprintf(stderr, " %s", target.name);
        fprintf(stderr, "\n");
        exit(2);
    }
    fuzz_folders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    chosen(data, size);
    return 0;
}
