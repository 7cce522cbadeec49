// The Win32 platform layer from inside Windows (run under Wine by the test
// suite): what only the Win32 calls decide and the end-to-end tests cannot
// set up from outside.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/platform.h"

namespace {

// Deletes a directory with everything in it, attributes notwithstanding,
// names in any script and paths of any length included.
void remove_tree(const std::wstring& dir) {
    WIN32_FIND_DATAW found {};
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring path = dir + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                remove_tree(path);
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(dir.c_str());
}

// All the directories of one run of the tests, removed at its end.
class TempRoot : public ::testing::Environment {
public:
    static std::string path() {
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        return std::string(base) + "segmatch-win32-" + std::to_string(GetCurrentProcessId());
    }
    void SetUp() override { CreateDirectoryA(path().c_str(), nullptr); }
    void TearDown() override {
        std::string root = "\\\\?\\" + path();
        remove_tree(std::wstring(root.begin(), root.end()));
    }
};
const auto* const kTempRoot = ::testing::AddGlobalTestEnvironment(new TempRoot);

// A fresh directory of its own, as a path ending in '\'.
std::string make_temp_dir() {
    static int counter = 0;
    std::string dir = TempRoot::path() + "\\" + std::to_string(++counter);
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\";
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string read_bytes(const std::string& path) {
    std::string bytes;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) bytes += static_cast<char>(c);
    std::fclose(file);
    return bytes;
}

// Everything an input gives, read the way the jobs read it; "<read error>"
// when a read fails.
std::string read_all(platform::InputFile& file) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        std::int64_t count = file.read(buffer, sizeof buffer);
        if (count < 0) return "<read error>";
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::wstring widen_ascii(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring widen_utf8(const std::string& text) {
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// A file made through the \\?\ form, which takes a name of any length and
// spelling exactly as written; `path` is a full path in UTF-8.
void create_verbatim(const std::string& path, const std::string& bytes) {
    HANDLE created = CreateFileW(widen_utf8("\\\\?\\" + path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(created, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(created);
}

void create_directory_verbatim(const std::string& path) {
    ASSERT_TRUE(CreateDirectoryW(widen_utf8("\\\\?\\" + path).c_str(), nullptr)) << path;
}

std::set<std::string> names_listed(const std::string& pattern) {
    std::set<std::string> names;
    platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        names.insert(entry.name);
        return true;
    });
    return names;
}

// The character one byte stands for in a code page; 0 when it stands for none.
wchar_t char_in_code_page(UINT code_page, char byte) {
    wchar_t wide = 0;
    int count = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &byte, 1, &wide, 1);
    return count == 1 ? wide : 0;
}

// A byte that names different characters in the ANSI and the OEM code page.
std::optional<char> byte_read_differently() {
    for (int value = 0x80; value <= 0xFF; ++value) {
        char byte = static_cast<char>(value);
        wchar_t ansi = char_in_code_page(CP_ACP, byte);
        wchar_t oem = char_in_code_page(CP_OEMCP, byte);
        if (ansi && oem && ansi != oem && !IsDBCSLeadByte(static_cast<BYTE>(value))) return byte;
    }
    return std::nullopt;
}

// ---- input files -------------------------------------------------------------

TEST(InputFile, NameInTheOemCodePageOpensOnTheSecondAttempt) {
    std::optional<char> byte = byte_read_differently();
    if (!byte) GTEST_SKIP() << "the ANSI and OEM code pages read every byte alike";
    std::string dir = make_temp_dir();
    // The file's name is the byte read as OEM text; read as ANSI text it names nothing.
    std::wstring oem_name = widen_ascii(dir) + char_in_code_page(CP_OEMCP, *byte) + L".bin";
    HANDLE created = CreateFileW(oem_name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) GTEST_SKIP() << "the file system cannot store that name";
    DWORD written = 0;
    WriteFile(created, "oem", 3, &written, nullptr);
    CloseHandle(created);

    platform::InputFile file = platform::InputFile::open(dir + *byte + ".bin");
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(read_all(file), "oem");
    EXPECT_TRUE(AreFileApisANSI());
}

TEST(InputFile, FileApiModeAfterAnOpen) {
    std::string dir = make_temp_dir();
    write_bytes(dir + "there.bin", "x");
    const struct {
        bool start_ansi;
        const char* name;
        bool opens;
        bool ansi_after;
    } cases[] = {
        {true, "there.bin", true, true},
        {true, "missing.bin", false, true},
        {false, "missing.bin", false, false},  // both attempts failed: OEM as it was found
        {false, "there.bin", true, true},      // the first attempt, in ANSI, succeeded
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.start_ansi ? " from ANSI" : " from OEM"));
        if (c.start_ansi) {
            SetFileApisToANSI();
        } else {
            SetFileApisToOEM();
        }
        platform::InputFile file = platform::InputFile::open(dir + c.name);
        EXPECT_EQ(file.is_open(), c.opens);
        EXPECT_EQ(AreFileApisANSI() != FALSE, c.ansi_after);
    }
    SetFileApisToANSI();
}

TEST(InputFile, HiddenSystemAndReadOnlyFilesOpenLikeAnyOther) {
    std::string dir = make_temp_dir();
    const DWORD attribute_sets[] = {
        FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_READONLY,
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY,
    };
    int index = 0;
    for (DWORD attributes : attribute_sets) {
        std::string path = dir + "f" + std::to_string(++index) + ".bin";
        write_bytes(path, "content " + std::to_string(index));
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes));
        ASSERT_EQ(GetFileAttributesA(path.c_str()) & attributes, attributes);
        platform::InputFile file = platform::InputFile::open(path);
        ASSERT_TRUE(file.is_open()) << path;
        EXPECT_EQ(read_all(file), "content " + std::to_string(index));
    }
}

TEST(InputFile, DirectoryOpensAndReadsAsEmpty) {
    std::string dir = make_temp_dir();
    for (const std::string& name : {dir, dir.substr(0, dir.size() - 1), dir + "."}) {
        platform::InputFile file = platform::InputFile::open(name);
        ASSERT_TRUE(file.is_open()) << name;
        char buffer[16];
        EXPECT_EQ(file.read(buffer, sizeof buffer), 0) << name;
        EXPECT_EQ(file.read(buffer, sizeof buffer), 0) << name;
    }
}

TEST(InputFile, OneReadPerChunkUpToTheCapacity) {
    std::string dir = make_temp_dir();
    write_bytes(dir + "big.bin", std::string(65537, 'z'));
    platform::InputFile file = platform::InputFile::open(dir + "big.bin");
    ASSERT_TRUE(file.is_open());
    EXPECT_EQ(file.size(), 65537u);
    EXPECT_EQ(platform::InputFile::open(dir).size(), std::nullopt) << "a directory has no size to tell";
    std::vector<char> buffer(65536);
    EXPECT_EQ(file.read(buffer.data(), 65536), 65536);
    EXPECT_EQ(file.read(buffer.data(), 65536), 1);
    EXPECT_EQ(file.read(buffer.data(), 65536), 0);
}

// Another handle with write access refuses us, since we share with readers
// only; Windows checks the share mode per handle, so the holder may as well
// be this process.
TEST(InputFile, FileOpenForWritingElsewhereIsRefused) {
    std::string path = make_temp_dir() + "busy.bin";
    write_bytes(path, "busy");
    const struct {
        DWORD access;
        bool opens;
    } holders[] = {{GENERIC_WRITE, false}, {GENERIC_READ | GENERIC_WRITE, false}, {GENERIC_READ, true}};
    for (const auto& holder : holders) {
        HANDLE held = CreateFileA(path.c_str(), holder.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        EXPECT_EQ(platform::InputFile::open(path).is_open(), holder.opens) << holder.access;
        CloseHandle(held);
    }
    EXPECT_TRUE(platform::InputFile::open(path).is_open());
}

// A DOS device name (nul.001 is NUL to the system) is a file like any other
// once it is in a folder: made through the \\?\ form, it is found, opened
// and read as the file, not as the device.
TEST(InputFile, DosDeviceNamesOpenAsTheFilesSoNamed) {
    std::string dir = make_temp_dir();
    for (const std::string name : {"nul.001", "AUX.001", "com1.txt", "con", "lpt9.x.y", "prn .txt"}) {
        SCOPED_TRACE(name);
        write_bytes("\\\\?\\" + dir + name, name);
        EXPECT_EQ(platform::full_path(dir + name), dir + name);
        platform::InputFile file = platform::InputFile::open(dir + name);
        ASSERT_TRUE(file.is_open());
        EXPECT_EQ(file.size(), name.size());
        EXPECT_EQ(read_all(file), name);
        std::optional<platform::DirEntry> entry = platform::find_entry(dir + name);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, name);
        EXPECT_EQ(entry->size, name.size());
        EXPECT_TRUE(platform::file_identity(dir + name));
    }
    std::vector<std::string> listed;
    EXPECT_TRUE(platform::list_matches(dir + "nul.*", [&](const platform::DirEntry& entry) {
        listed.push_back(entry.name);
        return true;
    }));
    EXPECT_EQ(listed, std::vector<std::string>{"nul.001"});
    // A relative name in such a form stays in the current folder.
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    SetCurrentDirectoryA(dir.c_str());
    EXPECT_EQ(platform::full_path("nul.001"), dir + "nul.001");
    SetCurrentDirectoryA(saved);
}

// The devices themselves have no contents to hash and may never end.
TEST(InputFile, CharacterDevicesAreRefused) {
    for (const char* device : {"NUL", "\\\\.\\NUL"}) {
        SCOPED_TRACE(device);
        EXPECT_FALSE(platform::InputFile::open(device).is_open());
    }
    std::string dir = make_temp_dir();
    write_bytes(dir + "plain.bin", std::string(1000, 'p'));
    platform::InputFile file = platform::InputFile::open(dir + "plain.bin");
    EXPECT_EQ(file.size(), 1000u);
    platform::InputFile directory = platform::InputFile::open(dir);
    ASSERT_TRUE(directory.is_open());
    EXPECT_EQ(directory.size(), std::nullopt);
}

// Names in three scripts, in a folder past MAX_PATH: listed in UTF-8,
// opened, found and told apart by those names.
TEST(InputFile, NamesInEveryScriptAndOfAnyLength) {
    std::string dir = make_temp_dir() + "Дело " + std::string(150, 'a');
    create_directory_verbatim(dir);
    dir += "\\证据 " + std::string(150, 'b');
    create_directory_verbatim(dir);
    dir += "\\";
    ASSERT_GT(widen_utf8(dir).size(), static_cast<std::size_t>(MAX_PATH));
    const std::vector<std::string> names = {"Образ.001", "证据.001", "📷.001"};
    for (const std::string& name : names) create_verbatim(dir + name, "content of " + name);

    EXPECT_EQ(names_listed(dir + "*.001"), std::set<std::string>(names.begin(), names.end()));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        platform::InputFile file = platform::InputFile::open(dir + name);
        ASSERT_TRUE(file.is_open()) << file.failure();
        EXPECT_EQ(read_all(file), "content of " + name);
        std::optional<platform::DirEntry> entry = platform::find_entry(dir + name);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, name);
        EXPECT_TRUE(platform::file_exists(dir + name));
    }
    EXPECT_TRUE(platform::file_identity(dir + names[0]));
    EXPECT_NE(platform::file_identity(dir + names[0]), platform::file_identity(dir + names[1]));
    EXPECT_EQ(platform::full_path(dir + "..\\x.log"), dir.substr(0, dir.rfind('\\', dir.size() - 2)) + "\\x.log");
}

// Windows drops a trailing dot or blank from a name it is given; a file so
// named (a copy from Linux, a name made through \\?\) is still opened under
// the name the listing gives, and no other.
TEST(InputFile, TrailingDotsAndBlanksAreOpenedAsListed) {
    std::string dir = make_temp_dir();
    create_verbatim(dir + "trail.", "dot");
    create_verbatim(dir + "trails ", "blank");
    create_verbatim(dir + "trails", "neither");
    EXPECT_EQ(names_listed(dir + "trail*"), (std::set<std::string>{"trail.", "trails ", "trails"}));
    const struct {
        const char* name;
        const char* bytes;
    } cases[] = {{"trail.", "dot"}, {"trails ", "blank"}, {"trails", "neither"}};
    for (const auto& c : cases) {
        platform::InputFile file = platform::InputFile::open(dir + c.name);
        ASSERT_TRUE(file.is_open()) << c.name << ": " << file.failure();
        EXPECT_EQ(read_all(file), c.bytes) << c.name;
    }
    EXPECT_FALSE(platform::InputFile::open(dir + "trail").is_open());
}

// What a line says after "Can't open": the system's reason in a few words.
TEST(InputFile, FailuresSayWhyInAFewWords) {
    std::string dir = make_temp_dir();
    std::string busy = dir + "busy.bin";
    write_bytes(busy, "busy");
    HANDLE held = CreateFileA(busy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const struct {
        std::string name;
        const char* why;
    } cases[] = {
        {dir + "missing.bin", "file not found"},
        {dir + "nowhere\\missing.bin", "path not found"},
        {busy, "in use by another process"},
        {"\\\\.\\NUL", "it is a character device"},
    };
    for (const auto& c : cases) {
        platform::InputFile file = platform::InputFile::open(c.name);
        EXPECT_FALSE(file.is_open()) << c.name;
        EXPECT_EQ(file.failure(), c.why) << c.name;
    }
    CloseHandle(held);
    std::string why;
    EXPECT_EQ(platform::open_text_file(dir, "a+", &why), nullptr);
    EXPECT_EQ(why, "it is a directory");
    EXPECT_EQ(platform::open_text_file(dir + "nowhere\\report.txt", "a+", &why), nullptr);
    EXPECT_EQ(why, "path not found");
}

// ---- devices -----------------------------------------------------------------

TEST(Devices, TheirPathsAreTheirOwnKind) {
    const struct {
        const char* path;
        bool device;
    } cases[] = {
        {"\\\\.\\PhysicalDrive0", true},
        {"\\\\.\\C:", true},
        {"//./PhysicalDrive1", true},
        {"\\\\.\\Harddisk0Partition1", true},
        {"\\\\?\\GLOBALROOT\\Device\\Harddisk0\\Partition0", true},
        {"\\\\?\\globalroot\\Device\\HarddiskVolumeShadowCopy1", true},
        {"\\\\?\\C:", true},
        {"\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}", true},
        {"\\\\?\\Volume{26a21bda-a627-11d7-9931-806e6f6e6963}\\", false},  // its root folder
        {"\\\\?\\C:\\case\\image.001", false},
        {"\\\\?\\UNC\\server\\share\\image.001", false},
        {"\\\\server\\share\\image.001", false},
        {"C:\\case\\image.*", false},
        {"C:", false},
        {"\\\\.\\", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::is_device_path(c.path), c.device) << c.path;
}

// A device is its own one listing, without a directory to list it, under
// the last part of its path; whether it opens is for the open to say.
TEST(Devices, AreListedAsThemselvesAndOpenedDirectly) {
    for (const std::string device : {"\\\\.\\PhysicalDrive7", "\\\\?\\GLOBALROOT\\Device\\Harddisk7\\Partition0"}) {
        std::vector<std::string> listed;
        EXPECT_TRUE(platform::list_matches(device, [&](const platform::DirEntry& entry) {
            listed.push_back(entry.name);
            return true;
        }));
        EXPECT_EQ(listed, std::vector<std::string>{device.substr(device.rfind('\\') + 1)});
        EXPECT_EQ(platform::find_entry(device)->name, listed.front());
        platform::InputFile file = platform::InputFile::open(device);
        if (!file.is_open()) {
            EXPECT_FALSE(file.failure().empty());
            // Without the rights a disk needs, the advice goes with the reason.
            if (file.failure().rfind("access denied", 0) == 0) {
                EXPECT_EQ(file.failure(), "access denied: run the command prompt as administrator");
            }
        }
    }
}

// ---- file identity ---------------------------------------------------------------

TEST(FileIdentity, OneFileUnderEveryNameAndThroughItsStream) {
    std::string dir = make_temp_dir();
    write_bytes(dir + "a.txt", "a");
    write_bytes(dir + "b.txt", "a");
    ASSERT_TRUE(CreateHardLinkA((dir + "link.txt").c_str(), (dir + "a.txt").c_str(), nullptr));
    std::optional<platform::FileIdentity> a = platform::file_identity(dir + "a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ(platform::file_identity(dir + "A.TXT"), a);
    EXPECT_EQ(platform::file_identity(dir + ".\\a.txt"), a);
    EXPECT_EQ(platform::file_identity(dir + "link.txt"), a);
    EXPECT_NE(platform::file_identity(dir + "b.txt"), a);
    EXPECT_EQ(platform::file_identity(dir + "missing.txt"), std::nullopt);

    std::FILE* stream = std::fopen((dir + "a.txt").c_str(), "a+");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(platform::stream_identity(stream), a);
    EXPECT_FALSE(platform::is_character_device(stream));
    std::fclose(stream);
    std::FILE* null_device = std::fopen("NUL", "w");
    ASSERT_NE(null_device, nullptr);
    EXPECT_EQ(platform::stream_identity(null_device), std::nullopt);
    EXPECT_TRUE(platform::is_character_device(null_device));
    std::fclose(null_device);
}

// ---- directory listing -------------------------------------------------------

std::set<std::string> names_matching(const std::string& pattern) {
    std::set<std::string> names;
    platform::list_matches(pattern, [&](const platform::DirEntry& entry) {
        names.insert(entry.name);
        return true;
    });
    return names;
}

TEST(Listing, MatchesTheWayWindowsDoes) {
    std::string dir = make_temp_dir();
    write_bytes(dir + "noext", "1");
    write_bytes(dir + "a.dat", "22");
    write_bytes(dir + "B.DAT", "333");
    write_bytes(dir + "c.txt", "4444");
    CreateDirectoryA((dir + "sub.dat").c_str(), nullptr);
    using Names = std::set<std::string>;
    const struct {
        const char* pattern;
        Names names;
    } cases[] = {
        {"*.*", {".", "..", "noext", "a.dat", "B.DAT", "c.txt", "sub.dat"}},  // also names without a dot
        {"*.dat", {"a.dat", "B.DAT", "sub.dat"}},                              // letter case ignored
        {"*.DAT", {"a.dat", "B.DAT", "sub.dat"}},
        {"?.Dat", {"a.dat", "B.DAT"}},
        {"NOEXT", {"noext"}},
        {"*.none", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names_matching(dir + c.pattern), c.names) << c.pattern;
    }
    EXPECT_FALSE(platform::list_matches(dir + "*.none", [](const platform::DirEntry&) { return true; }));
    EXPECT_FALSE(platform::list_matches(dir + "nowhere\\*.*", [](const platform::DirEntry&) { return true; }));
}

TEST(Listing, EntriesCarryStoredNameSizeAndKind) {
    std::string dir = make_temp_dir();
    write_bytes(dir + "Image.001", std::string(70000, 'i'));
    CreateDirectoryA((dir + "Image.002").c_str(), nullptr);
    std::optional<platform::DirEntry> file = platform::find_entry(dir + "IMAGE.001");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "Image.001");
    EXPECT_EQ(file->size, 70000u);
    EXPECT_FALSE(file->is_directory);
    std::optional<platform::DirEntry> directory = platform::find_entry(dir + "image.002");
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->name, "Image.002");
    EXPECT_TRUE(directory->is_directory);
    EXPECT_FALSE(platform::find_entry(dir + "image.003"));
}

// ---- paths -------------------------------------------------------------------

TEST(Paths, SplitIntoDriveDirectoryBaseAndExtension) {
    const struct {
        std::string path, drive, directory, base, extension;
    } cases[] = {
        {"C:\\cases\\image.*", "C:", "\\cases\\", "image", ".*"},
        {"\\\\server\\share\\x.001", "", "\\\\server\\share\\", "x", ".001"},
        {"C:dir/sub\\name", "C:", "dir/sub\\", "name", ""},
        {"D:\\dir.d\\a.b.c", "D:", "\\dir.d\\", "a.b", ".c"},
        {"plain", "", "", "plain", ""},
        {"Z:", "Z:", "", "", ""},
    };
    for (const auto& c : cases) {
        platform::PathParts parts = platform::split_path(c.path);
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.base, c.base) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
    }
}

TEST(Paths, TrailByteOfADoubleByteCharacterIsNoSeparator) {
    int lead = 0x81;
    while (lead <= 0xFE && !IsDBCSLeadByte(static_cast<BYTE>(lead))) ++lead;
    if (lead > 0xFE) GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no double-byte characters";
    std::string character = {static_cast<char>(lead), '\\'};
    platform::PathParts parts = platform::split_path("C:\\x\\" + character + ".001");
    EXPECT_EQ(parts.directory, "\\x\\");
    EXPECT_EQ(parts.base, character);
    EXPECT_EQ(parts.extension, ".001");
}

TEST(Paths, FullPathAgainstTheCurrentDirectory) {
    std::string dir = make_temp_dir();
    char saved[MAX_PATH];
    GetCurrentDirectoryA(sizeof saved, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
    char here[MAX_PATH];
    GetCurrentDirectoryA(sizeof here, here);  // the system's own spelling of `dir`
    std::string cwd = here;
    std::string parent = cwd.substr(0, cwd.rfind('\\'));
    std::string drive = cwd.substr(0, 2);
    const struct {
        std::string name;
        std::optional<std::string> full;
    } cases[] = {
        {"a.txt", cwd + "\\a.txt"},
        {"..\\x\\image.*", parent + "\\x\\image.*"},
        {"", cwd},  // the current directory, exactly as "." gives it
        {".", cwd},
        {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"\\top\\*.001", drive + "\\top\\*.001"},
        {"C:\\" + std::string(300, 'n') + "\\..\\x", "C:\\x"},      // past MAX_PATH
        {"C:\\long\\" + std::string(400, 'n'), "C:\\long\\" + std::string(400, 'n')},
        {"trail.", cwd + "\\trail."},  // kept as typed: the system would drop the dot
        {"trails ", cwd + "\\trails "},
        {"..\\x\\*.", parent + "\\x\\*."},
        {"\\\\.\\PhysicalDrive0", "\\\\.\\PhysicalDrive0"},  // devices and \\?\ names stay as written
        {"\\\\?\\C:\\a\\..\\b", "\\\\?\\C:\\a\\..\\b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::full_path(c.name), c.full) << c.name;
    }
    SetCurrentDirectoryA(saved);
}

// ---- text files ----------------------------------------------------------------

TEST(TextFiles, ReportLinesEndInCrLfAndDirectoriesAreRefused) {
    std::string dir = make_temp_dir();
    std::string report = dir + "report.txt";
    for (int run = 0; run < 2; ++run) {
        std::FILE* file = platform::open_text_file(report, "a+");
        ASSERT_NE(file, nullptr);
        std::fputs("line\n", file);
        std::fclose(file);
    }
    EXPECT_EQ(read_bytes(report), "line\r\nline\r\n");
    EXPECT_TRUE(platform::file_exists(report));
    EXPECT_TRUE(platform::file_exists(dir));
    EXPECT_FALSE(platform::file_exists(dir + "missing.txt"));
    EXPECT_EQ(platform::open_text_file(dir, "a+"), nullptr);
    EXPECT_EQ(platform::open_text_file(dir + "sub\\..", "rb"), nullptr);
}

// A report under a name in any script holds UTF-8 text as it was given, with
// no byte-order mark before it.
TEST(TextFiles, ReportIsUtf8WithoutAByteOrderMark) {
    std::string report = make_temp_dir() + "Отчет 证据.txt";
    std::FILE* file = platform::open_text_file(report, "a+");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(platform::write_at_once(file, " File: Z:\\Дело\\📷.dd\n"));
    std::fclose(file);
    EXPECT_TRUE(platform::file_exists(report));
    std::FILE* back = platform::open_text_file(report, "rb");
    ASSERT_NE(back, nullptr);
    std::string bytes;
    for (int c = std::fgetc(back); c != EOF; c = std::fgetc(back)) bytes += static_cast<char>(c);
    std::fclose(back);
    EXPECT_EQ(bytes, " File: Z:\\Дело\\📷.dd\r\n");
}

// Two streams appending to one report: each text lands whole at the end of
// the file, in CR LF lines, after whatever its own stream had buffered.
TEST(TextFiles, WriteAtOnceAppendsCrLfTextAtTheEnd) {
    std::string report = make_temp_dir() + "report.txt";
    std::FILE* first = platform::open_text_file(report, "a+");
    std::FILE* second = platform::open_text_file(report, "a+");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(platform::write_at_once(first, "one\n"));
    EXPECT_TRUE(platform::write_at_once(second, "two\nlines\n"));
    std::fputs("buffered ", first);
    EXPECT_TRUE(platform::write_at_once(first, "three\n"));
    std::fclose(first);
    std::fclose(second);
    EXPECT_EQ(read_bytes(report), "one\r\ntwo\r\nlines\r\nbuffered three\r\n");
}

// ---- console -----------------------------------------------------------------

// A screen buffer of the process's console, written through a text stream
// the way the program writes standard error. The process needs a console:
// the test suite runs these tests a second time under a pseudo-terminal,
// where Wine gives it one.
class ConsoleBuffer {
public:
    ConsoleBuffer() {
        handle_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) return;
        stream_ = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle_), _O_TEXT), "w");
        std::setvbuf(stream_, nullptr, _IONBF, 0);
    }
    ~ConsoleBuffer() {
        if (stream_) std::fclose(stream_);
    }
    bool exists() const { return stream_ != nullptr; }
    std::FILE* stream() const { return stream_; }
    HANDLE handle() const { return handle_; }

    CONSOLE_SCREEN_BUFFER_INFO info() const {
        CONSOLE_SCREEN_BUFFER_INFO info {};
        GetConsoleScreenBufferInfo(handle_, &info);
        return info;
    }
    // Every cell of the buffer, a row a line, and where the cursor stands.
    std::string contents() const {
        CONSOLE_SCREEN_BUFFER_INFO now = info();
        std::string text;
        for (SHORT row = 0; row < now.dwSize.Y; ++row) {
            std::string cells(static_cast<std::size_t>(now.dwSize.X), '?');
            DWORD read = 0;
            ReadConsoleOutputCharacterA(handle_, cells.data(), now.dwSize.X, COORD{0, row}, &read);
            text += cells + "\n";
        }
        return text + "cursor " + std::to_string(now.dwCursorPosition.X) + "," +
               std::to_string(now.dwCursorPosition.Y) + "\n";
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::FILE* stream_ = nullptr;
};

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        if (live_.exists() && plain_.exists()) return;
        // The run under a pseudo-terminal says so, and must not pass by skipping.
        if (std::getenv("SEGMATCH_EXPECT_CONSOLE")) FAIL() << "no console under a terminal";
        GTEST_SKIP() << "no console: run under a terminal";
    }
    // The same text into both buffers, the way the program writes it.
    void write_both(const std::string& text) {
        std::fputs(text.c_str(), live_.stream());
        std::fputs(text.c_str(), plain_.stream());
    }
    ConsoleBuffer live_;   // gets the live text as well
    ConsoleBuffer plain_;  // the program's text alone
};

TEST_F(Console, OnlyAConsoleIsATerminal) {
    ASSERT_TRUE(platform::Terminal::of(live_.stream()).has_value());
    EXPECT_EQ(platform::Terminal::of(live_.stream())->columns(), static_cast<std::size_t>(live_.info().dwSize.X));
    std::FILE* file = std::tmpfile();
    EXPECT_FALSE(platform::Terminal::of(file).has_value());
    std::fclose(file);
}

// Text at the cursor, and blanked again: the cursor never moves, and the
// buffer ends as the one that never had it.
TEST_F(Console, TextAtTheCursorLeavesNothingBehind) {
    std::optional<platform::Terminal> terminal = platform::Terminal::of(live_.stream());
    ASSERT_TRUE(terminal);
    write_both("\n Can't open verify file x.log");
    CONSOLE_SCREEN_BUFFER_INFO before = live_.info();
    terminal->show_at_cursor(" 37%  712 MB/s  0:03 left");
    std::string shown = live_.contents();
    EXPECT_NE(shown.find(" x.log 37%  712 MB/s  0:03 left   "), std::string::npos);
    EXPECT_EQ(live_.info().dwCursorPosition.X, before.dwCursorPosition.X);
    terminal->clear_at_cursor();
    write_both("\n File: disk.dd\n");
    EXPECT_EQ(live_.contents(), plain_.contents());
}

// Rows under a merge status row, at the foot of a full buffer and in the
// middle of an empty one: after the program's own text has followed, both
// buffers hold the same cells and the cursor stands in the same place.
TEST_F(Console, RowsUnderTheStatusRowLeaveNothingBehind) {
    std::optional<platform::Terminal> terminal = platform::Terminal::of(live_.stream());
    ASSERT_TRUE(terminal);
    const std::string back_to_start_time(27, '\b');
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "foot of a full buffer" : "top of the buffer");
        if (full) {
            for (SHORT row = 0; row < live_.info().dwSize.Y; ++row) write_both("\nearlier text " + std::to_string(row));
        }
        for (int segment = 1; segment <= 2; ++segment) {
            write_both("\n File:       image.00" + std::to_string(segment) +
                       "     671,088,640    Sat Dec 12 17:27:02 2026" + back_to_start_time);
            CONSOLE_SCREEN_BUFFER_INFO before = live_.info();
            terminal->show_below({" segment 37%  712 MB/s", " image   12%  712 MB/s"});
            terminal->show_below({" segment 38%  712 MB/s", " image   13%  712 MB/s"});
            CONSOLE_SCREEN_BUFFER_INFO after = live_.info();
            EXPECT_EQ(after.dwCursorPosition.X, before.dwCursorPosition.X);
            std::string shown = live_.contents();
            std::size_t status = shown.find("image.00" + std::to_string(segment) + " ");
            ASSERT_NE(status, std::string::npos);
            EXPECT_EQ(shown.compare(shown.find('\n', status) + 1, 23, " segment 38%  712 MB/s "), 0) << shown;
            terminal->clear_below(2);
            write_both("   0 mins. 05 secs.  " + std::string(segment == 1 ? "    1 file remains" : ""));
        }
        write_both("\b\b                 \n\n");
        EXPECT_EQ(live_.contents(), plain_.contents());
    }
}

// Names reach a console as characters, whatever its code page: the text
// goes through the wide output, and the cells hold what was written.
TEST_F(Console, NamesGoThroughTheWideOutput) {
    ASSERT_TRUE(platform::write_text(live_.stream(), "\n File: Z:\\Дело\\证据.dd\n"));
    CONSOLE_SCREEN_BUFFER_INFO info = live_.info();
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(live_.handle(), row.data(), info.dwSize.X,
                                COORD{0, static_cast<SHORT>(info.dwCursorPosition.Y - 1)}, &read);
    EXPECT_EQ(row.rfind(L" File: Z:\\Дело\\证据.dd", 0), 0u);
}

// Ctrl+C from the console only sets the flag the run reads between chunks:
// the process goes on to leave its files whole.
TEST_F(Console, CtrlCOnlyAsksTheRunToStop) {
    platform::catch_interrupts();
    EXPECT_FALSE(platform::interrupt_requested());
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    for (int wait = 0; wait < 200 && !platform::interrupt_requested(); ++wait) Sleep(10);
    EXPECT_TRUE(platform::interrupt_requested());
}

// ---- clocks and time zone ------------------------------------------------------

TEST(Clocks, SleepAdvancesTheSteadyClock) {
    std::uint64_t before = platform::steady_milliseconds();
    platform::sleep_milliseconds(200);
    // The tick count moves in steps of up to 16 ms on Windows, coarser under Wine.
    EXPECT_GE(platform::steady_milliseconds() - before, 150u);
}

class TimeZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        saved_ = std::string("TZ=") + (tz ? tz : "");
    }
    void TearDown() override {
        _putenv(saved_.c_str());
        _tzset();
    }

private:
    std::string saved_;
};

TEST_F(TimeZone, TzVariableWhenSet) {
    const struct {
        const char* setting;
        long offset;
        bool daylight;
    } cases[] = {{"TZ=EST5EDT", 18000, true}, {"TZ=IST-5:30", -19800, false}, {"TZ=GMT0", 0, false}};
    for (const auto& c : cases) {
        _putenv(c.setting);
        platform::ZoneInfo zone = platform::read_time_zone();
        EXPECT_EQ(zone.offset_seconds, c.offset) << c.setting;
        EXPECT_EQ(zone.observes_daylight, c.daylight) << c.setting;
        // Windows keeps three letters of each name, Wine's C runtime two.
        EXPECT_EQ(zone.standard_name.substr(0, 2), std::string(c.setting + 3, 2)) << c.setting;
    }
    _putenv("TZ=EST5EDT");
    platform::read_time_zone();
    EXPECT_EQ(platform::local_time_text(1310648707), "Thu Jul 14 09:05:07 2011");  // daylight time
    EXPECT_EQ(platform::local_time_text(1294650309), "Mon Jan 10 04:05:09 2011");
    EXPECT_EQ(platform::gmt_time_text(1310648707), "Thu Jul 14 13:05:07 2011");
    EXPECT_EQ(platform::gmt_time_text(0), "Thu Jan  1 00:00:00 1970");
    EXPECT_EQ(platform::gmt_time_text(-1), "");
}

// The system's zone, which Wine takes from the Unix zone it starts in.
TEST_F(TimeZone, SystemZoneWhenTzIsUnset) {
    const char* tz = std::getenv("TZ");
    if (!tz || std::string(tz) != "America/New_York") {
        GTEST_SKIP() << "run with TZ=America/New_York to know the system's zone";
    }
    _putenv("TZ=");
    platform::ZoneInfo zone = platform::read_time_zone();
    EXPECT_EQ(zone.standard_name, "Eastern Standard Time");
    EXPECT_EQ(zone.daylight_name, "Eastern Daylight Time");
    EXPECT_EQ(zone.offset_seconds, 18000);
    EXPECT_TRUE(zone.observes_daylight);
}

}  // namespace
