// Relative names when the working directory itself cannot be named: deeper
// than the platform's limit, or deleted. Such a name must be refused, never
// resolved against some other directory.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cli/parser.h"
#include "platform/platform.h"
#include "tests/support/reference.h"

namespace {

// Changes the working directory for the life of the object.
class WorkingDirectory {
public:
    WorkingDirectory() {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here)) throw std::runtime_error("getcwd failed");
        saved_ = here;
    }
    ~WorkingDirectory() {
        if (chdir(saved_.c_str()) != 0) std::abort();
    }
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string saved_;
};

TEST(FullPath, RefusedWhenTheWorkingDirectoryIsDeeperThanTheLimit) {
    WorkingDirectory restore;
    ASSERT_EQ(chdir(make_temp_dir().c_str()), 0);
    const std::string part(200, 'd');
    for (int depth = 0; depth < 25; ++depth) {  // about 5,000 characters deep
        ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
        ASSERT_EQ(chdir(part.c_str()), 0);
    }
    EXPECT_EQ(platform::full_path("image.001"), std::nullopt);
    EXPECT_EQ(platform::full_path("/abs/image.001"), "/abs/image.001");
}

TEST(FullPath, RefusedWhenTheWorkingDirectoryWasDeleted) {
    WorkingDirectory restore;
    std::string dir = make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    ASSERT_EQ(rmdir(dir.c_str()), 0);
    EXPECT_EQ(platform::full_path("image.001"), std::nullopt);

    // The command line that names a relative file is refused, and says why.
    std::vector<std::string> words = {"segmatch", "-C", "-f", "image.*"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    CommandLine line = parse_command_line(static_cast<int>(argv.size()), argv.data());
    ASSERT_TRUE(line.end);
    EXPECT_EQ(line.end->message, "\nCan't make a full path of image.*: the current directory has no name\n");
    EXPECT_EQ(line.end->status, 1);
}

}  // namespace
