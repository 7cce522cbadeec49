#include "tests/support/run_program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::vector<std::string> command_words(const std::vector<std::string>& args) {
    std::vector<std::string> words;
    if (testing_windows_build()) words.push_back(env_or("SEGMATCH_WINE", "wine"));
    words.push_back(env_or("SEGMATCH_BIN", "segmatch"));
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

[[noreturn]] void exec_child(const std::vector<std::string>& words, const RunOptions& options,
                             int stdin_fd, int out_fd, int err_fd) {
    dup2(stdin_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (testing_windows_build()) setenv("WINEDEBUG", "-all", 1);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Drains both pipes together so that neither can fill up and stall the child.
void collect(int out_fd, int err_fd, RunResult& result) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

int stdin_for(const RunOptions& options) {
    if (options.stdin_text.empty()) return open("/dev/null", O_RDONLY);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    if (write(fds[1], options.stdin_text.data(), options.stdin_text.size()) < 0) {
        throw std::runtime_error("cannot feed stdin");
    }
    close(fds[1]);
    return fds[0];
}

}  // namespace

bool testing_windows_build() { return env_or("SEGMATCH_TARGET", "") == "win32"; }

RunResult run_segmatch(const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> words = command_words(args);
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    int stdin_fd = stdin_for(options);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        exec_child(words, options, stdin_fd, out_pipe[1], err_pipe[1]);
    }
    close(stdin_fd);
    close(out_pipe[1]);
    close(err_pipe[1]);
    RunResult result;
    collect(out_pipe[0], err_pipe[0], result);
    int wait_status = 0;
    waitpid(child, &wait_status, 0);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return result;
}

std::string shown_path(const std::string& posix_path) {
    if (!testing_windows_build()) return posix_path;
    std::string path = "Z:" + posix_path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::string text_stream(const std::string& text) {
    if (!testing_windows_build()) return text;
    std::string converted;
    for (char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}
