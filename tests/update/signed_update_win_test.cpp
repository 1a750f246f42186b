// Signed updates end to end under Wine: the real program (its update-run variant) laid out as an
// installation, told the publication key, against the test server serving a publication that the
// native publisher signed (make_signed_fixture.sh). Each fault row must leave the game set as it
// was: the target keeps its old bytes, the failed line is not in the history, nothing is launched
// after a refused manifest, and no file of the transfer or the check is left behind. Then the
// launcher download of the install job, and bcrypt's verdicts on their own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/driver/driver.h"
#include "tests/update/support/fetch_fixtures.h"
#include "tests/update/support/test_server.h"
#include "tools/sample_client/sample_client.h"
#include "update/cng_win.h"
#include "update/fetcher.h"
#include "update/game_set.h"
#include "update/publication.h"

#include "deployment.h"

namespace {

using update_test::Gzip;
using update_test::ReadBytes;
using update_test::ScratchFolder;
using update_test::TestServer;
using update_test::WriteBytes;

std::string Fixture(const std::string& relative) {
    std::string path = driver::UnixToWinePath(SIGNED_FIXTURE) + "\\" + relative;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string KeyHex(const char* file) {
    std::string key = ReadBytes(Fixture(file));
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    return key;
}

// Every file below folder (relative names with "/"), dot-names left out as the mirrors do.
void ListFiles(const std::string& folder, const std::string& relative, std::vector<std::string>& files) {
    WIN32_FIND_DATAA found;
    HANDLE find = ::FindFirstFileA((folder + "\\" + relative + "*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        if (name[0] == '.') continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder, relative + name + "\\", files);
        else
            files.push_back(relative + name);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
}

bool Contains(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
}

// Names below folder that a transfer or a check leaves when it is not cleaned up.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> files, left;
    ListFiles(folder, "", files);
    for (const std::string& name : files) {
        for (const char* suffix : {".part", ".d", ".sig", ".tmp", ".v"}) {
            const std::string s = suffix;
            if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) left.push_back(name);
        }
    }
    return left;
}

// The fault rows reach the helpers and members from outside: all public.
class SignedUpdateTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(m_server.Started()) << m_server.StartError();
        m_root = m_scratch / "install";
        m_results = m_scratch / "results.txt";
        ASSERT_TRUE(::CreateDirectoryA(m_root.c_str(), nullptr));
        ASSERT_TRUE(update_test::WriteBytes(m_root + "\\rudedav-e\\rudedav-e.x", "C:\\installer.exe\r\n"));
        ASSERT_TRUE(::CopyFileA(driver::UnixToWinePath(UPDATE_RUN_EXE).c_str(),
                                (m_root + "\\rudedav-e\\rudedav-e.exe").c_str(), FALSE));
        ASSERT_TRUE(WriteBytes(m_root + "\\rudedav-e\\rudedav-e.ver", "66\r\n"));
        // What the player had before: old bytes under every name the publication brings.
        ASSERT_TRUE(WriteBytes(m_root + "\\data\\a.txt", "old a"));
        ASSERT_TRUE(WriteBytes(m_root + "\\wejscie\\wejscie.exe", "old client"));
        std::vector<std::string> files;
        ListFiles(Fixture("mirror"), "", files);
        ASSERT_FALSE(files.empty());
        for (const std::string& name : files) Serve(name, ReadBytes(Fixture("mirror\\" + name)));
    }

    void Serve(std::string name, const std::string& bytes) {
        std::replace(name.begin(), name.end(), '\\', '/');
        for (const char* server : {"primary", "secondary"}) ASSERT_TRUE(m_server.Publish(server, name, bytes)) << name;
    }
    std::string Served(const std::string& name) { return ReadBytes(Fixture("mirror\\" + name)); }
    void Refuse(const std::string& name) {
        ASSERT_TRUE(m_server.SetRule("{\"path\": \"/g/" + name + "\", \"mode\": \"404\"}")) << name;
    }

    // Runs the program with the key (none when empty); its report lines.
    std::vector<std::string> Run(const std::string& key) {
        driver::StartOptions options;
        options.commandLine = "\"" + m_root + "\\rudedav-e\\rudedav-e.exe\"";
        options.workingFolder = m_root + "\\rudedav-e";
        options.environment = {{"STARTER_TEST_RESULTS", m_results},
                               {"STARTER_TEST_PIXEL_FLAGS", "0x24"},
                               {"STARTER_TEST_PRIMARY_URL", m_server.BaseUrl("primary")},
                               {"STARTER_TEST_SECONDARY_URL", m_server.BaseUrl("secondary")},
                               {kSampleClientRecordDirVariable, m_scratch.Path()},
                               {kSampleClientExitAfterVariable, "500"}};
        if (!key.empty()) options.environment.push_back({"STARTER_TEST_UPDATE_PUBLIC_KEY", key});
        driver::Process program = driver::Process::Start(options);
        EXPECT_TRUE(program.ok()) << program.error();
        // The window closes itself after the launch; after a failure it stays, showing the text.
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 60000; ::Sleep(100)) {
            const std::vector<std::string> lines = test_files::ReadLines(m_results);
            if (Contains(lines, "launch ") || Contains(lines, "error ")) break;
        }
        if (!program.WaitExit(5000)) program.Kill();
        return test_files::ReadLines(m_results);
    }

    std::vector<std::string> History() { return test_files::ReadLines(m_root + "\\wejscie-g.cfg.his"); }

    TestServer m_server{STARTER_PRIMARY_HOST, STARTER_SECONDARY_HOST};
    ScratchFolder m_scratch;
    std::string m_root;
    std::string m_results;
};

TEST_F(SignedUpdateTest, ASignedPublicationInstallsAndLaunches) {
    const std::vector<std::string> results = Run(KeyHex("key.pub"));
    EXPECT_TRUE(Contains(results, "launch ")) << ReadBytes(m_results);
    EXPECT_FALSE(Contains(results, "error ")) << ReadBytes(m_results);
    EXPECT_EQ(ReadBytes(m_root + "\\data\\a.txt"), Served("data\\a.txt"));
    EXPECT_EQ(ReadBytes(m_root + "\\sub\\b.txt"), Served("sub\\b.txt"));
    EXPECT_EQ(ReadBytes(m_root + "\\grafika\\tlo.txt"), "obraz\n");
    EXPECT_EQ(ReadBytes(m_root + "\\wejscie\\wejscie.exe"), ReadBytes(driver::UnixToWinePath(SAMPLE_CLIENT_EXE)));
    EXPECT_EQ(ReadBytes(m_root + "\\wejscie-g.cfg"), Served("wejscie-g.cfg"));
    EXPECT_EQ(ReadBytes(m_root + "\\wejscie-g.cfg.serial"), "1\n");
    EXPECT_EQ(History().size(), 3u) << ReadBytes(m_root + "\\wejscie-g.cfg.his");  // b.txt: sub.cfg.his
    EXPECT_TRUE(Leftovers(m_root).empty()) << Leftovers(m_root).front();
    // The signature was asked for once, beside the top manifest.
    int signatures = 0;
    for (const auto& request : m_server.Requests()) signatures += request.path == "/g/wejscie-g.cfg.sig";
    EXPECT_EQ(signatures, 1);
}

// An old launcher (built without a key) against a signed publication: the digest comments are
// comments, no signature is asked for, the game set is the same.
TEST_F(SignedUpdateTest, AnUnsignedLauncherUpdatesFromASignedPublicationAsBefore) {
    const std::vector<std::string> results = Run("");
    EXPECT_TRUE(Contains(results, "launch ")) << ReadBytes(m_results);
    EXPECT_EQ(ReadBytes(m_root + "\\data\\a.txt"), Served("data\\a.txt"));
    EXPECT_EQ(ReadBytes(m_root + "\\grafika\\tlo.txt"), "obraz\n");
    EXPECT_EQ(History().size(), 3u);
    EXPECT_FALSE(update_test::IsFile(m_root + "\\wejscie-g.cfg.serial"));
    for (const auto& request : m_server.Requests()) EXPECT_NE(request.path, "/g/wejscie-g.cfg.sig");
}

struct FaultRow {
    const char* title;
    std::function<void(SignedUpdateTest&)> fault;
    int code;                     // in "error 1 <code>"
    const char* untouched;        // a file of the game set that must keep its old bytes
    const char* oldBytes;
    const char* notRecorded;      // a line the history must not hold ("" when no history)
};

class SignedFaultTest : public SignedUpdateTest {
public:
    void RunRow(const FaultRow& row) {
        row.fault(*this);
        const std::string stateBefore = ReadBytes(m_root + "\\wejscie-g.cfg.serial");
        const std::vector<std::string> results = Run(KeyHex("key.pub"));
        EXPECT_TRUE(std::find(results.begin(), results.end(), "error 1 " + std::to_string(row.code)) != results.end())
            << row.title << "\n" << ReadBytes(m_results);
        EXPECT_FALSE(Contains(results, "launch ")) << row.title;
        EXPECT_EQ(ReadBytes(m_root + "\\" + row.untouched), row.oldBytes) << row.title;
        if (row.code == -1) {
            // As if the manifest could not be fetched: nothing of the publication was taken.
            EXPECT_FALSE(update_test::IsFile(m_root + "\\wejscie-g.cfg")) << row.title;
            EXPECT_FALSE(update_test::IsFile(m_root + "\\wejscie-g.cfg.new")) << row.title;
            EXPECT_FALSE(update_test::IsFile(m_root + "\\wejscie-g.cfg.his")) << row.title;
            EXPECT_EQ(ReadBytes(m_root + "\\wejscie-g.cfg.serial"), stateBefore) << row.title;
        } else {
            for (const std::string& line : History())
                EXPECT_NE(line, row.notRecorded) << row.title;
        }
        const std::vector<std::string> left = Leftovers(m_root);
        EXPECT_TRUE(left.empty()) << row.title << ": " << (left.empty() ? "" : left.front());
    }
};

// Line numbers of the fixture's top manifest: 4 data/a.txt, 5 grafika.pack, 7 the client,
// 8 include common: sub; the no-digest variant adds line 9.
const FaultRow kRows[] = {
    {"tampered body with the right length",
     [](SignedUpdateTest& t) {
         std::string bytes = t.Served("data\\a.txt");
         bytes[0] ^= 1;
         t.Serve("data/a.txt", bytes);
     },
     -104, "data\\a.txt", "old a", "file: 1 data/a.txt"},
    {"a .comp that inflates to other bytes",
     [](SignedUpdateTest& t) {
         std::string client = ReadBytes(driver::UnixToWinePath(SAMPLE_CLIENT_EXE));
         client[client.size() / 2] ^= 1;
         t.Serve("wejscie/wejscie.exe.comp", Gzip(client));
         t.Refuse("wejscie/wejscie.exe");
     },
     -107, "wejscie\\wejscie.exe", "old client", "file: 1 wejscie/wejscie.exe"},
    {"a .comp that inflates past the signed size",
     [](SignedUpdateTest& t) {
         t.Serve("wejscie/wejscie.exe.comp",
                 Gzip(ReadBytes(driver::UnixToWinePath(SAMPLE_CLIENT_EXE)) + std::string(64 << 20, '\0')));
         t.Refuse("wejscie/wejscie.exe");
     },
     -107, "wejscie\\wejscie.exe", "old client", "file: 1 wejscie/wejscie.exe"},
    {"missing .sig", [](SignedUpdateTest& t) { t.Refuse("wejscie-g.cfg.sig"); }, -1, "data\\a.txt", "old a", ""},
    {".sig from another key",
     [](SignedUpdateTest& t) { t.Serve("wejscie-g.cfg.sig", ReadBytes(Fixture("other\\wejscie-g.cfg.sig"))); }, -1,
     "data\\a.txt", "old a", ""},
    {"manifest changed after signing",
     [](SignedUpdateTest& t) { t.Serve("wejscie-g.cfg", t.Served("wejscie-g.cfg") + "file: 2 data/a.txt\n"); }, -1,
     "data\\a.txt", "old a", ""},
    {"a replayed older publication",
     [](SignedUpdateTest& t) { ASSERT_TRUE(WriteBytes(t.m_root + "\\wejscie-g.cfg.serial", "2\n")); }, -1,
     "data\\a.txt", "old a", ""},
    {"a file: line without digest",
     [](SignedUpdateTest& t) {
         t.Serve("wejscie-g.cfg", ReadBytes(Fixture("nodigest\\wejscie-g.cfg")));
         t.Serve("wejscie-g.cfg.sig", ReadBytes(Fixture("nodigest\\wejscie-g.cfg.sig")));
     },
     // The file keeps what line 4 gave it.
     -109, "data\\a.txt", "alpha\n", "file: 9 data/a.txt"},
    {"a tampered included manifest",
     [](SignedUpdateTest& t) {
         t.Serve("sub.cfg", t.Served("sub.cfg") + "# one more byte\n");
         ASSERT_TRUE(WriteBytes(t.m_root + "\\sub\\b.txt", "old b"));
     },
     -(-1) - 1000 * (8 + 1000), "sub\\b.txt", "old b", "file: 1 sub/b.txt"},
    {"a tampered pack",
     [](SignedUpdateTest& t) {
         std::string pack = t.Served("grafika.pack");
         pack.back() ^= 1;
         t.Serve("grafika.pack", pack);
         t.Serve("grafika.pack.comp", pack);
     },
     -105, "wejscie\\wejscie.exe", "old client", "file: 1 grafika.pack"},
};

TEST_F(SignedFaultTest, TamperedBodyWithTheRightLength) { RunRow(kRows[0]); }
TEST_F(SignedFaultTest, CompThatInflatesToOtherBytes) { RunRow(kRows[1]); }
TEST_F(SignedFaultTest, CompThatInflatesPastTheSignedSize) { RunRow(kRows[2]); }
TEST_F(SignedFaultTest, MissingSignature) { RunRow(kRows[3]); }
TEST_F(SignedFaultTest, SignatureFromAnotherKey) { RunRow(kRows[4]); }
TEST_F(SignedFaultTest, ManifestChangedAfterSigning) { RunRow(kRows[5]); }
TEST_F(SignedFaultTest, ReplayedOlderPublication) { RunRow(kRows[6]); }
TEST_F(SignedFaultTest, FileLineWithoutDigest) { RunRow(kRows[7]); }
TEST_F(SignedFaultTest, TamperedIncludedManifest) { RunRow(kRows[8]); }
TEST_F(SignedFaultTest, TamperedPack) {
    RunRow(kRows[9]);
    EXPECT_FALSE(update_test::IsFile(m_root + "\\grafika\\tlo.txt"));
    EXPECT_FALSE(update_test::IsFile(m_root + "\\grafika.pack"));
}

// The install job's download of the launcher, in this process with the real fetcher and bcrypt.
class LauncherDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Started()) << m_server.StartError();
        GetUpdateServers() = {m_server.BaseUrl("primary"), m_server.BaseUrl("secondary"), update_test::kPrimaryHost,
                              update_test::kSecondaryHost};
        g_bUseSecondary = 0;
        std::vector<std::string> files;
        ListFiles(Fixture("mirror"), "", files);
        for (std::string name : files) {
            const std::string bytes = ReadBytes(Fixture("mirror\\" + name));
            std::replace(name.begin(), name.end(), '\\', '/');
            for (const char* server : {"primary", "secondary"}) ASSERT_TRUE(m_server.Publish(server, name, bytes));
        }
        m_launcher = m_scratch / "Bazaro\\rudedav-e\\rudedav-e.exe";
    }
    void TearDown() override { UpdatePublicKey().clear(); }

    int Download(const std::string& key) {
        UpdatePublicKey() = key;
        return FetchLauncher(m_launcher, "rudedav-e/rudedav-e.exe", "wejscie-g");
    }

    TestServer m_server{update_test::kPrimaryHost, update_test::kSecondaryHost};
    ScratchFolder m_scratch;
    std::string m_launcher;
};

TEST_F(LauncherDownloadTest, ASignedBuildTakesOnlyTheLauncherTheSignedManifestNames) {
    ASSERT_EQ(Download(KeyHex("key.pub")), 0);
    EXPECT_EQ(ReadBytes(m_launcher), ReadBytes(Fixture("launcher.exe")));
    EXPECT_EQ(update_test::ListFolder(m_scratch / "Bazaro\\rudedav-e"), std::vector<std::string>{"rudedav-e.exe"});

    ASSERT_TRUE(::DeleteFileA(m_launcher.c_str()));
    EXPECT_NE(Download(KeyHex("other.pub")), 0);  // the manifest is signed by another key
    EXPECT_FALSE(update_test::IsFile(m_launcher));

    for (const char* server : {"primary", "secondary"}) {
        ASSERT_TRUE(m_server.Publish(server, "rudedav-e/rudedav-e.exe", "MZ planted"));
        ASSERT_TRUE(m_server.Publish(server, "rudedav-e/rudedav-e.exe.comp", "MZ planted"));
    }
    EXPECT_NE(Download(KeyHex("key.pub")), 0);
    EXPECT_FALSE(update_test::IsFile(m_launcher));
    EXPECT_EQ(update_test::ListFolder(m_scratch / "Bazaro\\rudedav-e"), std::vector<std::string>{});

    // Unsigned build: the download as it always was, whatever it is.
    EXPECT_EQ(Download(""), 0);
    EXPECT_EQ(ReadBytes(m_launcher), "MZ planted");
}

TEST_F(LauncherDownloadTest, ASignedManifestWithoutLauncherLineFailsTheDownload) {
    // Signed with the right key, but published without --launcher.
    for (const char* name : {"wejscie-g.cfg", "wejscie-g.cfg.sig"}) {
        for (const char* server : {"primary", "secondary"})
            ASSERT_TRUE(m_server.Publish(server, name, ReadBytes(Fixture(std::string("nolauncher\\") + name))));
    }
    EXPECT_NE(Download(KeyHex("key.pub")), 0);
    EXPECT_FALSE(update_test::IsFile(m_launcher));
}

// bcrypt's own verdicts (Wine 8 implements ECDSA P-256 and SHA-256 in bcrypt).
TEST(Bcrypt, VerifiesThePublishersSignatureAndNothingElse) {
    PublicationKey key;
    ASSERT_TRUE(ParsePublicKeyHex(KeyHex("key.pub"), key));
    PublicationSignature signature;
    ASSERT_TRUE(ParseSignatureText(ReadBytes(Fixture("mirror\\wejscie-g.cfg.sig")), signature));
    const std::string manifest = Fixture("mirror\\wejscie-g.cfg");
    EXPECT_TRUE(VerifyFileSignature(manifest, key, signature));
    PublicationSignature flipped = signature;
    flipped[10] ^= 0x01;
    EXPECT_FALSE(VerifyFileSignature(manifest, key, flipped));
    PublicationKey other;
    ASSERT_TRUE(ParsePublicKeyHex(KeyHex("other.pub"), other));
    EXPECT_FALSE(VerifyFileSignature(manifest, other, signature));
    EXPECT_FALSE(VerifyFileSignature(Fixture("mirror\\sub.cfg"), key, signature));

    FileDigest digest;
    ASSERT_EQ(ParseDigestComment("x # sha256=b6a98d9ce9a2d9149288fa3df42d377c3e42737afdcdaf714e33c0a100b51060 size=6",
                                 digest),
              DigestComment::Valid);
    EXPECT_TRUE(FileMatchesDigest(Fixture("mirror\\data\\a.txt"), digest));  // "alpha\n"
    digest.size = 5;
    EXPECT_FALSE(FileMatchesDigest(Fixture("mirror\\data\\a.txt"), digest));
}

}  // namespace
