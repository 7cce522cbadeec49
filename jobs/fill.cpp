#include <algorithm>
#include <cstring>

#include "cli/run_state.h"
#include "jobs/count_text.h"
#include "jobs/digest_run.h"
#include "jobs/feeder.h"
#include "jobs/jobs.h"
#include "platform/platform.h"

namespace {

constexpr int kChunksPerProgressLine = 100;

void write_fill_report(DigestRun& run) {
    if (RunSettings.crc_on) std::fprintf(ReportStream, "\n CRC:       %s\n", run.crc_text().c_str());
    std::fprintf(ReportStream, " MD5:       %s", run.finish_md5().data());
    std::fprintf(ReportStream, "\n SHA:       %s", run.finish_sha1().c_str());
    run.write_sha2_lines(ReportStream, "   ");
    std::fputs("\n", ReportStream);
}

}  // namespace

int hash_fill_stream(std::int32_t fill_value, std::int64_t fill_sectors, std::int64_t fill_bytes) {
    static Sha2StagingArea staging;
    std::int64_t length = fill_bytes;
    if (fill_sectors != 0) {
        // Wraps like the 64-bit product it is; a negative length hashes nothing.
        length = static_cast<std::int64_t>(static_cast<std::uint64_t>(fill_sectors) * 512u);
        std::fprintf(StatusStream, "\n %s bytes", count_text(length).c_str());
        std::fprintf(StatusStream, " =  %s sectors", count_text(fill_sectors).c_str());
    }
    std::int64_t start = platform::calendar_seconds();
    if (fill_sectors != 0) {
        std::fprintf(StatusStream, "\n %s sectors of ", count_text(fill_sectors).c_str());
    } else {
        std::fprintf(StatusStream, "\n %13s bytes of ", count_text(length).c_str());
    }
    std::fprintf(StatusStream, "char %d: \n", fill_value);

    DigestRun run(RunSettings.crc_on != 0, RunSettings.sha2_select, staging);
    run.start();
    StreamFeeder feeder(run, false);
    // No engine writes into the chunk, so the fill bytes are laid down once.
    std::memset(ReadBuffer.data(), static_cast<std::uint8_t>(fill_value), kChunkSize);
    std::int64_t total = 0;
    std::int64_t counter = 1;
    while (total < length) {
        auto chunk = static_cast<std::uint32_t>(
            std::min<std::int64_t>(length - total, static_cast<std::int64_t>(kChunkSize)));
        feeder.add_unchanging(ReadBuffer.data(), chunk);
        total += chunk;
        if (++counter % kChunksPerProgressLine == 0) {
            std::fprintf(StatusStream, " %13s \r", count_text(total).c_str());
        }
    }
    feeder.end_stream();
    std::int64_t end = platform::calendar_seconds();
    std::fprintf(StatusStream, "\n            %lld seconds \r", static_cast<long long>(end - start));
    write_fill_report(run);
    return 0;
}
