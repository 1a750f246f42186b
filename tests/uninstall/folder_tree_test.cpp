/*
 * Runs RemoveFolderTreeWith over FakeDisk, an in-memory disk that answers the FolderTreeOps
 * callbacks and writes each call to a log. Each test lays out a tree and runs the executables
 * pass, the full pass or both. It then compares the returned count, the log and what is left on
 * the disk. The order of log lines is what is checked: in the full pass each entry's title comes
 * before its removal, and a folder's contents go before the folder. Blocked entries are scripted
 * with Stubborn counts and the onMessage hook, which plays the user pressing OK.
 */
#include "uninstall/folder_tree.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Ends every blocked-entry message; the expected message is the kind line, then the blocked path,
// then this tail.
const char kBlockedTail[] = "\nUsuń przyczynę blokady i naciśnij OK aby spróbować jeszcze raz.";

// A disk for the tree walk. Entries are listed in the order they were added, after "." and
// "..". A folder can be removed only when empty; an entry made stubborn resists that many
// removal attempts. Every call is written to a log, so tests can check the order of work.
class FakeDisk {
public:
    // Touching m_children[m_root] gives the root an empty child list, so it can be listed with
    // nothing added; the root itself never gets an entry in m_entries.
    explicit FakeDisk(std::string root) : m_root(std::move(root)) { m_children[m_root]; }

    void Folder(const std::string& path) { Add(path, true, false); }
    void File(const std::string& path) { Add(path, false, false); }
    void Link(const std::string& path, bool toFolder) { Add(path, toFolder, true); }
    // The next `attempts` removals of the entry fail.
    void Stubborn(const std::string& path, int attempts) { m_stubborn[path] = attempts; }
    // Runs when a message is shown: the "user" acts on the disk before pressing OK.
    std::function<void(int messageNumber)> onMessage;

    bool Exists(const std::string& path) const { return m_entries.count(path) != 0; }
    // Erases the entry and everything below it without logging, as the user would outside the
    // walk; the name stays in m_children, and the listing skips names that have no entry.
    void Remove(const std::string& path) {
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            it = it->first == path || it->first.rfind(path + "\\", 0) == 0 ? m_entries.erase(it) : std::next(it);
        }
    }
    const std::vector<std::string>& log() const { return m_log; }
    // Log lines that start with `prefix`.
    std::vector<std::string> Logged(const std::string& prefix) const {
        std::vector<std::string> lines;
        for (const std::string& line : m_log)
            if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        return lines;
    }
    const std::vector<std::string>& listed() const { return m_listed; }

    // Every callback captures this, so the disk must outlive each walk that uses the returned ops.
    FolderTreeOps ops() {
        FolderTreeOps ops;
        ops.forEachEntry = [this](const std::string& folder, const std::function<bool(const FolderTreeEntry&)>& visit) {
            m_listed.push_back(folder);
            // Folders arrive with a trailing backslash; dropping it gives the entry key, e.g.
            // kRoot + "Bazaro\\" becomes kRoot + "Bazaro".
            const std::string key = folder.substr(0, folder.size() - 1);
            // A missing path, a file or a link cannot be listed; returning false reports that, and
            // CountsFilesButNotFoldersInBothPasses expects such a folder to count as empty, with
            // nothing logged.
            if (folder != m_root && (!Exists(key) || !m_entries.at(key).isFolder || m_entries.at(key).isLink))
                return false;
            // "." and ".." come first, as on a real listing; if the visitor stops at either of
            // them, the listing still reports success.
            if (!visit({".", true, false}) || !visit({"..", true, false})) return true;
            // A snapshot, as a directory listing keeps going while entries are deleted.
            const std::vector<std::string> names = m_children[folder];
            for (const std::string& name : names) {
                const auto found = m_entries.find(folder + name);
                // Entries removed earlier in this same listing, or by Remove, are skipped rather
                // than reported.
                if (found == m_entries.end()) continue;
                // A false from visit ends the listing early;
                // ExecutablesPassStopsAtTheFirstProgramThatStays checks that the walk stops this
                // way at every level.
                if (!visit({name, found->second.isFolder, found->second.isLink})) break;
            }
            return true;
        };
        // Each removal is logged before it is tried, so failed attempts show in the log too; the
        // prefix tells file, folder and link removals apart.
        ops.deleteFile = [this](const std::string& path) { return Take("delete " + path, path, false); };
        ops.removeFolder = [this](const std::string& path) { return Take("rmdir " + path, path, true); };
        // The link's kind picks the check in Take: a folder link must be removed as a folder and a
        // file link as a file.
        ops.removeLink = [this](const std::string& path, bool isFolder) {
            return Take(std::string(isFolder ? "unlink-folder " : "unlink-file ") + path, path, isFolder);
        };
        ops.announce = [this](const std::string& text) { m_log.push_back("title " + text); };
        ops.waitForUser = [this](const std::string& message) {
            m_log.push_back("message " + message);
            // The walk asks until the cause is gone; a cause nobody removes must fail the test,
            // not hang it.
            if (++m_messages > kMessageLimit) throw std::runtime_error("still asking: " + message);
            // The hook runs after the message is logged, so whatever the "user" changes is seen by
            // the walk's next attempt.
            if (onMessage) onMessage(m_messages);
        };
        return ops;
    }

private:
    // Far above the message count any test expects; going past it means the walk keeps retrying a
    // cause that never goes away.
    static constexpr int kMessageLimit = 20;

    struct Entry {
        bool isFolder;
        bool isLink;
    };

    // Splits at the last backslash: kRoot + "a\\x.dat" lists x.dat under kRoot + "a\\", the same
    // key forEachEntry builds from its folder argument. Adding a path twice lists its name twice
    // but keeps one entry.
    void Add(const std::string& path, bool isFolder, bool isLink) {
        const std::size_t cut = path.find_last_of('\\');
        m_children[path.substr(0, cut + 1)].push_back(path.substr(cut + 1));
        m_entries[path] = {isFolder, isLink};
    }

    // Fails without any change when the path is gone or is of the other kind. A stubborn entry
    // fails and uses up one attempt. A real folder with anything under its path fails. A folder
    // link is removed whatever lies under its path.
    bool Take(const std::string& line, const std::string& path, bool isFolder) {
        m_log.push_back(line);
        if (!Exists(path) || m_entries.at(path).isFolder != isFolder) return false;
        // Indexing inserts 0 for paths never made stubborn, so only paths passed to Stubborn fail
        // here. With Stubborn(path, 2) the first two attempts fail and the third goes on to the
        // checks below.
        if (m_stubborn[path] > 0) {
            --m_stubborn[path];
            return false;
        }
        const std::string inside = path + "\\";
        const bool empty = std::none_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
            return entry.first.rfind(inside, 0) == 0;
        });
        if (isFolder && !m_entries.at(path).isLink && !empty) return false;
        m_entries.erase(path);
        return true;
    }

    std::string m_root;
    std::map<std::string, Entry> m_entries;
    std::map<std::string, std::vector<std::string>> m_children;
    std::map<std::string, int> m_stubborn;
    std::vector<std::string> m_log;
    std::vector<std::string> m_listed;
    int m_messages = 0;
};

// Ends in a backslash, the form the walk takes for a folder; every entry is named by appending to
// it.
const std::string kRoot = "C:\\P\\Tarmelo Zabaweko\\";

// The installed product as the tests below lay it out.
void LayOutProduct(FakeDisk& disk) {
    disk.Folder(kRoot + "Bazaro");
    disk.Folder(kRoot + "Bazaro\\rudedav-e");
    disk.File(kRoot + "Bazaro\\rudedav-e\\rudedav-e.exe");
    disk.File(kRoot + "Bazaro\\rudedav-e\\rudedav-e.x");
    disk.Folder(kRoot + "Bazaro\\wejscie");
    disk.File(kRoot + "Bazaro\\wejscie\\wejscie.exe");
    disk.File(kRoot + "Bazaro\\wejscie\\GAME.EXE");
    disk.File(kRoot + "Bazaro\\wejscie\\a.exe.exe");
    disk.File(kRoot + "Bazaro\\.profile");
    disk.File(kRoot + "setup.exe");
}

// LayOutProduct holds seven files in three folders, and both passes return 7, so the count covers
// every file met, whether it is deleted or not.
TEST(FolderTree, CountsFilesButNotFoldersInBothPasses) {
    for (const bool executablesOnly : {true, false}) {
        FakeDisk disk(kRoot);
        LayOutProduct(disk);
        EXPECT_EQ(RemoveFolderTreeWith(kRoot, executablesOnly, disk.ops()), 7) << executablesOnly;
    }
    FakeDisk empty(kRoot);
    EXPECT_EQ(RemoveFolderTreeWith(kRoot, false, empty.ops()), 0);
    // A folder that cannot be listed (it does not exist) counts as empty.
    FakeDisk missing(kRoot);
    EXPECT_EQ(RemoveFolderTreeWith(kRoot + "brak\\", false, missing.ops()), 0);
    EXPECT_TRUE(missing.log().empty());
}

TEST(FolderTree, ExecutablesPassDeletesOnlyProgramsAtAnyDepthWithoutTelling) {
    FakeDisk disk(kRoot);
    LayOutProduct(disk);
    RemoveFolderTreeWith(kRoot, true, disk.ops());

    const std::vector<std::string> expected = {
        "delete " + kRoot + "Bazaro\\rudedav-e\\rudedav-e.exe",
        "delete " + kRoot + "Bazaro\\wejscie\\wejscie.exe",
        "delete " + kRoot + "setup.exe",
    };
    EXPECT_EQ(disk.log(), expected) << "no titles, no messages, nothing else touched";
    EXPECT_TRUE(disk.Exists(kRoot + "Bazaro\\wejscie\\GAME.EXE"));
    EXPECT_TRUE(disk.Exists(kRoot + "Bazaro\\wejscie\\a.exe.exe"));
    EXPECT_TRUE(disk.Exists(kRoot + "Bazaro\\rudedav-e\\rudedav-e.x"));
}

TEST(FolderTree, ExecutablesPassStopsAtTheFirstProgramThatStays) {
    FakeDisk disk(kRoot);
    LayOutProduct(disk);
    disk.Stubborn(kRoot + "Bazaro\\rudedav-e\\rudedav-e.exe", 1);

    // Stubborn for one attempt: the first run fails on this program and returns
    // kProgramStillRunning. The second run's attempt succeeds, which stands for the program having
    // been closed.
    EXPECT_EQ(RemoveFolderTreeWith(kRoot, true, disk.ops()), kProgramStillRunning);
    // The walk is abandoned at every level: neither the later folder nor the later file is seen.
    EXPECT_EQ(disk.log(), std::vector<std::string>{"delete " + kRoot + "Bazaro\\rudedav-e\\rudedav-e.exe"});
    EXPECT_TRUE(disk.Exists(kRoot + "Bazaro\\wejscie\\wejscie.exe"));
    EXPECT_TRUE(disk.Exists(kRoot + "setup.exe"));

    // Once the program is closed the pass runs through.
    EXPECT_EQ(RemoveFolderTreeWith(kRoot, true, disk.ops()), 7);
    EXPECT_FALSE(disk.Exists(kRoot + "setup.exe"));
}

TEST(FolderTree, FullPassRemovesContentsBeforeTheirFolderAndAnnouncesEachEntry) {
    FakeDisk disk(kRoot);
    disk.Folder(kRoot + "a");
    disk.File(kRoot + "a\\x.dat");
    disk.Folder(kRoot + "a\\b");
    disk.File(kRoot + "a\\b\\y.exe");
    disk.File(kRoot + ".z");

    // Three files (x.dat, y.exe, .z); folders a and b are removed but not counted. Entries are
    // visited in the order added, so everything under a goes before .z.
    EXPECT_EQ(RemoveFolderTreeWith(kRoot, false, disk.ops()), 3);
    const std::vector<std::string> expected = {
        "title Usuwanie x.dat...",  "delete " + kRoot + "a\\x.dat",
        "title Usuwanie y.exe...",  "delete " + kRoot + "a\\b\\y.exe",
        "title Usuwanie b...",      "rmdir " + kRoot + "a\\b",
        "title Usuwanie a...",      "rmdir " + kRoot + "a",
        "title Usuwanie .z...",     "delete " + kRoot + ".z",
    };
    EXPECT_EQ(disk.log(), expected);
}

TEST(FolderTree, BlockedEntriesAreAnnouncedAndRetriedAfterEveryOk) {
    struct Case {
        bool isFolder;
        const char* message;
    };
    const Case cases[] = {{false, "Nie można usunąć pliku:\n"}, {true, "Nie można usunąć folderu:\n"}};
    for (const Case& c : cases) {
        FakeDisk disk(kRoot);
        const std::string path = kRoot + "zajete";
        c.isFolder ? disk.Folder(path) : disk.File(path);
        disk.File(kRoot + "potem.dat");
        // Two stubborn attempts give two failures, each followed by a message, then a third
        // attempt that succeeds; only after that does the walk reach potem.dat.
        disk.Stubborn(path, 2);

        RemoveFolderTreeWith(kRoot, false, disk.ops());
        const std::string title = "title Usuwanie zajete...";
        const std::string remove = (c.isFolder ? "rmdir " : "delete ") + path;
        const std::string message = "message " + std::string(c.message) + path + kBlockedTail;
        const std::vector<std::string> expected = {title, remove, message, title, remove, message, title, remove,
                                                   "title Usuwanie potem.dat...", "delete " + kRoot + "potem.dat"};
        EXPECT_EQ(disk.log(), expected) << c.message;
    }
}

TEST(FolderTree, DotFolderIsNeitherEnteredNorRemovedSoItsParentWaitsForTheUser) {
    FakeDisk disk(kRoot);
    disk.Folder(kRoot + "gry");
    disk.Folder(kRoot + "gry\\.keep");
    disk.File(kRoot + "gry\\.keep\\inner.exe");
    disk.File(kRoot + "gry\\.hidden");
    const std::string parentMessage = "message Nie można usunąć folderu:\n" + kRoot + "gry" + kBlockedTail;
    // The second message still finds the dot-folder untouched; then the user deletes it.
    disk.onMessage = [&](int number) {
        EXPECT_TRUE(disk.Exists(kRoot + "gry\\.keep\\inner.exe"));
        if (number == 2) disk.Remove(kRoot + "gry\\.keep");
    };

    // Both passes share one disk: the executables pass must not enter .keep to delete inner.exe.
    // The full pass then fails on gry and asks twice, until onMessage removes .keep at the second
    // message and the next rmdir succeeds.
    for (const bool executablesOnly : {true, false}) RemoveFolderTreeWith(kRoot, executablesOnly, disk.ops());

    for (const std::string& folder : disk.listed()) EXPECT_EQ(folder.find(".keep"), std::string::npos) << folder;
    EXPECT_EQ(disk.Logged("message "), (std::vector<std::string>{parentMessage, parentMessage}));
    EXPECT_EQ(disk.Logged("title Usuwanie .keep"), std::vector<std::string>{});
    EXPECT_EQ(disk.Logged("delete " + kRoot + "gry\\.hidden").size(), 1u) << "dot-files go like any other";
    EXPECT_FALSE(disk.Exists(kRoot + "gry"));
}

TEST(FolderTree, LinksAreRemovedAsLinksAndNeverEntered) {
    FakeDisk disk(kRoot);
    disk.Folder(kRoot + "dane");
    disk.Link(kRoot + "dane\\do-dokumentow", true);
    disk.Link(kRoot + "dane\\program.exe", false);
    disk.File(kRoot + "dane\\wlasny.exe");

    // The executables pass leaves both links alone; a program reached through a link is not
    // locked at the link.
    EXPECT_EQ(RemoveFolderTreeWith(kRoot, true, disk.ops()), 2);
    EXPECT_EQ(disk.log(), std::vector<std::string>{"delete " + kRoot + "dane\\wlasny.exe"});

    // The link to a folder counts as no file, the link to a file as one.
    EXPECT_EQ(RemoveFolderTreeWith(kRoot, false, disk.ops()), 1);
    EXPECT_EQ(disk.Logged("unlink-"), (std::vector<std::string>{"unlink-folder " + kRoot + "dane\\do-dokumentow",
                                                                  "unlink-file " + kRoot + "dane\\program.exe"}));
    // The folder link gets its title like any other entry, though it is never listed.
    EXPECT_EQ(disk.Logged("title Usuwanie do-dokumentow...").size(), 1u);
    for (const std::string& folder : disk.listed())
        EXPECT_EQ(folder.find("do-dokumentow"), std::string::npos) << "entered " << folder;
    EXPECT_FALSE(disk.Exists(kRoot + "dane"));
}

TEST(FolderTree, LinkThatCannotBeRemovedSafelyIsReportedAsAFolder) {
    FakeDisk disk(kRoot);
    disk.Link(kRoot + "do-pulpitu", true);
    disk.Stubborn(kRoot + "do-pulpitu", 1);
    // The folder link resists once, so it is reported with the folder message and tried again as a
    // folder link, giving two unlink-folder lines.
    RemoveFolderTreeWith(kRoot, false, disk.ops());
    EXPECT_EQ(disk.Logged("message "), std::vector<std::string>{"message Nie można usunąć folderu:\n" + kRoot +
                                                                 "do-pulpitu" + kBlockedTail});
    EXPECT_EQ(disk.Logged("unlink-folder ").size(), 2u);
}

}  // namespace
