// UnpackArchive on real files: what lands in the target folder, what stays as it was, and the
// message box that ends the process for an archive that cannot be read.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "support/pack_archive_bytes.h"
#include "support/retry_limit.h"
#include "support/state_files_scratch.h"
#include "support/state_files_win_support.h"
#include "tests/driver/driver.h"
#include "update/pack_archive.h"

using namespace state_files_test;

namespace {

// Names of the two environment variables that make a run of this test program act as the unpacking
// child started by the unreadable-archive test.
constexpr char kChildArchive[] = "STATE_FILES_TEST_UNPACK_ARCHIVE";
constexpr char kChildFolder[] = "STATE_FILES_TEST_UNPACK_FOLDER";

// The child's whole life: one UnpackArchive, its result as the exit code.
const bool g_unpackChild = [] {
    // Evaluated during static initialization, before any test runs: with the archive variable
    // empty or unset, this is an ordinary test run and the flag is just false.
    const std::string archive = Environment(kChildArchive);
    if (archive.empty()) return false;
    // The child never gets back to the tests. Its exit code is UnpackArchive's result cast to
    // UINT. For an unreadable archive, the parent expects 0xFFFFFFFF once its message box is
    // answered.
    ExitProcess(static_cast<UINT>(UnpackArchive(Environment(kChildFolder), archive)));
}();

// Every file below folder, by relative path with "\" separators, and every folder with a
// trailing "\".
std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    // Folders are entered recursively, and std::filesystem gives native "\" separators on Windows.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::string name = std::filesystem::relative(entry.path(), folder).string();
        // The trailing "\" keeps an empty folder apart from a file of the same name, and it lets a
        // listing compare folders too.
        if (entry.is_directory()) name += "\\";
        names.insert(name);
    }
    return names;
}

// A scratch folder holding the target folder "gra\" and, beside it, the archive "a.pack".
class UnpackArchiveTest : public ::testing::Test {
protected:
    // Each test starts with an empty target folder, and target() passes it to UnpackArchive with a
    // trailing "\".
    UnpackArchiveTest() { std::filesystem::create_directory(target()); }

    // The archive always lies beside the target, never inside it, so it never shows in
    // Listing(target()).
    int Unpack(const std::string& archiveBytes) {
        WriteBytes(archive(), archiveBytes);
        return UnpackArchive(target(), archive());
    }
    std::string target() const { return m_scratch.path() + "gra\\"; }
    std::string archive() const { return m_scratch.path() + "a.pack"; }

    ScratchFolder m_scratch;
};

TEST_F(UnpackArchiveTest, ExtractsEveryEntry) {
    struct Case {
        const char* what;
        std::string bytes;
        std::set<std::string> listing;
    };
    const Case cases[] = {
        {"leading byte only", PackBytes().bytes(), {}},
        {"files and folders",
         PackBytes().Entry("a.bin", "A").Entry("data/x.bin", "X").Entry("d1\\d2/y", "Y").bytes(),
         {"a.bin", "data\\", "data\\x.bin", "d1\\", "d1\\d2\\", "d1\\d2\\y"}},
        {"zero-length entry", PackBytes().Entry("empty.dat", "").bytes(), {"empty.dat"}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty target, so one case's files do not show in the next
        // listing.
        std::filesystem::remove_all(target());
        std::filesystem::create_directory(target());
        EXPECT_EQ(Unpack(c.bytes), 1) << c.what;
        EXPECT_EQ(Listing(target()), c.listing) << c.what;
    }
    // This is checked after the loop, where the last case has left empty.dat behind.
    EXPECT_EQ(ReadBytes(target() + "empty.dat"), "");
}

TEST_F(UnpackArchiveTest, EntryDataBecomesTheWholeFileByteForByte) {
    std::string binary;
    // Since 31 is odd, i * 31 % 256 runs through every byte value once in each 256 bytes.
    for (int i = 0; i < 200000; ++i) binary += static_cast<char>(i * 31 % 256);  // "\r", "\n", 0x1A among them
    // The old file is longer than the new one, so an overwrite that did not truncate would leave a
    // tail of 'o's.
    WriteBytes(target() + "a.bin", std::string(300000, 'o'));                    // longer than the new content
    WriteBytes(target() + "e.dat", "old");
    EXPECT_EQ(Unpack(PackBytes().Entry("a.bin", binary).Entry("e.dat", "").bytes()), 1);
    EXPECT_EQ(ReadBytes(target() + "a.bin"), binary);
    EXPECT_EQ(ReadBytes(target() + "e.dat"), "");
}

TEST_F(UnpackArchiveTest, AnEntryCutShortLeavesItsPreviousFileAndStopsWithZero) {
    WriteBytes(target() + "b.bin", "previous b");
    const std::string whole = PackBytes().Entry("a.bin", "new a").Entry("b.bin", "new content of b").bytes();
    // Dropping the last 3 bytes cuts b.bin's data short. a.bin was already complete and keeps its
    // new content, while b.bin keeps its old one.
    EXPECT_EQ(Unpack(whole.substr(0, whole.size() - 3)), 0);
    EXPECT_EQ(ReadBytes(target() + "a.bin"), "new a");
    EXPECT_EQ(ReadBytes(target() + "b.bin"), "previous b");
    EXPECT_EQ(Listing(target()), (std::set<std::string>{"a.bin", "b.bin"}));  // no temporary left
}

TEST_F(UnpackArchiveTest, AHugeClaimInATinyArchiveEndsAtOnce) {
    // The header claims 0xFFFFFFFF data bytes, yet only the single byte "x" follows.
    const std::string bytes = PackBytes().Header("big.bin", 0xFFFFFFFFu).Raw("x").bytes();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Unpack(bytes), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Nothing is left behind, not even a partial big.bin.
    EXPECT_EQ(Listing(target()), std::set<std::string>{});
}

TEST_F(UnpackArchiveTest, UnsafeNamesWriteNothingAndLaterEntriesFollow) {
    // If an escaping name ever wrote outside the target, C:\x is where it would show.
    ASSERT_FALSE(Exists("C:\\x")) << "the test needs C:\\x not to exist";
    PackBytes bytes;
    for (const char* name :
         {"../x", "..\\x", "C:\\x", "a:b", "NUL", "con.txt", "\\\\srv\\abs", "//abs", "...\\x", "data/../../x", "dots.",
          "COM1.log"})
        bytes.Entry(name, "escaped");
    // A single leading separator stays inside: the target folder is put in front.
    bytes.Entry("/lead.bin", "inside");
    bytes.Entry("ok.bin", "fine");
    EXPECT_EQ(Unpack(bytes.bytes()), 1);
    EXPECT_EQ(Listing(target()), (std::set<std::string>{"lead.bin", "ok.bin"}));
    EXPECT_EQ(ReadBytes(target() + "ok.bin"), "fine");
    EXPECT_EQ(ReadBytes(target() + "lead.bin"), "inside");
    // Listing the whole scratch folder shows that no entry landed beside the target either.
    EXPECT_EQ(Listing(m_scratch.path()), (std::set<std::string>{"a.pack", "gra\\", "gra\\lead.bin", "gra\\ok.bin"}));
    EXPECT_FALSE(Exists("C:\\x"));
    EXPECT_FALSE(Exists("C:\\lead.bin"));
}

TEST_F(UnpackArchiveTest, ATargetInUseIsSkippedAndKept) {
    // Held for the whole unpack: past any bound of the retries.
    const update_test::ScopedRetryLimit limit(200);
    WriteBytes(target() + "locked.bin", "in use");
    // The holder shares reading only, so the unpacker can neither write nor replace locked.bin.
    // That entry is skipped, the next one still lands, and the result stays 1.
    const driver::Handle user = HoldOpen(target() + "locked.bin", GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(user);
    EXPECT_EQ(Unpack(PackBytes().Entry("locked.bin", "new").Entry("next.bin", "n").bytes()), 1);
    EXPECT_EQ(ReadBytes(target() + "locked.bin"), "in use");
    EXPECT_EQ(ReadBytes(target() + "next.bin"), "n");
    EXPECT_EQ(Listing(target()), (std::set<std::string>{"locked.bin", "next.bin"}));
}

TEST_F(UnpackArchiveTest, ReadsAnArchiveOthersHoldOpenForWriting) {
    WriteBytes(archive(), PackBytes().Entry("a.bin", "A").bytes());
    // The archive is held with write access and read and write sharing, so UnpackArchive has to
    // open it with a share mode that admits an existing writer.
    const driver::Handle writer = HoldOpen(archive(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(writer);
    EXPECT_EQ(UnpackArchive(target(), archive()), 1);
    EXPECT_EQ(ReadBytes(target() + "a.bin"), "A");
}

TEST_F(UnpackArchiveTest, NamesAtThePathLimitAreExtracted) {
    // No room for a temporary suffix: such an entry is written in place.
    const std::string name = "d/" + std::string(259 - target().size() - 2, 'n');
    // The name is a single file step under "d", and it must still fit in 255 characters.
    ASSERT_LE(name.size(), 255u);
    EXPECT_EQ(
        Unpack(PackBytes().Entry(name, "at the limit").Entry(name.substr(0, name.size() - 20), "shorter").bytes()), 1);
    EXPECT_EQ(ReadBytes(target() + name), "at the limit");
    EXPECT_EQ(ReadBytes(target() + name.substr(0, name.size() - 20)), "shorter");
    EXPECT_EQ(Listing(target()).size(), 3u);  // "d\" and the two files, nothing temporary
}

TEST(UnpackArchive, AnArchiveThatCannotBeReadIsReportedAndEndsTheProcess) {
    ScratchFolder scratch;
    const std::string target = scratch.path() + "gra\\";
    std::filesystem::create_directory(target);
    WriteBytes(scratch.path() + "empty.pack", "");
    WriteBytes(scratch.path() + "locked.pack", PackBytes().Entry("a.bin", "A").bytes());
    // A share mode of 0 denies every other open, so the unpacker cannot read locked.pack at all.
    const driver::Handle locker = HoldOpen(scratch.path() + "locked.pack", GENERIC_READ, 0);
    ASSERT_TRUE(locker);

    // These are three unreadable archives: one absent, one of zero bytes with no leading byte, and
    // one held exclusively.
    for (const char* name : {"missing.pack", "empty.pack", "locked.pack"}) {
        const std::string archive = scratch.path() + name;
        // This runs this very program again with both variables set, so g_unpackChild turns the
        // run into an unpack.
        driver::Process child = StartThisProgram({{kChildArchive, archive}, {kChildFolder, target}});
        ASSERT_TRUE(child.ok()) << child.error();
        // Waits up to 10 seconds for a box with this title owned by the child's process.
        const HWND box = driver::WaitMessageBox("update_win_test", 10000, child.pid());
        ASSERT_NE(box, nullptr) << name;
        // The text names the archive by its full path.
        EXPECT_EQ(driver::MessageBoxText(box), "Problem z plikiem:\n" + archive);
        EXPECT_TRUE(driver::AnswerMessageBox(box, IDOK));
        EXPECT_EQ(child.WaitExit(10000), std::optional<DWORD>(0xFFFFFFFFu)) << name;
    }
    // None of the three children wrote anything into the target.
    EXPECT_EQ(Listing(target), std::set<std::string>{});
}

}  // namespace
