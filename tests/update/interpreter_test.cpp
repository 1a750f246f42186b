// The manifest interpreter against an in-memory game set and mirror: the scenario table, then the
// details a table row does not show (trace texts, report tags, what an include passes on, the
// order of file operations, the composed codes at their limits).
#include "update/interpreter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/update/manifest_scenarios.h"
#include "update/manifest_directive.h"
#include "update/manifest_line.h"
#include "update/state_files.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Fixed roots of the fake game set and mirrors; Relative and Fetch strip them with "sizeof x - 1",
// which is 2 here, the length without the terminating zero.
constexpr char kDest[] = "G/";
constexpr char kPrimary[] = "P/";
constexpr char kSecondary[] = "S/";

// A relative name as Windows and the mirrors resolve it: empty and "." steps are nothing, so
// "/a", "./a" and "a" are one file (as the Wine run of the scenario table finds them).
std::string Canonical(const std::string& name) {
    // Splits at either "/" or "\\" and rejoins the kept steps with "/": "./a//b\\c" gives steps
    // ".", "a", "", "b", "c" and so "a/b/c". ".." steps are kept as they are, and a name of only
    // separators or dots gives "".
    std::string canonical;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        std::size_t end = name.find_first_of("/\\", begin);
        if (end == std::string::npos) end = name.size();
        const std::string step = name.substr(begin, end - begin);
        if (!step.empty() && step != ".") canonical += (canonical.empty() ? "" : "/") + step;
        // When no separator is left, end is name.size() and begin becomes size + 1, which ends the
        // loop after the last step.
        begin = end + 1;
    }
    return canonical;
}

// The game set (files and folders by relative name) and the mirror, in memory. Every call is
// checked for the paths and URLs the interpreter must form.
class FakeGameSet : public GameSetHost {
public:
    // Keyed by canonical relative name, like every other name set below: what the game folder
    // holds now.
    std::map<std::string, std::string> files;
    // Names that are folders: a fetch onto one returns -1, OpenText and LoadHistory refuse it,
    // PathExists reports it, and "name.tmp" here makes WriteHistory report kHistoryNotCreated.
    std::set<std::string> folders;
    // History names that cannot be replaced: WriteHistory leaves their content and writes
    // "name.tmp" beside them.
    std::set<std::string> heldOpen;
    // What the mirror publishes, by canonical name; a name missing here makes Fetch return -3.
    std::map<std::string, std::string> server;
    // When set, every "*.cfg.new" opens as unreadable (OpenText returns null).
    bool fetchedManifestUnreadable = false;
    bool historyWriteFails = false;
    // Fetch expects secondaryUrl to be this plus the name as asked; empty means it expects an
    // empty secondary URL.
    std::string secondaryBase = kSecondary;

    std::vector<std::string> fetched;
    std::vector<std::string> traces;
    // Each ReportEna call as (tag, value).
    std::vector<std::pair<int, int>> ena;
    std::vector<std::string> events;  // every file operation in order
    // How many MemoryLines readers are open per name; a multiset because one name may be read by
    // two readers at once, and each destructor removes one count.
    std::multiset<std::string> openFiles;

    // Records the request before any failure, so failed fetches also appear in fetched and events;
    // then -1 onto a folder, -3 when unpublished, else the published bytes are copied in.
    int Fetch(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl) override {
        EXPECT_EQ(primaryUrl.rfind(kPrimary, 0), 0u) << primaryUrl;
        const std::string asked = primaryUrl.substr(sizeof kPrimary - 1);
        const std::string name = Canonical(asked);
        const std::string local = Relative(localPath);
        // A manifest goes to its ".new" copy, every other file to its own name.
        EXPECT_TRUE(local == name || local == name + ".new") << local << " from " << name;
        // Compares against the asked name, not the canonical one, so "./a" must come through to
        // the secondary unchanged.
        EXPECT_EQ(secondaryUrl, secondaryBase.empty() ? std::string() : secondaryBase + asked);
        fetched.push_back(name);
        events.push_back("fetch " + name);
        // A fetch over a name a reader still has open fails the test: on Windows that write would
        // collide with the open file.
        EXPECT_EQ(openFiles.count(local), 0u) << local << " fetched over while it is being read";
        if (folders.count(local)) return -1;
        const auto published = server.find(name);
        if (published == server.end()) return -3;
        files[local] = published->second;
        return 0;
    }

    // Reads the archive from the fake folder and writes its entries as files; the layout parsed
    // here is the one manifest_scenarios::PackArchive is expected to produce.
    void Unpack(const std::string& folder, const std::string& archivePath) override {
        EXPECT_EQ(folder, kDest);
        const std::string archive = Relative(archivePath);
        events.push_back("unpack " + archive);
        const std::string bytes = files.at(archive);
        // Starts after the archive's first byte; each entry is a one-byte name length, the name, a
        // 4-byte size and that many bytes.
        std::size_t at = 1;
        while (at < bytes.size()) {
            const std::size_t nameLength = static_cast<unsigned char>(bytes[at++]);
            // A truncated entry ends unpacking quietly; entries before it stay written.
            if (at + nameLength + 4 > bytes.size()) return;
            const std::string name = bytes.substr(at, nameLength);
            at += nameLength;
            std::uint32_t size = 0;
            // Little-endian: size bytes 01 00 00 00 give 1, 00 01 00 00 give 256.
            for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at++])) << (8 * i);
            if (at + size > bytes.size()) return;
            files[Canonical(name)] = bytes.substr(at, size);
            at += size;
        }
    }

    void RemoveFile(const std::string& path) override {
        events.push_back("remove " + Relative(path));
        files.erase(Relative(path));
    }

    bool PathExists(const std::string& path) override {
        const std::string name = Relative(path);
        return files.count(name) > 0 || folders.count(name) > 0;
    }

    // An in-memory LineSource that counts itself in openFiles for its whole lifetime, so Fetch and
    // PutFileInPlace can tell a file that is still being read.
    class MemoryLines : public LineSource {
    public:
        MemoryLines(FakeGameSet& owner, std::string name, std::string text)
            : m_owner(owner), m_name(std::move(name)), m_text(std::move(text)) {
            m_owner.openFiles.insert(m_name);
        }
        ~MemoryLines() override { m_owner.openFiles.erase(m_owner.openFiles.find(m_name)); }
        // Splits at "\n" only, so a "\r" stays in the line; a last line without "\n" is still
        // returned. "a\nb" gives "a", then "b", then false.
        bool ReadLine(std::string& line) override {
            if (m_at >= m_text.size()) return false;
            const std::size_t end = m_text.find('\n', m_at);
            const std::size_t length = end == std::string::npos ? m_text.size() - m_at : end - m_at;
            // As the file reader gathers it, in pieces of any size.
            m_line.Clear();
            // A 150000-byte line goes in as 65536, 65536 and 18928 bytes, so BoundedLine's limit
            // is met as in the real reader; the line handed out is what BoundedLine keeps.
            for (std::size_t piece = 0; piece < length; piece += 65536)
                m_line.Append(m_text.data() + m_at + piece, std::min<std::size_t>(65536, length - piece));
            line = m_line.Text();
            m_at = end == std::string::npos ? m_text.size() : end + 1;
            return true;
        }
        bool LastLineTooLong() const override { return m_line.TooLong(); }

    private:
        FakeGameSet& m_owner;
        std::string m_name;
        std::string m_text;
        std::size_t m_at = 0;
        BoundedLine m_line;
    };

    // Logs the open even when it fails; the reader gets a copy of the content as it is now.
    std::unique_ptr<LineSource> OpenText(const std::string& path) override {
        const std::string name = Relative(path);
        events.push_back("open " + name);
        if (folders.count(name) || files.count(name) == 0) return nullptr;
        // 8 is the length of ".cfg.new"; names of 8 characters or fewer cannot carry a base before
        // it.
        if (fetchedManifestUnreadable && name.size() > 8 && name.compare(name.size() - 8, 8, ".cfg.new") == 0)
            return nullptr;
        return std::make_unique<MemoryLines>(*this, name, files[name]);
    }

    // False only when the history is a folder; a missing history loads as empty and succeeds.
    bool LoadHistory(const std::string& hisPath, std::vector<std::string>& entries) override {
        const std::string name = Relative(hisPath);
        events.push_back("load " + name);
        if (folders.count(name)) return false;
        const auto found = files.find(name);
        if (found == files.end()) return true;
        // The history reader's rules are tested on real files; here only what passes them.
        MemoryLines lines(*this, name, found->second);
        for (std::string line; lines.ReadLine(line);) {
            PrepareManifestLine(line);
            // Lines that are empty after PrepareManifestLine, or too long to hold, are dropped.
            if (!line.empty() && !lines.LastLineTooLong()) entries.push_back(line);
        }
        return true;
    }

    // Checks run in order: a folder at "name.tmp" wins over historyWriteFails.
    HistoryWriteResult WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries) override {
        const std::string name = Relative(hisPath);
        events.push_back("write " + name);
        if (folders.count(name + ".tmp")) return kHistoryNotCreated;
        if (historyWriteFails) return kHistoryNotWritten;
        std::string text;
        // Each entry ends with "\n", so an empty entry list writes "" and the history file still
        // exists.
        for (const std::string& entry : entries) text += entry + "\n";
        // A history that cannot be replaced keeps its content; the new one stays beside it.
        files[heldOpen.count(name) ? name + ".tmp" : name] = text;
        return kHistoryWritten;
    }

    void PutFileInPlace(const std::string& newPath, const std::string& target) override {
        const std::string from = Relative(newPath);
        const std::string to = Relative(target);
        events.push_back("replace " + from + " " + to);
        // Windows renames no open file: the pass must have closed its manifest.
        EXPECT_EQ(openFiles.count(from) + openFiles.count(to), 0u) << from << " or " << to << " still open";
        // A folder as target leaves both names as they are, with the new copy still present.
        if (folders.count(to)) return;
        files[to] = files.at(from);
        files.erase(from);
    }

    // Only the first line of the version file counts; a missing file reads as version 0.
    std::uint32_t ReadStarterVersion(const std::string& destFolder, const std::string& starter) override {
        EXPECT_EQ(destFolder, kDest);
        const auto found = files.find(StarterVersionName(starter));
        if (found == files.end()) return 0;
        return ParseStarterVersion(found->second.substr(0, found->second.find('\n')));
    }

    void Trace(const std::string& line) override { traces.push_back(line); }
    void ReportEna(int tag, int value) override { ena.emplace_back(tag, value); }

    // Every path the interpreter forms must start with kDest; the rest is canonicalised so "G/./a"
    // and "G/a" are one file.
    std::string Relative(const std::string& path) const {
        EXPECT_EQ(path.rfind(kDest, 0), 0u) << path;
        return Canonical(path.substr(sizeof kDest - 1));
    }
};

// Defaults for one pass; code page 1250 is the one the download trace text is encoded in.
GameSetRequest MakeRequest(const std::string& manifest = "top") {
    GameSetRequest request;
    request.destFolder = kDest;
    request.primaryBaseUrl = kPrimary;
    request.secondaryBaseUrl = kSecondary;
    request.manifestName = manifest;
    request.reportTag = 0;
    request.gateThreshold = 0;
    request.extensions = "lang_pl";
    request.starterName = "rudedav-e";
    request.ansiCodePage = 1250;
    return request;
}

// A name listed twice fails the test; emplace keeps the first content.
std::map<std::string, std::string> AsMap(const manifest_scenarios::Files& files) {
    std::map<std::string, std::string> map;
    for (const auto& file : files) {
        EXPECT_TRUE(map.emplace(file.name, file.content).second) << "listed twice: " << file.name;
    }
    return map;
}

}  // namespace

namespace manifest_scenarios {
// Lets gtest print a scenario by its title in failure messages.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.title; }
}  // namespace manifest_scenarios

namespace {

class ManifestScenarioTest : public ::testing::TestWithParam<manifest_scenarios::Scenario> {};

// Builds the host from one scenario row and checks the result code, fetches in order, the final
// files, the ena values (tags are not compared) and that every reader was closed.
TEST_P(ManifestScenarioTest, LeavesTheGameSetAsExpected) {
    const manifest_scenarios::Scenario& scenario = GetParam();
    FakeGameSet host;
    host.server = AsMap(scenario.server);
    host.files = AsMap(scenario.before);
    host.folders.insert(scenario.folders.begin(), scenario.folders.end());
    host.heldOpen.insert(scenario.heldOpen.begin(), scenario.heldOpen.end());
    host.fetchedManifestUnreadable = scenario.fetchedManifestUnreadable;
    host.historyWriteFails = scenario.historyWriteFails;
    GameSetRequest request = MakeRequest();
    request.extensions = scenario.extensions;
    request.gateThreshold = scenario.threshold;

    EXPECT_EQ(UpdateGameSetWith(host, request), scenario.result);
    EXPECT_THAT(host.fetched, ElementsAreArray(scenario.fetched));
    EXPECT_EQ(host.files, AsMap(scenario.after));
    std::vector<int> enaValues;
    for (const auto& report : host.ena) enaValues.push_back(report.second);
    EXPECT_THAT(enaValues, ElementsAreArray(scenario.ena));
    EXPECT_TRUE(host.openFiles.empty());
}

// Test names are "row" and the row index: row0, row1 and so on.
std::string ScenarioName(const ::testing::TestParamInfo<manifest_scenarios::Scenario>& info) {
    return "row" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Table, ManifestScenarioTest, ::testing::ValuesIn(manifest_scenarios::Scenarios()),
                         ScenarioName);

// Only a/b.dat is downloaded: c.dat's line is already in the history, so it has no download trace.
TEST(Interpreter, TracesTheThreeTextsWithTheirPathsAndUrls) {
    FakeGameSet host;
    host.server = {{"top.cfg", "file: 1 a/b.dat\nfile: 1 c.dat\n"}, {"a/b.dat", "B"}, {"c.dat", "C"}};
    host.files = {{"top.cfg.his", "file: 1 c.dat\n"}};
    ASSERT_EQ(UpdateGameSetWith(host, MakeRequest()), 0);
    EXPECT_THAT(host.traces,
                ElementsAre("UpdateGameSet: destf=G/   name:top.cfg   sourcef=P/",
                            "--> UpdateGameSet: destf=G/   name:top.cfg   fn:G/top.cfg.his",
                            // "Ściągamy nowy NV: " in code page 1250.
                            "\x8C" "ci\xB9gamy nowy NV: G/a/b.dat -> P/a/b.dat"));
}

TEST(Interpreter, EnaReportCarriesTheReportTagAndIncludesPassTagThresholdAndExtensionsOn) {
    FakeGameSet host;
    host.server = {{"top.cfg", "ena: 12\ninclude common: inner\n"},
                   {"inner.cfg", "if ext defined lang_xx\nfile: 1 x.dat\nendif\nena: 7\nfile: 1 y.dat\nena: 3\nfile: 1 z.dat\n"},
                   {"x.dat", "X"},
                   {"y.dat", "Y"},
                   {"z.dat", "Z"}};
    GameSetRequest request = MakeRequest();
    request.reportTag = 42;
    request.gateThreshold = 5;
    // Extensions are separated by ";"; lang_xx makes the condition in inner.cfg true, so x.dat is
    // fetched.
    request.extensions = "lang_pl;lang_xx";
    ASSERT_EQ(UpdateGameSetWith(host, request), 0);
    // Threshold 5 lets "ena: 7" pass and stops at "ena: 3", in the included manifest too; the
    // extension list reaches it as well.
    EXPECT_THAT(host.ena, ElementsAre(std::make_pair(42, 12), std::make_pair(42, 7), std::make_pair(42, 3)));
    EXPECT_THAT(host.fetched, ElementsAre("top.cfg", "inner.cfg", "x.dat", "y.dat"));
    // The include stopped by "ena:" counts as success: the top manifest completes.
    EXPECT_EQ(host.files.count("top.cfg"), 1u);
    // The include stopped by "ena:" leaves its ".new" copy and writes no history of its own.
    EXPECT_EQ(host.files.count("inner.cfg.new"), 1u);
    EXPECT_EQ(host.files.count("inner.cfg.his"), 0u);
}

// "open top.cfg" comes after the history load because an old top.cfg exists; the replace comes
// before the history write.
TEST(Interpreter, FileOperationsComeInTheirOrder) {
    FakeGameSet host;
    host.server = {{"top.cfg", "file: 1 a.dat\n"}, {"a.dat", "A"}};
    host.files = {{"top.cfg", "old"}, {"top.cfg.his", ""}};
    ASSERT_EQ(UpdateGameSetWith(host, MakeRequest()), 0);
    EXPECT_THAT(host.events, ElementsAre("fetch top.cfg", "open top.cfg.new", "load top.cfg.his", "open top.cfg",
                                         "fetch a.dat", "replace top.cfg.new top.cfg", "write top.cfg.his"));
}

// Both the request and the host expect no secondary: Fetch then checks that secondaryUrl is empty.
TEST(Interpreter, WithoutASecondaryServerTheFetcherGetsNoSecondaryUrl) {
    FakeGameSet host;
    host.secondaryBase.clear();
    host.server = {{"top.cfg", "file: 1 a.dat\n"}, {"a.dat", "A"}};
    GameSetRequest request = MakeRequest();
    request.secondaryBaseUrl.clear();
    ASSERT_EQ(UpdateGameSetWith(host, request), 0);
    EXPECT_THAT(host.fetched, ElementsAre("top.cfg", "a.dat"));
}

// p.pck is already in the folder, so "unpack:" does not fetch it; it is removed right after
// unpacking.
TEST(Interpreter, UnpackRemovesTheArchiveAfterwards) {
    FakeGameSet host;
    host.server = {{"top.cfg", "unpack: p.pck\n"}};
    host.files = {{"p.pck", manifest_scenarios::PackArchive({{"q.dat", "Q"}})}};
    ASSERT_EQ(UpdateGameSetWith(host, MakeRequest()), 0);
    EXPECT_THAT(host.events, ElementsAre("fetch top.cfg", "open top.cfg.new", "load top.cfg.his", "unpack p.pck",
                                         "remove p.pck", "replace top.cfg.new top.cfg", "write top.cfg.his"));
    EXPECT_EQ(host.files.at("q.dat"), "Q");
    EXPECT_EQ(host.files.count("p.pck"), 0u);
}

class RefusedFileName : public ::testing::TestWithParam<std::string> {};

TEST_P(RefusedFileName, FailsItsLineWithoutFetchingOrRecording) {
    for (const std::string directive : {"file: 3 ", "include common: ", "unpack: "}) {
        FakeGameSet host;
        host.server = {{"top.cfg", "# refused\n\n" + directive + GetParam() + "\nfile: 1 after.dat\n"},
                       {"after.dat", "A"}};
        host.files = {{GetParam(), "present"}};
        EXPECT_EQ(UpdateGameSetWith(host, MakeRequest()), -103) << directive << GetParam();
        EXPECT_THAT(host.fetched, ElementsAre("top.cfg")) << directive << GetParam();
        EXPECT_EQ(host.files.at("top.cfg.his"), "") << directive << GetParam();
        EXPECT_EQ(host.files.at(GetParam()), "present") << directive << GetParam();
    }
    // A refused name in "delete absolete:" does not fail the pass, and nothing is deleted.
    FakeGameSet host;
    host.server = {{"top.cfg", "delete absolete: " + GetParam() + "\n"}};
    host.files = {{GetParam(), "present"}};
    EXPECT_EQ(UpdateGameSetWith(host, MakeRequest()), 0);
    EXPECT_EQ(host.files.at(GetParam()), "present");
}

// The last name is 258 characters: with "G/" that is 260, one over the 259 allowed.
INSTANTIATE_TEST_SUITE_P(Names, RefusedFileName,
                         ::testing::Values("../x.dat", "a/../../x.dat", "..\\x.dat", "...", "a/.../x.dat", "C:x.dat", "c:/x.dat",
                                           "//x.dat", "\\\\server\\share\\x", "\\\\?\\C:\\x", "a.dat:stream", "con",
                                           "sub/NUL.txt", "com1.log", "x/", "x/.", "bad\x01name", "a?b", "trail.",
                                           std::string(258, 'n')));

// 2 + 257 = 259, exactly the limit.
TEST(Interpreter, NameAtTheLengthLimitIsAccepted) {
    // "G/" takes 2 of the 259 characters a path may have.
    const std::string name(257, 'n');
    FakeGameSet host;
    host.server = {{"top.cfg", "file: 1 " + name + "\n"}, {name, "N"}};
    EXPECT_EQ(UpdateGameSetWith(host, MakeRequest()), 0);
    EXPECT_EQ(host.files.at(name), "N");
}

TEST(Interpreter, IncludeNameIsCheckedWithTheLongestStateFileName) {
    // "G/" + name + ".cfg.his.tmp" must stay within 259 characters.
    const std::string fits(259 - 2 - 12, 'm');
    const std::string tooLong(fits.size() + 1, 'm');
    FakeGameSet host;
    host.server = {{"top.cfg", "include common: " + fits + "\ninclude common: " + tooLong + "\n"}, {fits + ".cfg", ""}};
    EXPECT_EQ(UpdateGameSetWith(host, MakeRequest()), -102);
    EXPECT_THAT(host.fetched, ElementsAre("top.cfg", fits + ".cfg"));
}

// The version file read is the one named after starterName: other/other.ver holds 5, equal to the
// line's 5, so only rudedav-e's line is fetched.
TEST(Interpreter, StarterFilesFollowTheStarterName) {
    FakeGameSet host;
    host.server = {{"top.cfg", "file: 5 other/other.nv\nfile: 5 rudedav-e/rudedav-e.nv\n"},
                   {"other/other.nv", "O"},
                   {"rudedav-e/rudedav-e.nv", "R"}};
    host.files = {{"other/other.ver", "5"}};
    GameSetRequest request = MakeRequest();
    request.starterName = "other";
    ASSERT_EQ(UpdateGameSetWith(host, request), 0);
    EXPECT_THAT(host.fetched, ElementsAre("top.cfg", "rudedav-e/rudedav-e.nv"));
}

TEST(Interpreter, NvNumberIsComparedAsA32BitValue) {
    // "-1" in the version file is the 32-bit value that "%u" reads from 4294967295.
    FakeGameSet host;
    host.server = {{"top.cfg", "file: 4294967295 rudedav-e/rudedav-e.nv\n"}, {"rudedav-e/rudedav-e.nv", "R"}};
    // "-1" and 4294967295 are the same 32-bit value, so the version matches and nothing is
    // fetched.
    host.files = {{"rudedav-e/rudedav-e.ver", "-1\n"}};
    ASSERT_EQ(UpdateGameSetWith(host, MakeRequest()), 0);
    EXPECT_THAT(host.fetched, ElementsAre("top.cfg"));
}

TEST(Interpreter, LineNumbersCountEveryPhysicalLine) {
    // Blank lines, comments, CR-only lines and lines of white space all count.
    FakeGameSet host;
    host.server = {{"top.cfg", "\n#\n \r\n\t\nendif\nbogus line\n\n\nfile: 1 missing.dat\n"}};
    EXPECT_EQ(UpdateGameSetWith(host, MakeRequest()), -109);
}

TEST(Interpreter, LineWithNulEndsAtTheNul) {
    FakeGameSet host;
    // sizeof - 1 keeps the embedded zero byte and drops only the terminator; "garbage" is cut off,
    // and the last line has no "\n".
    const char manifest[] = "file: 1 a.dat\0garbage\nfile: 2 b.dat";
    host.server = {{"top.cfg", std::string(manifest, sizeof manifest - 1)}, {"a.dat", "A"}, {"b.dat", "B"}};
    ASSERT_EQ(UpdateGameSetWith(host, MakeRequest()), 0);
    EXPECT_EQ(host.files.at("top.cfg.his"), "file: 1 a.dat\nfile: 2 b.dat\n");
}

TEST(Interpreter, ReadsAllLinesOfALongManifestAndHistoryInOrder) {
    std::string manifest;
    std::string history;
    std::map<std::string, std::string> server;
    // Every line differs by its number, though names repeat every 97 lines; lines with i % 3 == 0
    // (0, 3, ... 4998) are 1667 lines already in the history.
    for (int i = 0; i < 5000; ++i) {
        const std::string line = "file: " + std::to_string(i) + " f" + std::to_string(i % 97) + ".dat";
        if (i % 3 == 0) history += line + "\n";
        manifest += line + "\n";
        server["f" + std::to_string(i % 97) + ".dat"] = "x";
    }
    server["top.cfg"] = manifest;
    FakeGameSet host;
    host.server = server;
    host.files = {{"top.cfg.his", history}};
    ASSERT_EQ(UpdateGameSetWith(host, MakeRequest()), 0);
    // Two thirds fetched, in manifest order; the history keeps its old lines first.
    ASSERT_EQ(host.fetched.size(), 1u + 5000 - 1667);
    std::string expected = history;
    for (int i = 0; i < 5000; ++i)
        if (i % 3 != 0) expected += "file: " + std::to_string(i) + " f" + std::to_string(i % 97) + ".dat\n";
    EXPECT_EQ(host.files.at("top.cfg.his"), expected);
}

// A line that cannot be held (longer than kLongestTextLine once normalised) fails the pass only
// when it asks for a file or a manifest while active; any other is skipped like a line the pass
// does not know. Lines that are long only through padding or a comment are ordinary lines.
TEST(Interpreter, OverlongLinesFailOnlyWhenTheyAskForAFile) {
    // A payload of exactly the limit, so any line that also carries a directive is over it.
    const std::string big(kLongestTextLine, 'x');
    struct Case {
        const char* what;
        std::string line;  // line 2, between "file: 1 a.dat" and "file: 2 b.dat"
        bool fails;
        std::vector<std::string> fetched;  // after a.dat
    };
    const Case cases[] = {
        {"file line", "file: 3 " + big + ".dat", true, {}},
        {"file line with a long tail after its name", "file: 3 c.dat " + big, true, {}},
        {"include line", "include common: " + big, true, {}},
        {"unpack line", "  unpack: " + big, true, {}},
        {"comment", "# " + big + big, false, {"b.dat"}},
        {"unknown line", "note " + big, false, {"b.dat"}},
        {"delete line", "delete absolete: " + big, false, {"b.dat"}},
        {"ena line", "ena: 1 " + big, false, {"b.dat"}},
        {"condition", "if ext defined lang_pl " + big, false, {"b.dat"}},
        {"file line in an inactive region", "if ext defined nowhere\nfile: 3 " + big + "\nendif", false, {"b.dat"}},
        {"bare file line", "file: " + big, false, {"b.dat"}},
        // Held: the normalised line fits, so it is fetched like any other.
        {"file line with a long comment", "file: 3 c.dat #" + big, false, {"c.dat", "b.dat"}},
        {"file line padded with blanks", std::string(kLongestTextLine, ' ') + "file: 3 c.dat" + std::string(kLongestTextLine, '\t'),
         false, {"c.dat", "b.dat"}},
        {"file line cut by a zero byte", "file: 3 c.dat" + std::string(1, '\0') + big, false, {"c.dat", "b.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeGameSet host;
        const std::string manifest = "file: 1 a.dat\n" + c.line + "\nfile: 2 b.dat\n";
        host.server = {{"top.cfg", manifest}, {"a.dat", "A"}, {"b.dat", "B"}, {"c.dat", "C"}};
        std::vector<std::string> fetched{"top.cfg", "a.dat"};
        fetched.insert(fetched.end(), c.fetched.begin(), c.fetched.end());
        EXPECT_EQ(UpdateGameSetWith(host, MakeRequest()), c.fails ? FileLineFailure(2) : 0);
        EXPECT_THAT(host.fetched, ElementsAreArray(fetched));
        // A failure keeps what came before it and does not take the manifest as complete.
        EXPECT_EQ(host.files.count("top.cfg"), c.fails ? 0u : 1u);
        if (c.fails) {
            EXPECT_EQ(host.files.at("top.cfg.his"), "file: 1 a.dat\n");
        }
    }
}

// The code is -100 - line, clamped at INT_MIN: INT_MAX - 100 gives -INT_MAX = INT_MIN + 1, and one
// more line reaches INT_MIN exactly.
TEST(FailureCodes, FileLineIsMinus100MinusTheLine) {
    EXPECT_EQ(FileLineFailure(1), -101);
    EXPECT_EQ(FileLineFailure(12), -112);
    EXPECT_EQ(FileLineFailure(INT_MAX - 100LL), INT_MIN + 1);
    EXPECT_EQ(FileLineFailure(INT_MAX - 99LL), INT_MIN);
    EXPECT_EQ(FileLineFailure(5000000000LL), INT_MIN);
}

TEST(Interpreter, FetchingNeverWritesAFileThatIsOpen) {
    // A manifest's ".new" copy is read while its includes run; no include may fetch over it.
    FakeGameSet host;
    // sub/x.cfg includes top again, whose fetch would write over top.cfg.new while it is open.
    host.server = {{"top.cfg", "include common: sub/x\ninclude common: SUB\\X\n"}, {"sub/x.cfg", "include common: top\n"}};
    const int result = UpdateGameSetWith(host, MakeRequest());
    EXPECT_LT(result, 0);
    // The pass fails instead, and only the two manifests are ever fetched.
    EXPECT_THAT(host.fetched, ElementsAre("top.cfg", "sub/x.cfg"));
}

TEST(FailureCodes, IncludeComposesAndNeverBecomesSuccess) {
    // The composed code is -1000000 - 1000 * line - code: (-102, 3) gives -1000000 - 3000 + 102 =
    // -1002898.
    EXPECT_EQ(IncludeLineFailure(-1, 1), -1000999);
    EXPECT_EQ(IncludeLineFailure(-102, 3), -1002898);
    EXPECT_EQ(IncludeLineFailure(-1002898, 3), -102);
    EXPECT_EQ(IncludeLineFailure(-4, 1), -1000996);
    // Any result of 0 or above, or below the int range, becomes INT_MIN, as does an inner INT_MIN
    // whose negation would overflow.
    EXPECT_EQ(IncludeLineFailure(-1001000, 1), INT_MIN);   // would be exactly 0: success
    EXPECT_EQ(IncludeLineFailure(-1004999, 1), INT_MIN);   // would be +3999: "go on"
    EXPECT_EQ(IncludeLineFailure(INT_MIN, 1), INT_MIN);    // would overflow
    EXPECT_EQ(IncludeLineFailure(-1, 2146483), -2147482999);
    EXPECT_EQ(IncludeLineFailure(-1, 2146484), INT_MIN);   // below the int range
}

}  // namespace
