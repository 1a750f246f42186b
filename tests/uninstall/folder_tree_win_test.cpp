// The tree removal on a real disk of this prefix, run in-process without a progress window: the
// executables pass and the link rules. The full pass with its messages is driven end to end by
// uninstall_run_win_test.cpp.
#include "uninstall/folder_tree_win.h"

#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "tests/driver/driver.h"
#include "tests/uninstall/product_layout.h"
#include "uninstall/folder_tree.h"

using namespace layout;

namespace {

TEST(FolderTreeOnDisk, ExecutablesPassDeletesProgramsAndCountsFiles) {
    TempFolder temp;
    const std::string root = temp / "produkt";
    for (const char* name : {"a\\x.exe", "a\\b\\y.exe", "a\\GAME.EXE", "a\\a.exe.exe", "c.txt", ".d\\z.exe", ".e"})
        WriteFile(root + "\\" + name);

    // Files in the dot-folder are not met, so not counted.
    EXPECT_EQ(RemoveFolderTree(root + "\\", true), 6);
    for (const char* gone : {"a\\x.exe", "a\\b\\y.exe"}) EXPECT_FALSE(Exists(root + "\\" + gone)) << gone;
    for (const char* kept : {"a\\GAME.EXE", "a\\a.exe.exe", "c.txt", ".d\\z.exe", ".e", "a\\b"})
        EXPECT_TRUE(Exists(root + "\\" + kept)) << kept;
    EXPECT_EQ(RemoveFolderTree(temp / "brak\\", true), 0);
}

TEST(FolderTreeOnDisk, ProgramThatCannotBeDeletedStopsTheExecutablesPass) {
    TempFolder temp;
    const std::string program = temp / "produkt\\gra\\gra.exe";
    WriteFile(program);
    // Held the way a running image is: no sharing of deletion.
    driver::Handle held(::CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(RemoveFolderTree(temp / "produkt\\", true), kProgramStillRunning);
    EXPECT_TRUE(Exists(program));
    held.reset();
    EXPECT_EQ(RemoveFolderTree(temp / "produkt\\", true), 1);
    EXPECT_FALSE(Exists(program));
}

TEST(FolderTreeOnDisk, FolderLinksAreNeverEnteredAndNeverReachTheirTargets) {
    TempFolder temp;
    const std::string root = temp / "produkt";
    MakeFolder(root);
    // Wine removes the target of a link to an empty folder when asked to remove the link, so
    // the empty target is the case that matters most.
    struct Case {
        const char* target;
        std::vector<const char*> files;
    };
    const Case cases[] = {{"pusty", {}}, {"pelny", {"straznik.exe", "dane.txt"}}};
    for (const Case& c : cases) {
        const std::string target = temp / c.target;
        MakeFolder(target);
        for (const char* file : c.files) WriteFile(target + "\\" + file, file);
        const std::string link = root + "\\do-" + c.target;
        ASSERT_TRUE(MakeFolderLink(link, target)) << c.target;

        EXPECT_EQ(RemoveFolderTree(root + "\\", true), 0) << "nothing behind the link is met";
        // Wine cannot show a handle on the link itself, so the link stays there; elsewhere it goes.
        EXPECT_EQ(RemoveLinkItself(link), !UnderWine()) << c.target;
        EXPECT_EQ(Exists(link), UnderWine()) << c.target;
        EXPECT_TRUE(Exists(target)) << c.target;
        for (const char* file : c.files) EXPECT_EQ(ReadBytes(target + "\\" + file), file) << c.target;
        RemoveFolderLink(link);
    }
}

// A file with a reparse tag other than a link's (here a cloud-files placeholder tag) is an
// ordinary file: the full pass deletes it. Only a file system that can store such a reparse
// point shows it; Wine 8 cannot make one (FSCTL_SET_REPARSE_POINT fails with error 50), and the
// classification by tag is checked natively (RemovalRules.OnlyJunctionsAndSymbolicLinksAreLinks).
TEST(FolderTreeOnDisk, OtherReparsePointsAreDeletedLikeAnyFile) {
    TempFolder temp;
    const std::string root = temp / "produkt";
    const std::string placeholder = root + "\\w-chmurze.dat";
    WriteFile(placeholder, "");
    {
        driver::Handle file(::CreateFileA(placeholder.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        ASSERT_TRUE(file);
        struct {
            DWORD tag;
            WORD length;
            WORD reserved;
            BYTE data[16];
        } reparse{0x9000001Au, 16, 0, {}};
        DWORD returned = 0;
        if (!::DeviceIoControl(file.get(), FSCTL_SET_REPARSE_POINT, &reparse, 8 + 16, nullptr, 0, &returned, nullptr)) {
            const DWORD error = ::GetLastError();
            if (UnderWine()) GTEST_SKIP() << "Wine cannot make a reparse point: error " << error;
            FAIL() << "no reparse point: error " << error;
        }
    }
    WIN32_FIND_DATAA data{};
    const HANDLE found = ::FindFirstFileA(placeholder.c_str(), &data);
    ASSERT_NE(found, INVALID_HANDLE_VALUE);
    ::FindClose(found);
    ASSERT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);

    EXPECT_EQ(RemoveFolderTree(root + "\\", false), 1);
    EXPECT_FALSE(Exists(placeholder));
}

}  // namespace
