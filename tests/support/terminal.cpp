#include "tests/support/terminal.h"

#include <cstdio>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace {

// Single quotes for the shell that runs tmux.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string output_of(const std::string& command) {
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string text;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    pclose(pipe);
    return text;
}

// The prompt the pane's shell shows; a command's end is seen by its return.
constexpr const char* kPrompt = "READY$ ";

// Rows that begin with the prompt, typed commands after it or not.
std::size_t prompt_rows(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t row = 0; row < text.size();) {
        if (text.compare(row, 6, kPrompt, 6) == 0) ++count;
        std::size_t end = text.find('\n', row);
        if (end == std::string::npos) break;
        row = end + 1;
    }
    return count;
}

// Each pane's tmux server its own socket: a server that was just told to
// end may still hold its socket while the next pane starts.
std::string next_socket_name() {
    static int panes = 0;
    return "segmatch-test-" + std::to_string(::getpid()) + "-" + std::to_string(++panes);
}

}  // namespace

bool TerminalPane::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TerminalPane::TerminalPane(int columns, int rows)
    : socket_(next_socket_name()) {
    tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
         " " + quoted("env -i PATH=/usr/bin:/bin TERM=xterm-256color PS1='" + std::string(kPrompt) + "' sh"));
    tmux("set-option -g history-limit 5000");
    wait_for_prompt();
}

TerminalPane::~TerminalPane() { tmux("kill-server"); }

std::string TerminalPane::tmux(const std::string& arguments) const {
    return output_of("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TerminalPane::run(const std::string& command) {
    prompts_before_run_ = prompt_rows(history());
    tmux("send-keys -l " + quoted(command));
    tmux("send-keys Enter");
}

void TerminalPane::type(const std::string& keys) { tmux("send-keys -l " + quoted(keys)); }

void TerminalPane::press(const std::string& key) { tmux("send-keys " + key); }

std::string TerminalPane::screen() const { return tmux("capture-pane -p"); }

std::string TerminalPane::history() const { return tmux("capture-pane -p -S -"); }

std::string TerminalPane::wait_for(const std::function<bool(const std::string&)>& done,
                                   std::chrono::milliseconds limit) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text = screen();
    while (!done(text) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = screen();
    }
    return text;
}

std::string TerminalPane::wait_for_end(std::chrono::milliseconds limit) const {
    // The row the command was typed on keeps its prompt, so its end is the
    // first prompt row beyond those that stood before it was typed.
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text = history();
    while (prompt_rows(text) <= prompts_before_run_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        text = history();
    }
    return text;
}

std::string TerminalPane::wait_for_prompt(std::chrono::milliseconds limit) const {
    return wait_for(
        [](const std::string& text) {
            // The last non-empty line is a bare prompt.
            std::size_t end = text.find_last_not_of("\n");
            if (end == std::string::npos) return false;
            std::size_t start = text.rfind('\n', end);
            std::string last = text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
            return last == std::string(kPrompt).substr(0, 6);
        },
        limit);
}
