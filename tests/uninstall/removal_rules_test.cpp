/*
 * Table tests of the removal rules: which names count as programs, which attribute and tag pairs
 * count as links, the status and blocked-entry texts, the order of the desktop links, and the
 * self-deleting batch text. Each table test checks every row and streams that row's input into the
 * failure message, so a failing row can be told apart from the rest.
 */
#include "uninstall/removal_rules.h"

#include <gtest/gtest.h>

namespace {

TEST(RemovalRules, ExecutableNameIsTheFirstLowerCaseExeEndingTheName) {
    struct Case {
        const char* name;
        bool executable;
    };
    // Only a lower-case ".exe" ending the name counts. "a.EXE.exe" qualifies, but "a.exe.exe" does
    // not, since its first ".exe" is not at the end; a trailing blank or different case fails.
    const Case cases[] = {
        {"gra.exe", true},      {"wejscie.exe", true},   {".exe", true},       {"a.EXE.exe", true},
        {"GAME.EXE", false},    {"Gra.Exe", false},      {"a.exe.exe", false}, {"a.exec", false},
        {"a.exe.txt", false},   {"setup.exe ", false},   {"exe", false},       {"a.ex", false},
        {"", false},            {"a_exe", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsExecutableName(c.name), c.executable) << '"' << c.name << '"';
}

TEST(RemovalRules, OnlyJunctionsAndSymbolicLinksAreLinks) {
    // The attribute bits are spelled out here under the names the cases use.
    const std::uint32_t reparse = 0x400, folder = 0x10, file = 0x20;
    struct Case {
        const char* what;
        std::uint32_t attributes;
        std::uint32_t tag;
        bool link;
    };
    // A link needs the reparse bit: a tag on an ordinary folder is ignored. A reparse point with
    // tag 0 still counts as a link, so such an entry is removed as a link, never entered.
    const Case cases[] = {
        {"junction", reparse | folder, 0xA0000003u, true},
        {"symbolic link to a folder", reparse | folder, 0xA000000Cu, true},
        {"symbolic link to a file", reparse | file, 0xA000000Cu, true},
        {"cloud placeholder folder", reparse | folder, 0x9000601Au, false},
        {"cloud placeholder file", reparse | file, 0x9000001Au, false},
        {"deduplicated file", reparse | file, 0x80000013u, false},
        {"reparse point without a tag given", reparse | folder, 0, true},
        {"ordinary folder with a stale tag", folder, 0xA0000003u, false},
        {"ordinary file", file, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLinkEntry(c.attributes, c.tag), c.link) << c.what;
}

TEST(RemovalRules, StatusAndBlockedMessages) {
    // The status text holds the bare name, including a leading dot.
    EXPECT_EQ(RemovalStatusText("gra.exe"), "Usuwanie gra.exe...");
    EXPECT_EQ(RemovalStatusText(".keep"), "Usuwanie .keep...");
    // The boolean picks the file or folder wording; the path appears exactly as passed, trailing
    // backslash included.
    EXPECT_EQ(BlockedRemovalMessage("C:\\Program Files\\Tarmelo Zabaweko\\a.dat", false),
              "Nie można usunąć pliku:\nC:\\Program Files\\Tarmelo Zabaweko\\a.dat\n"
              "Usuń przyczynę blokady i naciśnij OK aby spróbować jeszcze raz.");
    EXPECT_EQ(BlockedRemovalMessage("C:\\Program Files\\Tarmelo Zabaweko\\", true),
              "Nie można usunąć folderu:\nC:\\Program Files\\Tarmelo Zabaweko\\\n"
              "Usuń przyczynę blokady i naciśnij OK aby spróbować jeszcze raz.");
}

TEST(RemovalRules, DesktopLinksInOrderOfRemovalIncludingOurOwn) {
    const std::vector<std::string> expected = {
        "Tarmelo Zabaweko.lnk", "Tarmelo Zabaweko Mozaiko.lnk", "Tarmelo Zabaweko Kapelo.lnk",
        "Tarmelo Zabaweko Vortalo.lnk", "Tarmelo Zabaweko Bazaro.lnk"};
    // Compared as a vector, so the order of removal is checked as well as the names.
    EXPECT_EQ(DesktopLinkNames(), expected);
}

TEST(RemovalRules, BatchHasTheFourLinesWithTabsAndQuotes) {
    struct Case {
        const char* programFiles;
        const char* batch;
    };
    // The first lines loop until the copy of the uninstaller is gone; the last deletes the batch
    // file itself. The second case has blanks and parentheses in the folder name, which stay
    // inside the quotes.
    const Case cases[] = {
        {"C:\\Program Files",
         ":label1\n"
         "\tdel /f \"C:\\Program Files\\tarmelodeinstaler.exe\"\n"
         "\tif exist \"C:\\Program Files\\tarmelodeinstaler.exe\" goto label1\n"
         "del /f \"C:\\Program Files\\tarmelouninstall_aux.bat\"\n"},
        {"D:\\Moje programy (x86)",
         ":label1\n"
         "\tdel /f \"D:\\Moje programy (x86)\\tarmelodeinstaler.exe\"\n"
         "\tif exist \"D:\\Moje programy (x86)\\tarmelodeinstaler.exe\" goto label1\n"
         "del /f \"D:\\Moje programy (x86)\\tarmelouninstall_aux.bat\"\n"},
        // An unreadable Program Files folder leaves the paths at the root of the current drive.
        {"",
         ":label1\n"
         "\tdel /f \"\\tarmelodeinstaler.exe\"\n"
         "\tif exist \"\\tarmelodeinstaler.exe\" goto label1\n"
         "del /f \"\\tarmelouninstall_aux.bat\"\n"},
    };
    // Each case is labelled by its Program Files folder, which is empty for the last one.
    for (const Case& c : cases) EXPECT_EQ(ComposeUninstallBatch(c.programFiles), c.batch) << c.programFiles;
}

}  // namespace
