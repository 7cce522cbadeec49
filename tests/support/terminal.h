// A real terminal for the program under test: a detached tmux session on a
// server of its own, with a plain shell in one pane of a fixed size. Tests
// type commands into it and read the screen back as a user would see it.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class TerminalPane {
public:
    // False when tmux is not installed; the tests that need it skip.
    static bool available();

    TerminalPane(int columns, int rows);
    ~TerminalPane();
    TerminalPane(const TerminalPane&) = delete;
    TerminalPane& operator=(const TerminalPane&) = delete;

    // Types `command` and Enter into the shell.
    void run(const std::string& command);
    // Waits until the command last given to run() has ended and the shell's
    // prompt is back after it; the history then.
    std::string wait_for_end(std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Types `keys` as they are (no Enter).
    void type(const std::string& keys);
    // Presses one key by its tmux name ("C-c", "Enter").
    void press(const std::string& key);

    // The visible screen, one line per row, trailing blanks dropped.
    std::string screen() const;
    // The history that scrolled off and the screen, as one text.
    std::string history() const;

    // Polls the screen until `done` holds or `limit` passes; the last screen.
    std::string wait_for(const std::function<bool(const std::string&)>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(60)) const;
    // Waits until the shell's prompt is back after the last command.
    std::string wait_for_prompt(std::chrono::milliseconds limit = std::chrono::seconds(60)) const;

private:
    std::string tmux(const std::string& arguments) const;
    std::string socket_;
    std::size_t prompts_before_run_ = 0;
};
