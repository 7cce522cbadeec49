#include <chrono>
#include <deque>
#include <memory>
#include <optional>

#include "jobs/dfxml.h"
#include "jobs/escaped_name.h"
#include "jobs/exit_status.h"
#include "jobs/file_list_check.h"
#include "jobs/jobs.h"
#include "jobs/live_line.h"
#include "jobs/own_files.h"
#include "jobs/report.h"
#include "stream/feeder.h"
#include "stream/input_pool.h"
#include "verify/log_file.h"

namespace {

// What became of one file.
struct FileResult {
    bool whole = false;       // read to its end (the input tells where a read failed)
    std::optional<SizeChange> change;
    std::uint64_t bytes = 0;  // read
    DigestTexts digests;      // every digest computed
};

// One match of the pattern, from its listing until its turn to be reported.
struct Match {
    std::string path;
    bool is_directory = false;
    bool left_out = false;                // one of the run's own files
    Input input;                          // opened, or why not; moved to the pool once handed over
    std::uint64_t size = 0;               // at the open, for the live progress (0: not known)
    std::shared_ptr<PooledInput> pooled;  // in the pool's hands
};

// The block shows the digests the options ask for, not those computed for
// the list alone.
DigestTexts shown_digests(DigestTexts computed, const DigestChoice& asked) {
    for (const AlgorithmRow& row : kAlgorithmTable) {
        if (!asked.computes(row.algorithm)) computed[row.algorithm].clear();
    }
    return computed;
}

// The files of a pattern, hashed and reported in the order listed. With
// several processors and more than one file, the files are hashed side by
// side in an InputPool while the matches after them are listed and opened
// ahead; the blocks still come out one by one in the listing's order, each
// once it and every block before it are done. A single file keeps the
// feeder, whose engines spread over the processors.
class PerFileJob {
public:
    PerFileJob(const RunSettings& settings, RunOutput& out, FileListCheck* check, const StreamSetup& setup)
        : out_(out),
          setup_(setup),
          check_(check),
          own_files_(settings, out),
          live_(out),
          asked_(digest_choice(settings, false)),
          choice_(with_algorithms(asked_, check ? check->algorithms() : 0)),
          feeder_(choice_, setup.threads, &live_, out.interrupt_query),
          workers_(setup.threads.threads != 0 ? setup.threads.threads : platform::usable_processor_count()) {}

    // Takes the next match of the listing; false once the run must stop.
    bool take(const platform::DirEntry& entry, const std::string& path);
    // Reports the matches still waiting.
    void finish() {
        while (!stopped_ && !waiting_.empty()) report_oldest();
    }

    bool matched() const { return matched_; }
    bool incomplete() const { return incomplete_; }
    LiveLine& live() { return live_; }

private:
    // Matches listed ahead of the one being reported: enough to keep every
    // worker busy behind a slow file, few enough to hold little memory and
    // few open files.
    std::size_t matches_ahead() const { return workers_ > 1 ? 4 * std::size_t{workers_} + 4 : 0; }
    bool hashable_by_pool(const Match& match) const {
        return match.input.is_open() && !match.is_directory && !match.pooled;
    }
    void start_pool_when_worth_it();
    void hand_to_pool(Match& match);
    void report_oldest();
    FileResult hash_here(Input& input);
    FileResult await_pool(Match& match);
    void report_file(Match& match, const Input& input, const FileResult& result);

    RunOutput& out_;
    const StreamSetup& setup_;
    FileListCheck* check_;
    OwnFiles own_files_;
    LiveLine live_;
    const DigestChoice asked_;
    const DigestChoice choice_;
    StreamFeeder feeder_;
    unsigned workers_;
    std::unique_ptr<InputPool> pool_;
    bool pool_refused_ = false;
    std::deque<Match> waiting_;
    bool matched_ = false;     // a match that is not one of the run's own files
    bool incomplete_ = false;
    bool stopped_ = false;     // interrupted
};

bool PerFileJob::take(const platform::DirEntry& entry, const std::string& path) {
    if (out_.interrupted()) return false;
    Match match;
    match.path = path;
    match.is_directory = entry.is_directory;
    match.left_out = own_files_.is_own(path);
    if (!match.left_out) {
        matched_ = true;
        match.input = open_input(path, setup_.faults);
        match.size = match.input.size_at_open.value_or(0);
    }
    waiting_.push_back(std::move(match));
    if (pool_) {
        if (hashable_by_pool(waiting_.back())) hand_to_pool(waiting_.back());
    } else {
        start_pool_when_worth_it();
    }
    while (!stopped_ && waiting_.size() > matches_ahead()) report_oldest();
    return !stopped_;
}

// The pool starts with the second file to hash: one file alone is hashed
// sooner by the feeder's engines on every processor.
void PerFileJob::start_pool_when_worth_it() {
    if (workers_ <= 1 || pool_refused_) return;
    std::size_t hashable = 0;
    for (const Match& match : waiting_) hashable += hashable_by_pool(match);
    if (hashable < 2) return;
    pool_ = std::make_unique<InputPool>(choice_, workers_, out_.interrupt_query);
    if (!pool_->running()) {
        pool_.reset();
        pool_refused_ = true;
        return;
    }
    for (Match& match : waiting_) {
        if (hashable_by_pool(match)) hand_to_pool(match);
    }
}

void PerFileJob::hand_to_pool(Match& match) {
    match.pooled = std::make_shared<PooledInput>(std::move(match.input));
    match.input = Input{};
    pool_->add(match.pooled);
}

void PerFileJob::report_oldest() {
    Match match = std::move(waiting_.front());
    waiting_.pop_front();
    if (out_.interrupted()) {
        stopped_ = true;
        return;
    }
    if (match.left_out) {
        own_files_.leave_out(match.path, out_);
        return;
    }
    const Input& input = match.pooled ? match.pooled->input : match.input;
    if (!match.pooled && !input.is_open()) {
        report_unopened_file(out_, input.path, input.failure);
        if (check_ && !match.is_directory) check_->count_unread(input.path);
        incomplete_ = true;
        return;
    }
    FileResult result = match.pooled ? await_pool(match) : hash_here(match.input);
    if (!result.whole && out_.interrupted()) {
        // The file in hand gets no block.
        stopped_ = true;
        return;
    }
    report_file(match, input, result);
}

FileResult PerFileJob::hash_here(Input& input) {
    FileResult result;
    result.whole = feeder_.hash_input(input);
    if (result.whole) result.change = size_change(input);
    input.file.close();
    result.bytes = feeder_.stream_bytes();
    result.digests = feeder_.finish();
    return result;
}

// Waits for the pool to hash the match, and shows its progress meanwhile
// as the feeder would.
FileResult PerFileJob::await_pool(Match& match) {
    PooledInput& pooled = *match.pooled;
    live_.start(match.size);
    std::uint64_t shown = 0;
    for (;;) {
        bool hashed = pool_->wait_hashed(pooled, std::chrono::milliseconds(100));
        for (std::uint64_t now = pooled.bytes_read.load(std::memory_order_relaxed); shown < now;) {
            auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(now - shown, kChunkSize));
            live_.advance(step);
            shown += step;
        }
        if (hashed) break;
    }
    live_.end();
    return FileResult{pooled.whole, pooled.change, pooled.bytes_read.load(), std::move(pooled.digests)};
}

// Writes the file's block, and after it the list's lines about it. A read
// that failed or a file that changed while it was read leave it not whole.
void PerFileJob::report_file(Match& match, const Input& input, const FileResult& result) {
    std::string shown = escaped_name(input.path);
    std::string block = "\n File: " + shown + "\n";
    if (!result.whole) block += read_error_note(input.path, input.offset, input.failure, out_);
    if (result.change) block += size_change_note(input.path, *result.change, out_);
    block += digest_block(shown_digests(result.digests, asked_), file_labels());
    bool whole = result.whole && !result.change;
    if (!whole) incomplete_ = true;
    // A directory (among them . and .., which a wildcard matches) is
    // reported as an empty input, but no list vouches for one.
    if (check_ && !match.is_directory) {
        if (whole) {
            block += check_->check_file(input.path, result.digests);
        } else {
            check_->count_unread(input.path);
        }
    }
    write_report(out_, block);
    if (whole && out_.dfxml) out_.dfxml->add_file(shown, result.bytes, result.digests);
}

}  // namespace

// Refuses a -v log that does not vouch for files by name: its windows or
// lines belong to the segments of an image.
std::optional<std::string> refuse_hash_list(const RunSettings& settings, const HashLog* log) {
    if (!settings.verify_on || !log || log->refused()) return std::nullopt;
    const LogKindRow& kind = log_kind(log->summary().kind);
    if (kind.check == LogCheck::kByFileName) return std::nullopt;
    return "\nCan't check files against " + escaped_name(settings.verify_path) + ": it is a " + kind.name +
           " log, not a list of files\n";
}

int hash_matching_files(const RunSettings& settings, RunOutput& out, HashLog* log, const StreamSetup& setup) {
    if (std::optional<std::string> refusal = refuse_hash_list(settings, log)) {
        write_status(out, *refusal);
        return kExitIncomplete;
    }
    std::optional<FileListCheck> check;
    std::string not_verified;
    if (settings.verify_on) {
        if (log && !log->refused()) {
            check.emplace(*log);
            write_report(out, check->head_line());
        } else {
            not_verified = not_verified_line(settings, log);
        }
    }

    const std::string& pattern = settings.pattern_path;
    platform::PathParts parts = platform::split_path(pattern);
    std::string prefix = parts.drive + parts.directory;
    PerFileJob job(settings, out, check ? &*check : nullptr, setup);
    platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        return job.take(entry, prefix + entry.name);
    });
    job.finish();
    if (out.interrupted()) return kExitIncomplete;
    bool matched = job.matched();
    bool incomplete = job.incomplete();
    if (!matched) report_no_match(out, pattern);
    if (!check) {
        if (!not_verified.empty()) {
            write_report(out, "\n" + not_verified);
            write_status(out, not_verified);
        }
        return matched && not_verified.empty() && !incomplete ? kExitSuccess : kExitIncomplete;
    }
    VerificationCounts counts = check->counts();
    std::string verdict = verification_verdict(counts, kFileWords);
    job.live().hide();
    write_report(out, check->missing_lines() + "\n" + verdict);
    write_status(out, verdict);
    return run_status(found_difference(counts), incomplete || !matched);
}
