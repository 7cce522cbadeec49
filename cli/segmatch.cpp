// segmatch: digests of files, of segmented disk images checked against their
// hash log, and of synthetic fill streams.
#include <string>
#include <vector>

#include "cli/entry.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    // The words in UTF-8, the program's one encoding of names (on Windows
    // argv would hold them in the ANSI code page).
    std::vector<std::string> words = platform::command_line_words(argc, argv);
    std::vector<char*> word_pointers;
    for (std::string& word : words) word_pointers.push_back(word.data());
    word_pointers.push_back(nullptr);
    return run_program(static_cast<int>(words.size()), word_pointers.data());
}
