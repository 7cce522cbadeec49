#include "stream/input.h"

Input open_input(const std::string& path, const InputFaults& faults) {
    Input input;
    input.path = path;
    if (faults.fail_open && faults.fail_open(path)) {
        input.failure = platform::input_output_error_text();
        return input;
    }
    input.fail_read = faults.fail_read;
    input.file = platform::InputFile::open(path);
    if (input.is_open()) input.size_at_open = input.file.size();
    input.failure = input.file.failure();
    return input;
}

std::optional<SizeChange> size_change(const Input& input) {
    if (!input.size_at_open) return std::nullopt;
    std::optional<std::uint64_t> at_end = input.file.size();
    SizeChange change{*input.size_at_open, at_end.value_or(input.offset), input.offset};
    if (change.read == change.at_open && change.at_end == change.at_open) return std::nullopt;
    return change;
}

ChunkRead read_chunk(Input& input, std::uint8_t* buffer, std::uint32_t capacity) {
    if (input.fail_read && input.fail_read(input.path, input.offset)) {
        input.failure = platform::input_output_error_text();
        return {0, true};
    }
    std::int64_t count = input.file.read(buffer, capacity);
    if (count < 0) {
        input.failure = input.file.failure();
        return {0, true};
    }
    input.offset += static_cast<std::uint64_t>(count);
    return {static_cast<std::uint32_t>(count), false};
}
