// Running the desktop program as a child of the test: its files, its end,
// and one whole run with its standard output and error caught.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/files.h"

namespace process_support {

using support::contents_of;

// Waits up to seconds for the child; its exit status (128 + signal when one
// ended it), or -1 when it did not end (it is killed then).
inline int wait_for(pid_t child, int seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

struct program_run {
    int status;
    std::string out;
    std::string err;
};

// The program at path with arguments, the environment changed by settings
// ("NAME=VALUE" sets, "NAME" unsets), standard input empty, its outputs
// caught in files of folder.
inline program_run run_program_at(const char *path, const std::vector<std::string> &arguments,
                                  const std::vector<std::string> &settings, const std::string &folder, int seconds)
{
    const std::string out = folder + "/out.txt";
    const std::string err = folder + "/err.txt";
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
        dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
        for (const std::string &setting : settings) {
            const size_t equals = setting.find('=');
            if (equals == std::string::npos)
                unsetenv(setting.c_str());
            else
                setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
        }
        std::vector<char *> argv{const_cast<char *>(path)};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(path, argv.data());
        _exit(127);
    }
    const int status = wait_for(child, seconds);
    return {status, contents_of(out), contents_of(err)};
}

// The desktop program, as run_program_at runs a program.
inline program_run run_program(const std::vector<std::string> &arguments, const std::vector<std::string> &settings,
                               const std::string &folder, int seconds)
{
    return run_program_at(QUILLMOOR_DESKTOP_PROGRAM, arguments, settings, folder, seconds);
}

} // namespace process_support
