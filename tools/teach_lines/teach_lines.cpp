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

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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
    int status = 0;
    for (const std::string &folder : tracks.folders) {
        bool ok = teach_track(folder);
        for (int skill = 0; skill < 3 && ok; ++skill) {
            std::string learnt = std::string(scratch) + "/Rutvale/" + folder + "/" + skill_files[skill];
            std::error_code failed;
            ok = std::filesystem::copy_file(learnt, data + "/" + folder + "/" + skill_files[skill],
                                            std::filesystem::copy_options::overwrite_existing, failed);
        }
        if (!ok) {
            fprintf(stderr, "teach_lines: no lines for %s\n", folder.c_str());
            status = 1;
        }
    }
    std::error_code failed;
    std::filesystem::remove_all(scratch, failed);
    if (failed)
        status = 1;
    return status;
}
