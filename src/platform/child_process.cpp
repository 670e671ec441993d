// Starting the game's other programs with posix_spawn.
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

// Finds the game's other programs and runs them, either in the background or watched to their end.
// child_start and child_run share spawn and differ in where standard output goes. A child from
// child_start stays a zombie after its end until child_poll collects it; child_run collects its
// own.
extern char **environ;

namespace
{

bool executable(const std::string &path)
{
    struct stat st;
    // Folders can carry the execute permission too, hence the test for a regular file.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string game_program(const char *name)
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        // readlink does not terminate the text, so its length is passed on.
        std::string folder(self, (size_t)n);
        // The first pass strips the file name, the second its folder: from /a/build/game/main it
        // tries /a/build/game/NAME, then /a/build/NAME.
        for (int up = 0; up < 2; ++up) {
            size_t slash = folder.rfind('/');
            if (slash == std::string::npos)
                break;
            folder.resize(slash);
            std::string path = folder + "/" + name;
            if (executable(path))
                return path;
        }
    }
    return name;
}

namespace
{

// Starts a program, its standard output to a descriptor (-1: thrown away)
// and its errors thrown away; its process id, or -1.
int spawn(const std::vector<std::string> &argv, int output)
{
    if (argv.empty())
        return -1;
    std::vector<char *> args;
    // The pointers lead into the strings of `argv`, which must stay unchanged until the spawn is
    // done.
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0)
        posix_spawn_file_actions_adddup2(&actions, output, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    // posix_spawnp returns an error number rather than -1, and searches PATH for a name without a
    // slash.
    int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : (int)pid;
}

} // namespace

int child_start(const std::vector<std::string> &argv)
{
    return spawn(argv, -1);
}

int child_poll(int pid)
{
    int status = 0;
    pid_t done = waitpid((pid_t)pid, &status, WNOHANG);
    if (done == 0)
        return -1;
    // There is no such child to wait for, for instance because its end was already collected.
    if (done < 0)
        return 127;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

int child_run(const std::vector<std::string> &argv, std::string *output, size_t limit, double timeout)
{
    output->clear();
    int pipe_ends[2];
    // Close-on-exec keeps both ends out of other children, which could otherwise hold the pipe
    // open; the copy made as descriptor 1 does not carry the flag.
    if (argv.empty() || pipe2(pipe_ends, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = spawn(argv, pipe_ends[1]);
    // While this process held the write end, the read below would never see the end of the output.
    close(pipe_ends[1]);
    if (pid < 0) {
        close(pipe_ends[0]);
        return -1;
    }
    // Its output up to the limit (the rest is read and dropped) until it
    // closes it or the time is up.
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool killed = false;
    for (;;) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double left = timeout - ((double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) * 1e-9);
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p = {pipe_ends[0], POLLIN, 0};
        // The added millisecond keeps a remainder such as 0.4 ms from becoming a zero timeout and
        // a busy loop. A timeout or an interruption goes round to work out the time left again.
        if (poll(&p, 1, (int)(left * 1000) + 1) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = read(pipe_ends[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        // With a limit of 5000, a first block of 4096 bytes leaves room for 904. Reading goes on
        // after that so the child does not block on a full pipe.
        if (output->size() < limit)
            output->append(buffer, std::min((size_t)n, limit - output->size()));
    }
    close(pipe_ends[0]);
    int status = 0;
    // A killed child is collected here as well, and a signal during the wait just repeats it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (killed)
        return -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
