// Starting other programs for the benchmarks (the program's own children, curl, the sqlite3 shell),
// timed from just before the start to the exit, as a user's shell would see them.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace yjx::bench {

inline long long NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct RunResult {
    bool ok = false;        // started and exited with status 0
    long long startNs = 0;  // CLOCK_MONOTONIC just before the start
    double seconds = 0;     // from the start to the exit
    std::string out;        // its standard output
};

// Runs `argv` (looked up in PATH when it has no slash) and waits for it; stderr stays the caller's.
inline RunResult Run(const std::vector<std::string>& argv) {
    RunResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    result.startNs = NowNs();
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        std::fprintf(stderr, "could not start %s\n", args[0]);
        return result;
    }
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.seconds = static_cast<double>(NowNs() - result.startNs) / 1e9;
    result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Whether a program of this name can be started from PATH.
inline bool OnPath(const std::string& name) {
    return Run({"sh", "-c", "command -v " + name + " >/dev/null"}).ok;
}

}  // namespace yjx::bench
