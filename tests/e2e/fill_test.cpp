// Fill mode through the built program: status lines and report blocks.
#include <gtest/gtest.h>


#include "tests/e2e/expected.h"
#include "tests/support/run_program.h"

namespace {

std::vector<std::uint8_t> filled(std::size_t length, std::uint8_t value) {
    return std::vector<std::uint8_t>(length, value);
}

TEST(FillMode, StatusLinesAndReportForEachKindOfLength) {
    const struct {
        std::vector<std::string> args;
        std::string status;
        std::vector<std::uint8_t> stream;
        Selection selection;
    } cases[] = {
        {{"-s", "2", "-c", "65"},
         "\n 1,024 bytes =  2 sectors\n 2 sectors of char 65: \n\n            N seconds \r",
         filled(1024, 65), {}},
        {{"-t", "1000", "-c", "0", "-256"},
         "\n         1,000 bytes of char 0: \n\n            N seconds \r", filled(1000, 0),
         {false, true, false, false}},
        {{"-t", "-5"}, "\n            -5 bytes of char 0: \n\n            N seconds \r", {}, {}},
        {{"-C"}, "\n             0 bytes of char 0: \n\n            N seconds \r", {},
         {true, false, false, false}},
        {{"-c", "321", "-t", "65537", "-C", "-384", "-512"},
         "\n        65,537 bytes of char 321: \n\n            N seconds \r", filled(65537, 65),
         {true, false, true, true}},
        {{"-s", "4", "-t", "100", "-c", "255"},
         "\n 2,048 bytes =  4 sectors\n 4 sectors of char 255: \n\n            N seconds \r",
         filled(2048, 255), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        RunResult run = run_segmatch(c.args);
        EXPECT_EQ(mask_seconds(run.err), text_stream(c.status));
        EXPECT_EQ(run.out, text_stream(fill_block(reference_digests_of(c.stream), c.selection)));
        EXPECT_EQ(run.status, 0);
    }
}

TEST(FillMode, ProgressLineAfterEveryHundredthChunkCount) {
    // 98 chunks: none; 99 chunks: one line, after the 99th.
    RunResult short_run = run_segmatch({"-t", std::to_string(98 * 65536)});
    EXPECT_EQ(mask_seconds(short_run.err),
              text_stream("\n     6,422,528 bytes of char 0: \n\n            N seconds \r"));
    RunResult run = run_segmatch({"-s", std::to_string(99 * 128), "-c", "7"});
    EXPECT_EQ(mask_seconds(run.err),
              text_stream("\n 6,488,064 bytes =  12,672 sectors\n 12,672 sectors of char 7: \n"
                          "     6,488,064 \r\n            N seconds \r"));
    EXPECT_EQ(run.out, text_stream(fill_block(reference_digests_of(filled(99 * 65536, 7)), {})));
}

TEST(FillMode, LongStreamWithEveryDigest) {
    RunResult run = run_segmatch({"-t", std::to_string(250 * 65536 + 3), "-c", "90", "-C", "-256", "-384", "-512"});
    EXPECT_EQ(mask_seconds(run.err), text_stream("\n    16,384,003 bytes of char 90: \n"
                                                 "     6,488,064 \r    13,041,664 \r\n            N seconds \r"));
    EXPECT_EQ(run.out, text_stream(fill_block(reference_digests_of(filled(250 * 65536 + 3, 90)), kAllDigests)));
    EXPECT_EQ(run.status, 0);
}

TEST(FillMode, OptionsForOtherModesStillRunTheFill) {
    std::string dir = make_temp_dir();
    RunOptions options;
    options.cwd = dir;
    RunResult run = run_segmatch({"-r", "recover.bat", "-"}, options);
    EXPECT_EQ(run.out, text_stream(fill_block(reference_digests_of({}), {})));
    EXPECT_EQ(run.status, 0);
}

}  // namespace
