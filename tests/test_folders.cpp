/*
 * Builds throwaway folders and files for tests, reads results back, and steers the game's folder
 * lookup to them through environment variables. Some of the state touched belongs to the whole
 * process: the environment, the file size limit and the SIGXFSZ handler. Tests sharing a process
 * therefore depend on the destructors and on TearDown to undo it.
 */
#include "test_folders.h"

#include "files/gzip.h"
#include "files/paths.h"
#include "platform/messages.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

TempDir::TempDir()
{
    char pattern[] = "/tmp/rutvale-test-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
}

TempDir::~TempDir()
{
    // FTW_DEPTH visits a folder's contents before the folder, so remove() meets directories
    // already emptied. FTW_PHYS deletes a symbolic link itself instead of walking into its target.
    nftw(
        path.c_str(), [](const char *p, const struct stat *, int, FTW *) { return remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

void write_file(const std::string &path, const std::string &contents)
{
    // Starting at 1 skips a leading "/". For "/tmp/a/b" it makes "/tmp" and "/tmp/a"; errors such
    // as "already exists" are ignored, because fopen below fails if a folder is really missing.
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        throw std::runtime_error("can't write " + path);
    fwrite(contents.data(), 1, contents.size(), f);
    fclose(f);
}

std::string read_file(const std::string &path)
{
    std::string out;
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.append(buffer, n);
    fclose(f);
    return out;
}

bool path_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool scratch_left(const std::string &path)
{
    size_t slash = path.rfind('/');
    // "a/b" searches folder "a" for names starting with "b.new"; a path without a slash searches
    // ".".
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash),
                stem = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".new";
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent *e = readdir(dir))
        found |= strncmp(e->d_name, stem.c_str(), stem.size()) == 0;
    closedir(dir);
    return found;
}

FileSizeLimit::FileSizeLimit(long bytes)
{
    struct rlimit was;
    getrlimit(RLIMIT_FSIZE, &was);
    previous[0] = (long)was.rlim_cur;
    previous[1] = (long)was.rlim_max;
    signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
    struct rlimit small = was;
    // Only the soft limit is lowered. Lowering the hard one could not be undone without
    // privileges.
    small.rlim_cur = (rlim_t)bytes;
    setrlimit(RLIMIT_FSIZE, &small);
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit was;
    was.rlim_cur = (rlim_t)previous[0];
    was.rlim_max = (rlim_t)previous[1];
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, SIG_DFL);
}

std::string gzip_bytes(const std::string &data, const std::string &name)
{
    return gzip_compress(data, name);
}

void use_game_folders(const std::string &home, const std::string &data)
{
    if (home.empty()) {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
    } else {
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    }
    if (data.empty())
        unsetenv("RV_HOME");
    else
        setenv("RV_HOME", data.c_str(), 1);
    game_files_reset();
}

std::string archive_bytes(const std::initializer_list<std::pair<std::string, std::string>> &members)
{
    std::string header, body;
    for (const auto &m : members) {
        // Members {"a", "xy"} and {"b", "z"} give "2 a\n1 b\n-\nxyz". Only sizes are stored, so
        // bodies must follow in header order.
        header += std::to_string(m.second.size()) + " " + m.first + "\n";
        body += m.second;
    }
    return header + "-\n" + body;
}

void GameFolderTest::SetUp()
{
    use_game_folders(home_root.path, data.path);
    message_log_clear();
}

void GameFolderTest::TearDown()
{
    use_game_folders("", "");
}
