#include "tests/support/run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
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
    dup2(options.one_stream ? out_fd : err_fd, 2);
    for (int fd : options.closed_descriptors) close(fd);
    if (options.open_files_limit > 0) {
        rlimit limit{static_cast<rlim_t>(options.open_files_limit), static_cast<rlim_t>(options.open_files_limit)};
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(127);
    }
    if (options.file_size_limit >= 0) {
        rlimit limit{static_cast<rlim_t>(options.file_size_limit), static_cast<rlim_t>(options.file_size_limit)};
        // Ignored, the signal leaves the failed write to say so (EFBIG).
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) _exit(127);
    }
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(127);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    if (testing_windows_build()) setenv("WINEDEBUG", "-all", 1);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Drains both pipes together so that neither can fill up and stall the child,
// until the child has ended and what it wrote has been read. The child's end,
// not the pipes' end of file, closes the capture: processes that Wine starts
// in the background (wineserver, its services) can inherit the pipes and hold
// them open long after the program itself has ended.
int collect(pid_t child, int out_fd, int err_fd, RunResult& result) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    int wait_status = 0;
    bool ended = false;
    char buffer[65536];
    while (open_count > 0) {
        if (!ended && waitpid(child, &wait_status, WNOHANG) == child) {
            ended = true;
            for (pollfd& p : fds) fcntl(p.fd, F_SETFL, O_NONBLOCK);
        }
        if (!ended && poll(fds, 2, 20) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (!ended && !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || ended) {  // end of file, or nothing left of an ended child
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    if (!ended) waitpid(child, &wait_status, 0);
    return wait_status;
}

// Standard input for the child: /dev/null, or a pipe that a writer process
// of its own fills, so that a text larger than the pipe's buffer cannot
// stall the test. The writer stops early when the program closes its end.
struct StdinFeed {
    int fd = -1;
    pid_t writer = -1;
};

StdinFeed stdin_for(const RunOptions& options) {
    if (options.stdin_text.empty()) return {open("/dev/null", O_RDONLY), -1};
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t writer = fork();
    if (writer < 0) throw std::runtime_error("fork failed");
    if (writer == 0) {
        signal(SIGPIPE, SIG_IGN);
        close(fds[0]);
        const char* data = options.stdin_text.data();
        std::size_t left = options.stdin_text.size();
        while (left > 0) {
            ssize_t n = write(fds[1], data, left);
            if (n <= 0) break;
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    return {fds[0], writer};
}

}  // namespace

bool testing_windows_build() { return env_or("SEGMATCH_TARGET", "") == "win32"; }

namespace {

// A child started with its output pipes, not yet waited for.
struct StartedRun {
    pid_t child = -1;
    int out_fd = -1;
    int err_fd = -1;
    pid_t stdin_writer = -1;  // the process that fills standard input, if any
};

StartedRun start_segmatch(const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> words = command_words(args);
    int out_pipe[2];
    int err_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    StdinFeed stdin_feed = stdin_for(options);
    pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        exec_child(words, options, stdin_feed.fd, out_pipe[1], err_pipe[1]);
    }
    close(stdin_feed.fd);
    close(out_pipe[1]);
    close(err_pipe[1]);
    return StartedRun{child, out_pipe[0], err_pipe[0], stdin_feed.writer};
}

RunResult finish_segmatch(const StartedRun& started) {
    RunResult result;
    int wait_status = collect(started.child, started.out_fd, started.err_fd, result);
    if (started.stdin_writer > 0) waitpid(started.stdin_writer, nullptr, 0);
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return result;
}

}  // namespace

RunResult run_segmatch(const std::vector<std::string>& args, const RunOptions& options) {
    RunResult result = finish_segmatch(start_segmatch(args, options));
    // Wine on a loaded machine now and then fails to start the program at
    // all: the run ends with status 1 and not a byte on either stream, which
    // the program itself never does (every refusal says why, on a stream the
    // test captures). Such a run is started once more.
    const bool nothing_at_all = result.status == 1 && result.out.empty() && result.err.empty();
    if (testing_windows_build() && nothing_at_all && options.closed_descriptors.empty()) {
        result = finish_segmatch(start_segmatch(args, options));
    }
    return result;
}

RunResult run_segmatch_interrupted(const std::vector<std::string>& args, const RunOptions& options,
                                   const std::function<bool(int pid)>& ready, int signal_number) {
    StartedRun started = start_segmatch(args, options);
    auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ready(started.child) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(started.child, signal_number);
    return finish_segmatch(started);
}

int interrupted_status(int signal_number) {
    constexpr unsigned kStatusControlCExit = 0xC000013A;
    return testing_windows_build() ? static_cast<int>(kStatusControlCExit & 0xFF) : 128 + signal_number;
}

std::vector<RunResult> run_segmatch_together(const std::vector<std::vector<std::string>>& runs,
                                             const RunOptions& options) {
    // Every child is forked before any thread starts; each thread then only
    // drains its child's pipes.
    std::vector<StartedRun> started;
    for (const std::vector<std::string>& args : runs) started.push_back(start_segmatch(args, options));
    std::vector<RunResult> results(runs.size());
    std::vector<std::thread> waiters;
    for (std::size_t i = 0; i < started.size(); ++i) {
        waiters.emplace_back([&, i] { results[i] = finish_segmatch(started[i]); });
    }
    for (std::thread& waiter : waiters) waiter.join();
    return results;
}

std::string shown_path(const std::string& posix_path) {
    if (!testing_windows_build()) return posix_path;
    std::string path = "Z:" + posix_path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::string not_found_reason() {
    return testing_windows_build() ? "file not found" : "no such file or directory";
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

std::string tz_zone_name(const std::string& name) {
    return testing_windows_build() ? name.substr(0, 2) : name;
}
