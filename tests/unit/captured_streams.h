// A job run in-process with both of its streams captured in files, and a
// fresh directory for its inputs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "jobs/exit_status.h"
#include "jobs/run_settings.h"
#include "stream/stream_setup.h"
#include "tests/support/captured_text.h"
#include "tests/support/reference.h"

class CapturedStreams : public ::testing::Test {
protected:
    void SetUp() override {
        dir = make_temp_dir();
        settings = RunSettings{};
        open_streams();
    }

    void TearDown() override { close_streams(); }

    // Fresh streams for a test that runs several jobs in turn.
    void open_streams() {
        report = std::tmpfile();
        status = std::tmpfile();
        out = RunOutput{report, status};
    }

    void close_streams() {
        out = RunOutput{};
        std::fclose(report);
        std::fclose(status);
    }

    std::string report_text() { return contents(report); }
    std::string status_text() { return contents(status); }

    std::vector<std::uint8_t> add_file(const std::string& name, std::size_t size, std::uint32_t seed) {
        std::vector<std::uint8_t> data = pattern_bytes(size, seed);
        write_file(dir + "/" + name, data);
        return data;
    }

    std::string dir;
    RunSettings settings;  // what the test's job runs with
    StreamSetup setup;     // what it hashes on, and the faults in front of its reads
    RunOutput out;         // the captured streams
    std::FILE* report = nullptr;
    std::FILE* status = nullptr;
};
