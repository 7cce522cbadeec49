#include <algorithm>
#include <vector>

#include "digest/text.h"
#include "jobs/exit_status.h"
#include "stream/feeder.h"
#include "jobs/jobs.h"
#include "jobs/dfxml.h"
#include "jobs/report.h"
#include "platform/platform.h"

namespace {

constexpr int kChunksPerProgressLine = 100;

}  // namespace

int hash_fill_stream(const RunSettings& settings, RunOutput& out, const StreamSetup& setup) {
    std::int64_t length = settings.fill_bytes;
    if (settings.fill_sectors != 0) {
        // Wraps like the 64-bit product it is; a negative length hashes nothing.
        length = static_cast<std::int64_t>(static_cast<std::uint64_t>(settings.fill_sectors) * 512u);
        std::fprintf(out.status, "\n %s bytes", count_text(length).c_str());
        std::fprintf(out.status, " =  %s sectors", count_text(settings.fill_sectors).c_str());
    }
    std::int64_t start = platform::calendar_seconds();
    if (settings.fill_sectors != 0) {
        std::fprintf(out.status, "\n %s sectors of ", count_text(settings.fill_sectors).c_str());
    } else {
        std::fprintf(out.status, "\n %13s bytes of ", count_text(length).c_str());
    }
    std::fprintf(out.status, "char %d: \n", settings.fill_value);

    StreamFeeder feeder(digest_choice(settings, false), setup.threads);
    // No engine writes into the chunk, so the fill bytes are laid down once.
    const std::vector<std::uint8_t> chunk_bytes(kChunkSize, static_cast<std::uint8_t>(settings.fill_value));
    std::int64_t total = 0;
    std::int64_t counter = 1;
    while (total < length && !out.interrupted()) {
        auto chunk = static_cast<std::uint32_t>(
            std::min<std::int64_t>(length - total, static_cast<std::int64_t>(kChunkSize)));
        feeder.add_unchanging(chunk_bytes.data(), chunk);
        total += chunk;
        if (++counter % kChunksPerProgressLine == 0) {
            std::fprintf(out.status, " %13s \r", count_text(total).c_str());
        }
    }
    DigestTexts digests = feeder.finish();
    if (total < length) return kExitIncomplete;  // interrupted: no digests of a part
    std::int64_t end = platform::calendar_seconds();
    std::fprintf(out.status, "\n            %lld seconds \r", static_cast<long long>(end - start));
    write_report(out, digest_block(digests, fill_labels()));
    if (out.dfxml) {
        // The stream has no file: its name says what it is.
        std::string name = std::to_string(total) + " bytes of value " + std::to_string(settings.fill_value & 0xFF);
        out.dfxml->set_source(name);
        out.dfxml->add_file(name, static_cast<std::uint64_t>(total), digests);
    }
    return kExitSuccess;
}
