// A disk as the program reads it, on a loop device: the length comes from
// the device (a block device's own size says 0), reads of any size are
// served in whole sectors, and a device that ends before its length has
// failed, where a file would merely have ended. Root only; the tests skip
// elsewhere and say why.
#include <gtest/gtest.h>

#include <memory>

#include "jobs/jobs.h"
#include "platform/platform.h"
#include "tests/support/loop_device.h"
#include "tests/unit/captured_streams.h"

namespace {

// On POSIX a disk is a name in a directory (/dev/sdb), found by listing it
// and known for a device by what it is; no spelling makes a name a device,
// Windows' device paths included, which are plain (odd) relative names here.
TEST(DevicePaths, NoNameIsADeviceByItsSpelling) {
    for (const char* path : {"/dev/sda", "/dev/loop0", "\\\\.\\PhysicalDrive0", "\\\\.\\C:",
                             "\\\\?\\GLOBALROOT\\Device\\Harddisk0\\Partition0", "//./C:", ""}) {
        EXPECT_FALSE(platform::is_device_path(path)) << path;
    }
    EXPECT_EQ(platform::full_path("\\\\.\\C:"), *platform::full_path(".") + "/\\\\.\\C:")
        << "a name in the current directory";
}

class BlockDevice : public CapturedStreams {
protected:
    void SetUp() override {
        CapturedStreams::SetUp();
        data = add_file("disk.img", 3 * 65536 + 5 * 512, 21);
        loop = std::make_unique<LoopDevice>(dir + "/disk.img");
        if (loop->path().empty()) GTEST_SKIP() << loop->why_not();
    }
    void TearDown() override {
        loop.reset();
        CapturedStreams::TearDown();
    }

    std::vector<std::uint8_t> data;
    std::unique_ptr<LoopDevice> loop;
};

TEST_F(BlockDevice, LengthFromTheDeviceAndReadsOfAnySize) {
    std::vector<std::uint64_t> listed;
    EXPECT_TRUE(platform::list_matches(loop->path(), [&](const platform::DirEntry& entry) {
        listed.push_back(entry.size);
        return true;
    }));
    EXPECT_EQ(listed, std::vector<std::uint64_t>{data.size()});
    EXPECT_EQ(platform::find_entry(loop->path())->size, data.size());

    platform::InputFile file = platform::InputFile::open(loop->path());
    ASSERT_TRUE(file.is_open()) << file.failure();
    EXPECT_EQ(file.size(), data.size());
    // Pieces smaller than a sector and across sector bounds come out of
    // sectors read whole.
    const std::uint32_t capacities[] = {100, 1000, 512, 65536, 7};
    std::vector<std::uint8_t> read;
    std::vector<std::uint8_t> buffer(65536);
    for (std::size_t i = 0;; ++i) {
        std::int64_t count = file.read(buffer.data(), capacities[i % std::size(capacities)]);
        ASSERT_GE(count, 0) << file.failure();
        if (count == 0) break;
        read.insert(read.end(), buffer.begin(), buffer.begin() + count);
    }
    EXPECT_EQ(read, data);
}

TEST_F(BlockDevice, DeviceThatEndsBeforeItsLengthFailsTheRead) {
    platform::InputFile file = platform::InputFile::open(loop->path());
    std::vector<std::uint8_t> buffer(65536);
    ASSERT_EQ(file.read(buffer.data(), 65536), 65536);
    loop->shrink(65536);
    EXPECT_EQ(file.read(buffer.data(), 65536), -1);
    EXPECT_EQ(file.failure(), "the device ended before its length");
}

// In a job the early end is a read error like any other: the digests stop
// there, and the run fails.
TEST_F(BlockDevice, PerFileMarksTheEarlyEndAsAReadError) {
    setup.faults = {nullptr, [&](const std::string&, std::uint64_t at) {
                        if (at == 65536) loop->shrink(65536);
                        return false;
                    }};
    settings.pattern_path = loop->path();
    EXPECT_EQ(hash_matching_files(settings, out, nullptr, setup), kExitIncomplete);
    ReferenceDigests d = reference_digests_of({data.begin(), data.begin() + 65536});
    EXPECT_EQ(report_text(), "\n File: " + loop->path() +
                                 "\n Read error at byte 65536 (the device ended before its length): the digests "
                                 "cover only the bytes before it\n MD5        " + d.md5 + "\n SHA        " + d.sha1 +
                                 "\n");
    EXPECT_EQ(status_text(),
              "\nRead error in " + loop->path() + " at byte 65536 (the device ended before its length)\n");
}

}  // namespace
