// The decisions of a signed pass against an in-memory game set and mirror: which publication is
// taken (signature, serial), which lines must carry a digest, what a mismatch leaves behind, and
// when a pack is read. The bytes are hashed with SHA-256 here as the launcher's bcrypt hashes
// them; the signature is a stand-in (the real ECDSA is proven against bcrypt under Wine).
#include <openssl/sha.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/update/manifest_scenarios.h"
#include "update/interpreter.h"
#include "update/publication.h"

namespace {

// Every local path the interpreter hands the host starts with this prefix. Relative strips it with
// sizeof kDest - 1, which is 2 because sizeof counts the NUL.
constexpr char kDest[] = "G/";
// Fetch and FetchVerified drop the first two characters of the URL, matching this two-character
// base, to get the server's name for the file.
constexpr char kPrimary[] = "P/";
// These are well-formed uncompressed-point texts for ParsePublicKeyHex. Because FakeSign mixes in
// the key's hex text, a file signed under one key never verifies under the other.
const std::string kKey = "04" + std::string(128, 'a');
const std::string kOtherKey = "04" + std::string(128, 'b');

Sha256Digest Sha(const std::string& bytes) {
    Sha256Digest digest;
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

// The result is the comment text "sha256=<hex> size=<n>" for the given bytes, ready to append
// after " # ".
std::string DigestOf(const std::string& bytes) {
    FileDigest digest;
    digest.sha256 = Sha(bytes);
    digest.size = bytes.size();
    return DigestCommentText(digest);
}

// The stand-in signature of text under a key: 64 bytes that only that key and those bytes give.
PublicationSignature FakeSign(const std::string& keyHex, const std::string& text) {
    PublicationSignature signature;
    const Sha256Digest r = Sha("r" + keyHex + text);
    const Sha256Digest s = Sha("s" + keyHex + text);
    std::copy(r.begin(), r.end(), signature.begin());
    std::copy(s.begin(), s.end(), signature.begin() + 32);
    return signature;
}

// This is the form ParseSignatureText accepts: 128 hex digits and one LF.
std::string SignatureFile(const std::string& keyHex, const std::string& text) {
    const PublicationSignature signature = FakeSign(keyHex, text);
    return HexText(signature.data(), signature.size()) + "\n";
}

// Text is split on LF and each line is handed out without its LF, while a CR stays in the line.
// "a\nb" yields "a" then "b", and "a\n" yields only "a", because the cursor then sits at the end.
class Lines : public LineSource {
public:
    explicit Lines(std::string text) : m_text(std::move(text)) {}
    bool ReadLine(std::string& line) override {
        if (m_at >= m_text.size()) return false;
        const std::size_t end = m_text.find('\n', m_at);
        line = m_text.substr(m_at, end == std::string::npos ? std::string::npos : end - m_at);
        m_at = end == std::string::npos ? m_text.size() : end + 1;
        return true;
    }

private:
    std::string m_text;
    std::size_t m_at = 0;
};

// Files by relative name; the server by relative name. Fetch puts bytes in place; FetchVerified
// only when they match, as the fetcher does.
class SignedGameSet : public GameSetHost {
public:
    // The local game set, keyed by name relative to kDest. The table compares this whole map after
    // a pass, so every stray file shows up.
    std::map<std::string, std::string> files;
    // The published files, keyed by name relative to the primary base.
    std::map<std::string, std::string> server;
    // Every request in call order. Verified fetches carry the suffix " (verified)", so the tests
    // can check both order and kind.
    std::vector<std::string> fetched;
    std::vector<std::string> unpacked;
    // When set, WriteSmallFile refuses, so the serial state cannot be stored.
    bool stateWriteFails = false;

    // A plain fetch copies whatever the server has, with no digest check, and returns -3 only when
    // the name is not published.
    int Fetch(const std::string& localPath, const std::string& primaryUrl, const std::string&) override {
        const std::string name = primaryUrl.substr(2);
        fetched.push_back(name);
        const auto published = server.find(name);
        if (published == server.end()) return -3;
        files[Relative(localPath)] = published->second;
        return 0;
    }
    // Bytes are written only when both size and SHA-256 match the expected digest. On a mismatch
    // it returns -3 and the local file keeps its old bytes.
    int FetchVerified(const std::string& localPath, const std::string& primaryUrl, const std::string&,
                      const FileDigest& expected) override {
        const std::string name = primaryUrl.substr(2);
        fetched.push_back(name + " (verified)");
        const auto published = server.find(name);
        if (published == server.end()) return -3;
        if (published->second.size() != expected.size || Sha(published->second) != expected.sha256) return -3;
        files[Relative(localPath)] = published->second;
        return 0;
    }
    bool FileMatches(const std::string& path, const FileDigest& expected) override {
        const auto file = files.find(Relative(path));
        return file != files.end() && file->second.size() == expected.size && Sha(file->second) == expected.sha256;
    }
    // The key is rendered back to hex and signed again over the local copy of the file. The
    // signature is therefore checked against the bytes the fetch actually wrote.
    bool VerifySignature(const std::string& path, const PublicationKey& key,
                         const PublicationSignature& signature) override {
        const auto file = files.find(Relative(path));
        return file != files.end() && signature == FakeSign(HexText(key.data(), key.size()), file->second);
    }
    // A file larger than the limit counts as unreadable, the same as a missing one.
    bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& bytes) override {
        const auto file = files.find(Relative(path));
        if (file == files.end() || file->second.size() > limit) return false;
        bytes = file->second;
        return true;
    }
    bool WriteSmallFile(const std::string& path, const std::string& bytes) override {
        if (stateWriteFails) return false;
        files[Relative(path)] = bytes;
        return true;
    }
    // The archive's bytes are copied under "unpacked-from-<name>", so the expected maps show that
    // an unpack ran and which bytes it saw.
    void Unpack(const std::string&, const std::string& archivePath) override {
        unpacked.push_back(Relative(archivePath));
        files["unpacked-from-" + Relative(archivePath)] = files[Relative(archivePath)];
    }
    void RemoveFile(const std::string& path) override { files.erase(Relative(path)); }
    bool PathExists(const std::string& path) override { return files.count(Relative(path)) > 0; }
    std::unique_ptr<LineSource> OpenText(const std::string& path) override {
        const auto file = files.find(Relative(path));
        if (file == files.end()) return nullptr;
        return std::make_unique<Lines>(file->second);
    }
    // A missing history is a successful empty load. Blank lines are skipped, so a history written
    // as "" loads as no entries.
    bool LoadHistory(const std::string& hisPath, std::vector<std::string>& entries) override {
        const auto file = files.find(Relative(hisPath));
        if (file == files.end()) return true;
        Lines lines(file->second);
        for (std::string line; lines.ReadLine(line);)
            if (!line.empty()) entries.push_back(line);
        return true;
    }
    // This always succeeds and writes one entry per line. An empty list gives the empty text that
    // several rows expect for top.cfg.his.
    HistoryWriteResult WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries) override {
        std::string text;
        for (const std::string& entry : entries) text += entry + "\n";
        files[Relative(hisPath)] = text;
        return kHistoryWritten;
    }
    // The new file replaces the target. at() throws if the interpreter names a new file that was
    // never written.
    void PutFileInPlace(const std::string& newPath, const std::string& target) override {
        files[Relative(target)] = files.at(Relative(newPath));
        files.erase(Relative(newPath));
    }
    std::uint32_t ReadStarterVersion(const std::string&, const std::string&) override { return 0; }
    void Trace(const std::string&) override {}
    void ReportEna(int, int) override {}

    static std::string Relative(const std::string& path) { return path.substr(sizeof kDest - 1); }
};

// An empty key gives an unsigned pass, the one older launchers make.
GameSetRequest SignedRequest(const std::string& key = kKey) {
    GameSetRequest request;
    request.destFolder = kDest;
    request.primaryBaseUrl = kPrimary;
    request.manifestName = "top";
    request.starterName = "rudedav-e";
    request.publicKey = key;
    return request;
}

std::string FileLine(int number, const std::string& name, const std::string& content) {
    return "file: " + std::to_string(number) + " " + name + " # " + DigestOf(content);
}

using Files = std::map<std::string, std::string>;

// result is the pass's return value, and after is the entire file map expected afterwards.
struct Row {
    const char* title;
    Files server;       // top.cfg.sig is added, signed with kKey over top.cfg, unless listed
    Files before;
    int result;
    Files after;        // the whole game set afterwards
    bool stateWriteFails = false;
};

// A publication: top.cfg as given, its signature beside it.
Files Published(const std::string& top, Files more = {}) {
    more["top.cfg"] = top;
    // A signature is added only when the row has not supplied its own, so rows can put in a wrong
    // or broken one.
    if (!more.count("top.cfg.sig")) more["top.cfg.sig"] = SignatureFile(kKey, top);
    return more;
}

std::vector<Row> Rows() {
    const std::string a = "alpha", b = "bravo";
    const std::string good = "# publication 5\n" + FileLine(5, "a.dat", a) + "\n";
    const std::string inner = FileLine(5, "b.dat", b) + "\n";
    // The included manifest's digest travels on the include line of the top manifest.
    const std::string withInclude = "# publication 5\ninclude common: inner # " + DigestOf(inner) + "\n";
    const std::string pack = manifest_scenarios::PackArchive({{"p/x.txt", "x"}});
    const std::string withPack = "# publication 5\n" + FileLine(5, "p.pack", pack) + "\nunpack: p.pack\n";
    const std::string old = "old bytes";
    // Rows refused at the signature, key or serial stage must leave exactly this set.
    const Files untouched{{"a.dat", old}, {"top.cfg", "previous"}, {"top.cfg.his", "file: 1 a.dat\n"}};
    // The stored serial 6 is above the publication's 5, so the publication counts as older and is
    // refused.
    const Files untouchedWithState{{"a.dat", old}, {"top.cfg", "previous"}, {"top.cfg.his", "file: 1 a.dat\n"},
                                   {"top.cfg.serial", "6\n"}};
    Files tamperedSig = Published(good);
    tamperedSig["top.cfg.sig"] = SignatureFile(kOtherKey, good);
    Files changedAfterSigning = Published(good);
    // After signing, only the version number on the file line changes, which is enough to break
    // the signature.
    changedAfterSigning["top.cfg"] = "# publication 5\n" + FileLine(6, "a.dat", a) + "\n";
    Files missingSig = Published(good);
    missingSig.erase("top.cfg.sig");
    Files badSigText = Published(good);
    badSigText["top.cfg.sig"] = "not a signature\n";
    Files tamperedBody = Published(good);
    // The tampered body has the same five bytes as "alpha", so only the hash can catch it.
    tamperedBody["a.dat"] = "alphX";
    Files longerBody = Published(good);
    // The body is one byte longer than signed, so the size check catches it.
    longerBody["a.dat"] = a + "!";

    return {
        {"a signed publication is taken, its serial kept", Published(good, {{"a.dat", a}}), untouched, 0,
         {{"a.dat", a}, {"top.cfg", good}, {"top.cfg.his", "file: 1 a.dat\nfile: 5 a.dat\n"},
          {"top.cfg.serial", "5\n"}}},
        {"the same serial again is taken", Published(good, {{"a.dat", a}}),
         {{"top.cfg.serial", "5\n"}}, 0,
         {{"a.dat", a}, {"top.cfg", good}, {"top.cfg.his", "file: 5 a.dat\n"}, {"top.cfg.serial", "5\n"}}},
        {"missing signature", missingSig, untouched, -1, untouched},
        {"signature text that is none", badSigText, untouched, -1, untouched},
        {"signature from another key", tamperedSig, untouched, -1, untouched},
        {"manifest changed after signing", changedAfterSigning, untouched, -1, untouched},
        {"a replayed older publication", Published(good, {{"a.dat", a}}), untouchedWithState, -1, untouchedWithState},
        {"a state file that cannot be read", Published(good, {{"a.dat", a}}),
         {{"top.cfg.serial", "garbage"}}, -3, {{"top.cfg.serial", "garbage"}, {"top.cfg.new", good}}},
        {"a state that cannot be written", Published(good, {{"a.dat", a}}), untouched, -3,
         {{"a.dat", old}, {"top.cfg", "previous"}, {"top.cfg.his", "file: 1 a.dat\n"}, {"top.cfg.new", good}}, true},
        {"no publication line", Published("file: 5 a.dat # " + DigestOf(a) + "\n", {{"a.dat", a}}), untouched, -1,
         untouched},
        {"a file line without digest", Published("# publication 5\nfile: 5 a.dat\n", {{"a.dat", a}}), untouched, -102,
         {{"a.dat", old}, {"top.cfg", "previous"}, {"top.cfg.his", "file: 1 a.dat\n"},
          {"top.cfg.new", "# publication 5\nfile: 5 a.dat\n"}, {"top.cfg.serial", "5\n"}}},
        {"a tampered body of the right length", tamperedBody, untouched, -102,
         {{"a.dat", old}, {"top.cfg", "previous"}, {"top.cfg.his", "file: 1 a.dat\n"}, {"top.cfg.new", good},
          {"top.cfg.serial", "5\n"}}},
        {"a body longer than signed", longerBody, untouched, -102,
         {{"a.dat", old}, {"top.cfg", "previous"}, {"top.cfg.his", "file: 1 a.dat\n"}, {"top.cfg.new", good},
          {"top.cfg.serial", "5\n"}}},
        {"a good include", Published(withInclude, {{"inner.cfg", inner}, {"b.dat", b}}), {}, 0,
         {{"b.dat", b}, {"inner.cfg", inner}, {"inner.cfg.his", "file: 5 b.dat\n"}, {"top.cfg", withInclude},
          {"top.cfg.his", ""}, {"top.cfg.serial", "5\n"}}},
        {"a tampered include", Published(withInclude, {{"inner.cfg", inner + "file: 6 c.dat\n"}, {"b.dat", b}}), {},
         -(-1) - 1000 * (2 + 1000), {{"top.cfg.new", withInclude}, {"top.cfg.his", ""}, {"top.cfg.serial", "5\n"}}},
        {"an include without digest", Published("# publication 5\ninclude common: inner\n", {{"inner.cfg", inner}}),
         {}, -102,
         {{"top.cfg.new", "# publication 5\ninclude common: inner\n"}, {"top.cfg.his", ""}, {"top.cfg.serial", "5\n"}}},
        {"a good pack is unpacked without a second check", Published(withPack, {{"p.pack", pack}}), {}, 0,
         {{"unpacked-from-p.pack", pack}, {"top.cfg", withPack}, {"top.cfg.his", "file: 5 p.pack\n"},
          {"top.cfg.serial", "5\n"}}},
        {"a tampered pack from the server", Published(withPack, {{"p.pack", pack + "x"}}), {}, -102,
         {{"top.cfg.new", withPack}, {"top.cfg.his", ""}, {"top.cfg.serial", "5\n"}}},
        {"a tampered pack left on the disk is removed unread",
         Published(withPack, {{"p.pack", pack}}), {{"top.cfg.his", "file: 5 p.pack\n"}, {"p.pack", pack + "x"}}, -103,
         {{"top.cfg.new", withPack}, {"top.cfg.his", "file: 5 p.pack\n"}, {"top.cfg.serial", "5\n"}}},
        {"a good pack left on the disk is checked and unpacked",
         Published(withPack, {{"p.pack", pack}}), {{"top.cfg.his", "file: 5 p.pack\n"}, {"p.pack", pack}}, 0,
         {{"unpacked-from-p.pack", pack}, {"top.cfg", withPack}, {"top.cfg.his", "file: 5 p.pack\n"},
          {"top.cfg.serial", "5\n"}}},
    };
}

// Each row runs on a fresh host. Besides the whole map, no name containing ".sig" may remain,
// since the signature file must not be left in the game set.
TEST(SignedPass, Table) {
    for (const Row& row : Rows()) {
        SignedGameSet host;
        host.server = row.server;
        host.files = row.before;
        host.stateWriteFails = row.stateWriteFails;
        EXPECT_EQ(UpdateGameSetWith(host, SignedRequest()), row.result) << row.title;
        EXPECT_EQ(host.files, row.after) << row.title;
        for (const auto& [name, bytes] : host.files)
            EXPECT_EQ(name.find(".sig"), std::string::npos) << row.title << ": " << name << " left behind";
    }
}

// The manifest comes first, then its signature. Each file and include is then fetched verified in
// manifest order, including the file inside the include.
TEST(SignedPass, FilesAndIncludesAreFetchedVerifiedTheSignatureAfterTheManifest) {
    SignedGameSet host;
    const std::string inner = FileLine(5, "b.dat", "bravo") + "\n";
    const std::string top = "# publication 5\n" + FileLine(5, "a.dat", "alpha") + "\ninclude common: inner # " +
                            DigestOf(inner) + "\n";
    host.server = Published(top, {{"a.dat", "alpha"}, {"b.dat", "bravo"}, {"inner.cfg", inner}});
    ASSERT_EQ(UpdateGameSetWith(host, SignedRequest()), 0);
    EXPECT_EQ(host.fetched, (std::vector<std::string>{"top.cfg", "top.cfg.sig", "a.dat (verified)",
                                                      "inner.cfg (verified)", "b.dat (verified)"}));
}

// Old launchers (no key) against a signed publication: the comments are comments, the pass is
// the one they always made, and the signature file is never asked for.
TEST(SignedPass, AnUnsignedPassTakesASignedPublicationAsBefore) {
    // With no key, the signed comments are ignored. Files are fetched with the plain Fetch, no
    // signature is asked for, and no serial state is written.
    SignedGameSet host;
    const std::string top = "# publication 5\n" + FileLine(5, "a.dat", "alpha") + "\n";
    host.server = Published(top, {{"a.dat", "alpha"}});
    ASSERT_EQ(UpdateGameSetWith(host, SignedRequest("")), 0);
    EXPECT_EQ(host.fetched, (std::vector<std::string>{"top.cfg", "a.dat"}));
    EXPECT_EQ(host.files, (Files{{"a.dat", "alpha"}, {"top.cfg", top}, {"top.cfg.his", "file: 5 a.dat\n"}}));
}

// The keys here are too short, have a compressed prefix, or are not hex at all. Each is refused
// with -1 before any fetch.
TEST(SignedPass, AKeyThatIsNoPointTakesNothing) {
    for (const std::string& key : {std::string("04"), "02" + std::string(128, 'a'), std::string(130, 'g')}) {
        SignedGameSet host;
        host.server = Published("# publication 5\n");
        EXPECT_EQ(UpdateGameSetWith(host, SignedRequest(key)), -1) << key;
        EXPECT_TRUE(host.fetched.empty()) << key;
    }
}

// With a key, the launcher is accepted only under the digest on the signed manifest's launcher
// line. A mismatch gives -3; a missing line or a signature from another key gives -1.
TEST(SignedPass, LauncherDownload) {
    const std::string launcher = "MZ launcher";
    FileDigest digest;
    digest.sha256 = Sha(launcher);
    digest.size = launcher.size();
    const std::string top = "# publication 5\n" + LauncherLineText("rudedav-e/rudedav-e.exe", digest) + "\n";
    struct Case {
        const char* title;
        Files server;
        std::string key;
        int result;
    };
    const Case cases[] = {
        {"unsigned build: a plain download", {{"rudedav-e/rudedav-e.exe", "anything"}}, "", 0},
        {"signed: matches the launcher line", Published(top, {{"rudedav-e/rudedav-e.exe", launcher}}), kKey, 0},
        {"signed: tampered launcher", Published(top, {{"rudedav-e/rudedav-e.exe", launcher + "x"}}), kKey, -3},
        {"signed: no launcher line", Published("# publication 5\n", {{"rudedav-e/rudedav-e.exe", launcher}}),
         kKey, -1},
        {"signed: signature of another key", Published(top, {{"rudedav-e/rudedav-e.exe", launcher},
                                                             {"top.cfg.sig", SignatureFile(kOtherKey, top)}}),
         kKey, -1},
    };
    for (const Case& c : cases) {
        SignedGameSet host;
        host.server = c.server;
        GameSetRequest request = SignedRequest(c.key);
        EXPECT_EQ(FetchLauncherWith(host, request, "rudedav-e/rudedav-e.exe", "G/rudedav-e/rudedav-e.exe"), c.result)
            << c.title;
        Files expected;
        // On success only the launcher stays, and on failure nothing stays, so neither the
        // manifest nor its signature remains.
        if (c.result == 0) expected["rudedav-e/rudedav-e.exe"] = c.server.at("rudedav-e/rudedav-e.exe");
        EXPECT_EQ(host.files, expected) << c.title << ": only the launcher may stay";
    }
}

}  // namespace
