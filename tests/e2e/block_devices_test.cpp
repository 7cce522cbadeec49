// A whole disk as an examiner hashes the source drive, on a loop device (root
// only; skipped elsewhere with the reason). On Linux the device is a name in
// /dev, its size in the merge table taken from the device. Under Wine the
// device is reached the Windows way, by \\.\X: for a drive letter that the
// Wine prefix maps to it, opened directly and read in whole sectors; Wine
// cannot tell a device's length, so its table shows 0 there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/e2e/merge_expected.h"
#include "tests/support/loop_device.h"

namespace {

using namespace merge_expected;

// A drive letter of the Wine prefix mapped to a device for the life of the object.
class WineDrive {
public:
    WineDrive(const std::string& letter, const std::string& device) {
        const char* prefix = std::getenv("WINEPREFIX");
        if (!prefix) return;
        link_ = std::string(prefix) + "/dosdevices/" + letter + "::";
        std::filesystem::remove(link_);
        std::filesystem::create_symlink(device, link_);
    }
    ~WineDrive() {
        if (!link_.empty()) std::filesystem::remove(link_);
    }
    bool mapped() const { return !link_.empty(); }

private:
    std::string link_;
};

class BlockDevices : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir();
        data_ = pattern_bytes((std::size_t{3} << 20) + 5 * 512, 31);
        write_file(dir_ + "/disk.img", data_);
        loop_ = std::make_unique<LoopDevice>(dir_ + "/disk.img");
        if (loop_->path().empty()) GTEST_SKIP() << loop_->why_not();
    }

    std::string dir_;
    std::vector<std::uint8_t> data_;
    std::unique_ptr<LoopDevice> loop_;
};

TEST_F(BlockDevices, DiskIsHashedPerFileAndMergedWithItsSize) {
    if (testing_windows_build()) GTEST_SKIP() << "the Windows way is the drive letter, below";
    ReferenceDigests d = reference_digests_of(data_);
    RunResult run = run_segmatch({"-f", loop_->path()});
    EXPECT_EQ(run.out, file_block(loop_->path(), d, {}));
    EXPECT_EQ(run.status, 0);

    std::string name = loop_->path().substr(loop_->path().rfind('/') + 1);
    std::vector<Segment> segments = {{name, data_}};
    run = run_segmatch({"-m", loop_->path()});
    EXPECT_EQ(run.out, expected_report(segments, "/dev", name, {}));
    EXPECT_EQ(mask_clock(run.err), expected_status(segments));
    EXPECT_EQ(run.status, 0);
}

TEST_F(BlockDevices, DriveLetterOfADiskIsOpenedDirectlyUnderWine) {
    if (!testing_windows_build()) GTEST_SKIP() << "a Windows device path";
    WineDrive drive("s", loop_->path());
    ASSERT_TRUE(drive.mapped()) << "no WINEPREFIX";
    ReferenceDigests d = reference_digests_of(data_);
    RunResult run = run_segmatch({"-f", "\\\\.\\S:"});
    EXPECT_EQ(run.out, text_stream(file_block("\\\\.\\S:", d, {})));
    EXPECT_EQ(run.status, 0);

    run = run_segmatch({"-m", "\\\\.\\S:"});
    EXPECT_EQ(run.out, text_stream(segment_line("S:", d.md5) + final_block(d, {})));
    EXPECT_EQ(run.status, 0);
}

}  // namespace
