// Paths and texts of an installation, assembled from the chosen base folder and the shell's
// folders.
#include "install/install_layout.h"

#include <gtest/gtest.h>

// Each case checks that MakeInstallLayout adds "\Tarmelo Zabaweko\Bazaro\" to the base without
// cleaning up separators, and that the launcher folder, the launcher and the marker are all built
// on that root.
TEST(InstallLayout, TreeUnderTheBaseFolderTakenAsItIs) {
    struct Case {
        const char* base;
        const char* root;
    };
    const Case cases[] = {
        {"C:\\Program Files", "C:\\Program Files\\Tarmelo Zabaweko\\Bazaro\\"},
        // A drive root from the picker: the doubled separator stays.
        {"D:\\", "D:\\\\Tarmelo Zabaweko\\Bazaro\\"},
        // An unreadable Program Files value leaves the base empty: the root of the current drive.
        {"", "\\Tarmelo Zabaweko\\Bazaro\\"},
    };
    // For the "D:\" case the root is "D:\\Tarmelo Zabaweko\Bazaro\", so the launcher path becomes
    // "D:\\Tarmelo Zabaweko\Bazaro\rudedav-e\rudedav-e.exe": the doubled separator is carried into
    // every derived path.
    for (const Case& c : cases) {
        const InstallLayout layout = MakeInstallLayout(c.base);
        // Copied into a std::string so the expected paths below can be built with +.
        const std::string root = c.root;
        EXPECT_EQ(layout.root, root);
        EXPECT_EQ(layout.launcherFolder, root + "rudedav-e\\");
        EXPECT_EQ(layout.launcher, root + "rudedav-e\\rudedav-e.exe");
        EXPECT_EQ(layout.marker, root + "rudedav-e\\rudedav-e.x");
    }
}

TEST(InstallLayout, ShortcutsAndRemoteLauncher) {
    // The server base, here ending in "/", gets "rudedav-e/rudedav-e.exe" appended with no
    // separator added.
    EXPECT_EQ(RemoteLauncherUrl("http://127.0.0.1:8701/g/"), "http://127.0.0.1:8701/g/rudedav-e/rudedav-e.exe");
    EXPECT_EQ(DesktopShortcutPath("C:\\users\\jan\\Desktop"), "C:\\users\\jan\\Desktop\\Tarmelo Zabaweko Bazaro.lnk");
    // This one folder is the parent of both the program shortcut and the uninstall shortcut.
    const std::string menu = StartMenuFolder("C:\\x\\Programs");
    EXPECT_EQ(menu, "C:\\x\\Programs\\Tarmelo Zabaweko\\Bazaro");
    EXPECT_EQ(StartMenuShortcutPath(menu), "C:\\x\\Programs\\Tarmelo Zabaweko\\Bazaro\\Tarmelo Zabaweko Bazaro.lnk");
    EXPECT_EQ(UninstallShortcutPath(menu), "C:\\x\\Programs\\Tarmelo Zabaweko\\Bazaro\\Uninstall.lnk");
    // The description is the launcher path, a space, then the same switch that kUninstallArguments
    // holds.
    EXPECT_EQ(UninstallDescription("C:\\r\\rudedav-e.exe"), "C:\\r\\rudedav-e.exe /uninstall");
    EXPECT_STREQ(kUninstallArguments, "/uninstall");
}

// With a trailing backslash, a trailing forward slash or none, exactly one separator comes before
// "x.tmp": "C:\r\Bazaro\" gives "C:\r\Bazaro\x.tmp", not a doubled separator.
TEST(InstallLayout, FolderChainProbeNamesAFileInsideTheFolder) {
    EXPECT_EQ(FolderChainProbe("C:\\m\\Bazaro"), "C:\\m\\Bazaro\\x.tmp");
    EXPECT_EQ(FolderChainProbe("C:\\r\\Bazaro\\"), "C:\\r\\Bazaro\\x.tmp");
    EXPECT_EQ(FolderChainProbe("C:/r/"), "C:/r/x.tmp");
}

TEST(InstallTexts, TitlesAndMessages) {
    EXPECT_EQ(FolderPageTitle("pl"), "Instalator Tarmelo Zabaweko");
    EXPECT_EQ(FolderPageTitle("en"), "Arcade Tarmelo Install");
    // A language without a title gives an empty string rather than another language's title.
    EXPECT_EQ(FolderPageTitle("de"), "");
    EXPECT_EQ(CopyFailureMessage("C:\\d\\instalator.exe", "C:\\r\\rudedav-e.exe", 32),
              "Nie mogę skopiować pliku:\nC:\\d\\instalator.exe\ndo C:\\r\\rudedav-e.exe\nerror:32");
    // A negative error code is printed after "error:" with its sign.
    EXPECT_EQ(CopyFailureMessage("a", "b", -5), "Nie mogę skopiować pliku:\na\ndo b\nerror:-5");
    EXPECT_EQ(UninstallShortcutFailureMessage("C:\\m\\Uninstall.lnk", "C:\\r\\rudedav-e.exe"),
              "Nie mogę utworzyć skrótu w menu. \nC:\\m\\Uninstall.lnk\nC:\\r\\rudedav-e.exe");
}
