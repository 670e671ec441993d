// teach_lines: the learnt lines shipped with every track, made at data
// build time the way players make them (see teach.h). Each robot skill
// level gets its own file, taught by the pilot riding at that level's pace.
// Runs headless on the generated data folder and writes "lines_novice",
// "lines_amateur" and "lines_expert" into each track folder there; the same
// data give the same bytes.
//
//   teach_lines DATA_FOLDER
#include "teach.h"

#include "files/paths.h"
#include "track/track_list.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Teaches one track's lines and copies them into the data folder.
bool teach_and_copy(const std::string &folder, const std::string &scratch, const std::string &data)
{
    bool ok = teach_track(folder);
    for (int skill = 0; skill < 3 && ok; ++skill) {
        std::string learnt = scratch + "/Rutvale/" + folder + "/" + skill_files[skill];
        std::error_code failed;
        ok = std::filesystem::copy_file(learnt, data + "/" + folder + "/" + skill_files[skill],
                                        std::filesystem::copy_options::overwrite_existing, failed);
    }
    if (!ok)
        fprintf(stderr, "teach_lines: no lines for %s\n", folder.c_str());
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: teach_lines DATA_FOLDER\n");
        return 1;
    }
    std::string data = argv[1];
    char scratch[] = "/tmp/teach-lines-XXXXXX";
    if (!mkdtemp(scratch)) {
        perror("teach_lines");
        return 1;
    }
    setenv("RV_HOME", data.c_str(), 1);
    setenv("XDG_DATA_HOME", scratch, 1);
    setenv("ZEPH_LOGFILE", (std::string(scratch) + "/log.txt").c_str(), 1);
    TrackList tracks = build_track_list(false);
    // Each track is taught in a process of its own, as many at once as the
    // machine has cores: the tracks share nothing, and each gives the same
    // bytes however many ride beside it.
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    size_t at_once = (size_t)std::max(1L, std::min(cores, 8L));
    int status = 0;
    std::vector<pid_t> running;
    auto wait_one = [&] {
        int child_status = 0;
        pid_t done = wait(&child_status);
        if (done < 0) {
            if (errno != EINTR) { // no children left to wait for
                running.clear();
                status = 1;
            }
            return;
        }
        running.erase(std::remove(running.begin(), running.end(), done), running.end());
        if (!WIFEXITED(child_status) || WEXITSTATUS(child_status) != 0)
            status = 1;
    };
    for (const std::string &folder : tracks.folders) {
        while (running.size() >= at_once)
            wait_one();
        fflush(nullptr);
        pid_t child = fork();
        if (child < 0) {
            perror("teach_lines");
            status = 1;
            break;
        }
        if (child == 0)
            _exit(teach_and_copy(folder, scratch, data) ? 0 : 1);
        running.push_back(child);
    }
    while (!running.empty())
        wait_one();
    std::error_code failed;
    std::filesystem::remove_all(scratch, failed);
    if (failed)
        status = 1;
    return status;
}
