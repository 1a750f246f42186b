// Whole publications into a temporary output folder: what the mirrors serve, and how it moves
// from one publication to the next.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>

#include "publish/pack_writer.h"
#include "tests/publish/publish_fixture.h"

namespace {

using Publication = PublishFixture;

// A seeded mt19937 gives the same bytes on every run, and random bytes hardly compress, which the
// variant cases rely on.
std::string Noise(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Minus one hour in nanoseconds: 3600 s × 10^9 = 3'600'000'000'000.
void AgeStamps(PublishOptions& options) { options.stampTrustMarginNs = -3'600'000'000'000; }

TEST_F(Publication, ManifestListsEveryFileWithPacksIncludesAndTheLauncherLine) {
  Put("wejscie/wejscie.exe", "client");
  Put("readme.txt", "r");
  Put("maps/m1.map", "1");
  Put("sounds/s.ogg", "s");
  Put("sounds/music/a.ogg", "a");
  options.packs = {"maps"};
  options.includes = {"sounds", "sounds/music"};
  options.hasStarterVersion = true;
  options.starterVersion = 67;
  Publish();
  // The first publication numbers every file 1. Lines come in byte order of name, with the include
  // line last, and each pack is a file line followed by its unpack line. The launcher file takes
  // starterVersion, 67, as its number. Only the first include level appears in the top manifest;
  // "sounds/music" is included from sounds.cfg.
  EXPECT_EQ(Served("wejscie-g.cfg"),
            "# wejscie-g.cfg: written by publish; edits here are lost at the next publication\n"
            "file: 1 maps.pack\n"
            "unpack: maps.pack\n"
            "file: 1 readme.txt\n"
            "file: 67 rudedav-e/rudedav-e.nv\n"
            "file: 1 wejscie/wejscie.exe\n"
            "include common: sounds\n");
  EXPECT_EQ(Lines("sounds.cfg"), (std::vector<std::string>{"file: 1 sounds/s.ogg", "include common: sounds/music"}));
  EXPECT_EQ(Lines("sounds/music.cfg"), (std::vector<std::string>{"file: 1 sounds/music/a.ogg"}));
  // Without a launcher file in the game folder the publisher writes one holding the version.
  EXPECT_EQ(Served("rudedav-e/rudedav-e.nv"), "67\n");
  EXPECT_EQ(Served("readme.txt"), "r");
}

TEST_F(Publication, NamesTravelInCodePage1250) {
  // The name goes in as UTF-8 and must show up in the numbers and on the mirrors as its code page
  // 1250 bytes.
  Put(u8"dźwięki/żółw.ogg", "z");
  Publish();
  const std::string name = "d\x9F" "wi\xEA" "ki/\xBF\xF3\xB3w.ogg";
  EXPECT_EQ(Numbers().count(name), 1u);
  EXPECT_EQ(Served(name), "z");
}

TEST_F(Publication, PublishingTheSameFolderAgainChangesNoByte) {
  Put("wejscie/wejscie.exe", std::string(3000, 'e'));
  Put("data/noise.bin", Noise(5000, 1));
  Put("maps/a", "a");
  Put("gone.txt", "soon gone");
  options.packs = {"maps"};
  options.includes = {"data"};
  Publish();
  // Removing gone.txt gives the manifest a delete line, so the snapshot covers more than plain
  // file lines.
  Remove("gone.txt");
  Publish();
  const auto bytes = Snapshot();
  const auto times = Mtimes();
  const PublishSummary again = Publish();
  EXPECT_EQ(Snapshot(), bytes);
  // Modification times catch a file rewritten with identical bytes, which the byte snapshot alone
  // would miss.
  EXPECT_EQ(Mtimes(), times) << "a file was rewritten";
  EXPECT_EQ(again.written, 0u);
  EXPECT_EQ(again.manifestsWritten, 0u);

  // A second publisher of the same folder serves the same bytes.
  const std::string first = output;
  output = root + "/out2";
  // The second output folder goes through the same steps, so its manifests carry the same numbers
  // and the same delete line.
  Put("gone.txt", "soon gone");
  Publish();
  Remove("gone.txt");
  Publish();
  auto other = Snapshot();
  auto mine = bytes;
  for (auto* files : {&mine, &other})
    for (auto it = files->begin(); it != files->end();) it = it->first[0] == '.' ? files->erase(it) : std::next(it);
  EXPECT_EQ(other, mine);
  EXPECT_FALSE(mine.empty());
}

TEST_F(Publication, NumbersChangeExactlyWhenContentChanges) {
  AgeStamps(options);
  Put("a.txt", "a1");
  Put("b.txt", "b1");
  Put("c.txt", "c1");
  Put("maps/m", "m1");
  options.packs = {"maps"};
  Publish();
  EXPECT_EQ(Numbers(), (std::map<std::string, unsigned>{{"a.txt", 1}, {"b.txt", 1}, {"c.txt", 1}, {"maps.pack", 1}}));

  Put("a.txt", "a2");          // changed
  Put("b.txt", "b1");          // rewritten with the same bytes: a new stamp, the same content
  Put("d.txt", "d1");          // new
  PublishSummary summary = Publish();
  // The second publication uses serial 2: the changed a.txt and the new d.txt take 2, while
  // b.txt's bytes match what was recorded despite its new stamp, so it keeps 1.
  EXPECT_EQ(Numbers(), (std::map<std::string, unsigned>{
                           {"a.txt", 2}, {"b.txt", 1}, {"c.txt", 1}, {"d.txt", 2}, {"maps.pack", 1}}));
  EXPECT_EQ(summary.renumbered, 2u);
  EXPECT_EQ(summary.written, 2u) << "b.txt has the same bytes and stays as served";

  Put("maps/m", "m2");  // a pack changes with any of its files
  Publish();
  // Third publication, serial 3: the pack is renumbered though its own name did not change.
  EXPECT_EQ(Numbers().at("maps.pack"), 3u);
  EXPECT_EQ(Numbers().at("a.txt"), 2u);

  // A name that comes back with the bytes it had: players deleted it, so it must be fetched.
  Remove("c.txt");
  Publish();
  Put("c.txt", "c1");
  Publish();
  // The removal publication gives out no number, so the serial stays at 3, and the returning c.txt
  // takes 4 although its bytes are what they were.
  EXPECT_EQ(Numbers().at("c.txt"), 4u) << "the serial after 3";

  // --rehash reads everything again and finds nothing changed.
  options.rehash = true;
  summary = Publish();
  // Reading every file again finds the same content everywhere, so no number moves.
  EXPECT_EQ(summary.renumbered, 0u);
  EXPECT_EQ(Numbers().at("c.txt"), 4u);
}

TEST_F(Publication, RemovedFilesGetDeleteLinesUntilTheyComeBack) {
  Put("keep.txt", "k");
  Put("old/x.txt", "x");
  Put("maps/one", "1");
  Put("maps/two", "2");
  Put("Readme.TXT", "r");
  options.packs = {"maps"};
  Publish();
  Remove("old/x.txt");
  Remove("maps/two");
  Remove("Readme.TXT");
  Put("readme.txt", "r");  // renamed in case only: on Windows the same file
  Publish();
  const std::vector<std::string> expected{"delete absolete: maps/two", "delete absolete: old/x.txt",
                                          "file: 1 keep.txt", "file: 2 maps.pack", "unpack: maps.pack",
                                          "file: 2 readme.txt"};
  // Delete lines come first, in name order. maps/two gets one although it only ever lived inside a
  // pack. Readme.TXT gets none, since readme.txt is the same file for players. The recased
  // readme.txt and the changed pack take the new serial 2.
  EXPECT_EQ(Lines(), expected);
  EXPECT_FALSE(IsServed("old/x.txt"));
  EXPECT_FALSE(IsServed("old")) << "an emptied folder stays on the mirrors";
  EXPECT_FALSE(IsServed("Readme.TXT"));

  Put("unrelated.txt", "u");
  Publish();
  EXPECT_EQ(Lines()[0], "delete absolete: maps/two") << "delete lines stay for players who skip a publication";
  EXPECT_EQ(Lines()[1], "delete absolete: old/x.txt");

  Put("old/x.txt", "x");
  Publish();
  // Once a name is published again, its delete line is gone.
  for (const std::string& line : Lines()) EXPECT_NE(line, "delete absolete: old/x.txt");
}

struct VariantCase {
  const char* name;
  std::string content;
  // Gzip: a smaller gzip variant is served; SameBytes: a variant identical to the file; None: no
  // variant at all.
  enum { None, Gzip, SameBytes } variant;
};

TEST_F(Publication, CompressedVariantsOnlyForLowerCaseExeAndPack) {
  const std::string text(4000, 'x');
  const std::string noise = Noise(4000, 2);
  const VariantCase cases[] = {
      {"game.exe", text, VariantCase::Gzip},
      {"noise.exe", noise, VariantCase::SameBytes},  // gzip would be larger
      {"data.pack", text, VariantCase::Gzip},        // a game file that happens to be a pack
      {"loud.EXE", text, VariantCase::None},         // the client compares case-sensitively
      {"other.Pack", text, VariantCase::None},
      {"data.dat", text, VariantCase::None},
      {"a.exe.txt", text, VariantCase::None},
  };
  for (const VariantCase& c : cases) Put(c.name, c.content);
  Publish();
  for (const VariantCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string variant = std::string(c.name) + ".comp";
    EXPECT_EQ(Served(c.name), c.content);
    ASSERT_EQ(IsServed(variant), c.variant != VariantCase::None);
    if (c.variant == VariantCase::Gzip) {
      // A real gzip variant must be smaller than the file and inflate back to it.
      EXPECT_LT(Served(variant).size(), c.content.size());
      EXPECT_EQ(Gunzip(Served(variant)), c.content);
    } else if (c.variant == VariantCase::SameBytes) {
      EXPECT_EQ(Served(variant), c.content);
    }
  }
}

TEST_F(Publication, VariantOfAPackFromAFolder) {
  Put("levels/one.lvl", std::string(2000, 'L'));
  options.packs = {"levels"};
  Publish();
  // A pack built from a folder also gets a variant, which inflates to the served pack.
  EXPECT_EQ(Gunzip(Served("levels.pack.comp")), Served("levels.pack"));
}

// The client gunzips every download starting with 1F 8B, so such a file travels in one more
// layer; what the client unwraps must be the file itself.
TEST_F(Publication, GzipLookingFilesAreWrappedOnce) {
  const std::string looksGzip = std::string("\x1F\x8B", 2) + "not really gzip";
  Put("save.gz", looksGzip);
  Put("tool.exe", looksGzip);
  Put("one.bin", "\x1F");
  Publish();
  EXPECT_EQ(Gunzip(Served("save.gz")), looksGzip);
  EXPECT_EQ(Gunzip(Served("tool.exe")), looksGzip);
  // tool.exe is already served as a gzip member, so its variant is those same bytes rather than a
  // second wrapping.
  EXPECT_EQ(Served("tool.exe.comp"), Served("tool.exe"));
  // A lone 1F is not the two-byte signature, so the file is served as it is.
  EXPECT_EQ(Served("one.bin"), "\x1F");
}

TEST_F(Publication, PackBytesAreExact) {
  Put("p/b", "xy");
  Put("p/a", "");
  Put("p/sub/c", "Z");
  Put("p2/q", "Q");
  // "p2/" with its trailing slash names the same folder as "p2" and gives p2.pack.
  options.packs = {"p", "p2/"};
  Publish();
  // Entries are sorted by name and keep their folder prefix, subfolders included. Each entry is a
  // length byte, the name, 4 size bytes low byte first, then the data: "p/b" with "xy" takes 1 + 3
  // + 4 + 2 = 10 bytes.
  const std::string expected = std::string("\x01", 1) +                       // leading byte
                               std::string("\x03p/a\x00\x00\x00\x00", 8) +    // empty entry
                               std::string("\x03p/b\x02\x00\x00\x00xy", 10) +
                               std::string("\x07p/sub/c\x01\x00\x00\x00Z", 13);
  EXPECT_EQ(Served("p.pack"), expected);
  EXPECT_EQ(Served("p2.pack"), std::string("\x01\x04p2/q\x01\x00\x00\x00Q", 11));
  EXPECT_FALSE(IsServed("p/b")) << "packed files are not served alone";
}

TEST_F(Publication, StarterVersionLineFromTheGameFolder) {
  Put("rudedav-e/rudedav-e.nv", "new launcher");
  options.hasStarterVersion = true;
  options.starterVersion = 70;
  Publish();
  // The game folder's own file is served with its bytes, but numbered with the given version.
  EXPECT_EQ(Numbers().at("rudedav-e/rudedav-e.nv"), 70u);
  EXPECT_EQ(Served("rudedav-e/rudedav-e.nv"), "new launcher");
  // The version is the number, whatever else changes.
  Put("x.txt", "x");
  Publish();
  EXPECT_EQ(Numbers().at("rudedav-e/rudedav-e.nv"), 70u);
}

TEST_F(Publication, LostStateContinuesAboveTheServedNumbers) {
  Put("a.txt", "a");
  Put("b.txt", "b");
  Publish();
  Put("a.txt", "a2");
  Publish();
  Remove("b.txt");
  Publish();
  ASSERT_EQ(unlink((output + "/" + kStateFileName).c_str()), 0);
  // Without the state file, numbering continues above the highest served number, a.txt's 2. So
  // a.txt takes 3 although its bytes did not change. b.txt keeps its delete line, and one warning
  // is given.
  const PublishSummary summary = Publish();
  EXPECT_EQ(Numbers().at("a.txt"), 3u) << "no number a player may hold for other bytes";
  EXPECT_EQ(Lines()[0], "delete absolete: b.txt");
  EXPECT_EQ(summary.warnings.size(), 1u);
}

// A manifest on the mirrors whose numbers reached the top (edited by hand), then the state lost:
// numbering must continue above 4294967295, and a number that wrapped round would be one players
// may hold already, so the publication is refused and the mirrors stay as they were.
TEST_F(Publication, NumbersThatWouldWrapRoundAreRefused) {
  Put("a.txt", "a");
  Put("b.txt", "b");
  Publish();
  ASSERT_EQ(unlink((output + "/" + kStateFileName).c_str()), 0);
  const std::string top = output + "/wejscie-g.cfg";
  std::string manifest = ReadFileBytes(top);
  const std::size_t line = manifest.find("file: 1 a.txt");
  ASSERT_NE(line, std::string::npos);
  // 13 characters is the length of "file: 1 a.txt", so only that line is replaced.
  manifest.replace(line, 13, "file: 4294967295 a.txt");
  FILE* file = fopen(top.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fwrite(manifest.data(), 1, manifest.size(), file);
  fclose(file);

  const std::map<std::string, std::string> before = Snapshot();
  // The next number would be 4294967296, one past what 32 bits hold, so the publication is refused
  // and its message names the top number.
  Publish(false);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("4294967295"), std::string::npos) << problems[0];
  EXPECT_EQ(Snapshot(), before) << "nothing on the mirrors changed";
}

// "delete absolete: a" runs before the fetch of a/inner, so a file may become a folder; a folder
// stays on players' disks after its files are deleted, so it can never become a file.
TEST_F(Publication, AFileMayBecomeAFolderButNotTheReverse) {
  Put("a", "file a");
  Put("b/c", "file c");
  Put("maps/d/e", "entry e");
  options.packs = {"maps"};
  Publish();
  Remove("a");
  Put("a/inner", "now a folder");
  Publish();
  EXPECT_EQ(Served("a/inner"), "now a folder");
  EXPECT_EQ(Lines()[0], "delete absolete: a");

  const auto before = Snapshot();
  Remove("b/c");
  ASSERT_EQ(rmdir((game + "/b").c_str()), 0);
  // "B" differs from "b" only in case, so on Windows it lands on the folder players still have;
  // "maps/d" inside the pack meets the same rule.
  Put("B", "now a file");
  Remove("maps/d/e");
  ASSERT_EQ(rmdir((game + "/maps/d").c_str()), 0);
  Put("maps/d", "now a file in the pack");
  Publish(false);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "B: players have a folder of this name since b/c was published, and the manifest "
                          "cannot remove folders",
                          "maps/d: players have a folder of this name since maps/d/e was published, and the "
                          "manifest cannot remove folders"}));
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Publication, StaleVariantsAndManifestsLeaveTheMirrors) {
  Put("x.exe", std::string(500, 'x'));
  Put("inc/y", "y");
  options.includes = {"inc"};
  Publish();
  ASSERT_TRUE(IsServed("x.exe.comp"));
  Remove("x.exe");
  options.includes.clear();
  Publish();
  EXPECT_FALSE(IsServed("x.exe.comp"));
  EXPECT_FALSE(IsServed("inc.cfg"));
  EXPECT_EQ(Numbers().count("inc/y"), 1u);
  EXPECT_FALSE(IsServed(".publish-staging"));
}

struct Refusal {
  const char* file;        // UTF-8 name put into the game folder ("" for none)
  const char* option;      // "pack:DIR", "include:DIR", "nv" or ""
  const char* message;     // expected in the problem text
};

// Each refusal names the file and leaves the served tree exactly as the last publication left it.
TEST_F(Publication, RefusalsNameTheFileAndWriteNothing) {
  const std::string longName = std::string(200, 'n') + "/" + std::string(20, 'n');
  const Refusal refusals[] = {
      {"with blank.txt", "", "with blank.txt: name holds a blank"},
      {"tab\there", "", "tab\there: name holds a blank or other white space"},
      {"sharp#1.txt", "", "sharp#1.txt: name holds \"#\", which starts a comment"},
      {"back\\slash", "", "reads as a folder separator"},
      {"colon:x", "", "colon:x: name holds \":\", which Windows does not allow"},
      {"q?.txt", "", "holds \"?\""},
      {"sub/CON.txt", "", "sub/CON.txt: name has a part that Windows reads as a device (\"CON.txt\")"},
      {"lpt1", "", "reads as a device"},
      {"dot./x", "", "dot./: name has a part ending in \".\""},
      {".hidden", "", ".hidden: name has a part starting with \".\""},
      {u8"\u0434.txt", "", "character U+0434"},
      {"bad\xFFutf8", "", "is not valid UTF-8"},
      {"Dup.txt", "", "dup.txt: is the same file on Windows as Dup.txt (Windows ignores case)"},
      {"DUP.txt/inner", "", "dup.txt: is a file, but DUP.txt/inner needs a folder of that name"},
      {"wejscie-g.cfg.his", "", "a manifest file the client keeps"},
      {"rudedav-e/rudedav-e.exe", "", "the running launcher"},
      {"rudedav-e/rudedav-e.nv", "", "give --starter-version"},
      {"tool.exe.comp", "", "tool.exe.comp: is the compressed variant the mirrors serve for tool.exe"},
      {"tool.exe.d", "", "is the name the client inflates tool.exe into"},
      {longName.c_str(), "", "passes the client's limit of 259 characters by 11"},
      {"", "pack:nowhere", "--pack nowhere: no such folder"},
      {"", "pack:packed/deeper", "--pack packed/deeper: lies inside --pack packed"},
      {"", "include:packed/deeper", "lies inside --pack packed"},
      {"", "include:packed", "--include packed: lies inside --pack packed"},
      {"", "manifest:has blank", "--manifest has blank: name holds a blank"},
  };
  // These baseline files are what several refusals collide with: dup.txt, tool.exe, sub and
  // packed/deeper.
  Put("dup.txt", "d");
  Put("tool.exe", "t");
  Put("sub/x", "x");
  Put("packed/deeper/y", "y");
  Put("ok.txt", "fine");
  options.packs = {"packed"};
  Publish();
  const auto before = Snapshot();
  const auto times = Mtimes();
  ASSERT_FALSE(before.empty());
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    const std::string file = r.file, option = r.option;
    // Each round starts from the baseline options and folder; afterwards the options are restored
    // and the bad file removed.
    PublishOptions saved = options;
    if (!file.empty()) Put(file, "bad");
    if (option.rfind("pack:", 0) == 0) options.packs.push_back(option.substr(5));
    if (option.rfind("include:", 0) == 0) options.includes.push_back(option.substr(8));
    if (option.rfind("manifest:", 0) == 0) options.manifest = option.substr(9);
    // ok.txt changes every round, so a publication that went through anyway would show in the
    // snapshot.
    Put("ok.txt", "changed, but must not be published");
    Publish(false);
    bool found = false;
    for (const std::string& problem : problems) found = found || problem.find(r.message) != std::string::npos;
    EXPECT_TRUE(found) << (problems.empty() ? std::string("no problem") : problems[0]);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Mtimes(), times);
    options = saved;
    if (!file.empty()) {
      Remove(file);
      // Walks up the bad file's folders from the deepest and removes each one while it is empty.
      // rmdir fails on a folder that still holds files, such as "sub" with x, which ends the walk.
      // The slash == 0 test stops before rfind would start below zero.
      for (std::size_t slash = file.rfind('/'); slash != std::string::npos; slash = file.rfind('/', slash - 1)) {
        if (rmdir((game + "/" + file.substr(0, slash)).c_str()) != 0 || slash == 0) break;
      }
    }
    Put("ok.txt", "fine");
  }
}

TEST_F(Publication, UnreadableAndSpecialFilesAreRefused) {
  Put("ok.txt", "fine");
  Publish();
  const auto before = Snapshot();
  ASSERT_EQ(symlink("/nonexistent/target", (game + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((game + "/pipe").c_str(), 0644), 0);
  Publish(false);
  ASSERT_EQ(problems.size(), 2u);
  // Problems come in name order with their reasons: the symlink's target is missing, and a FIFO is
  // neither a file nor a folder.
  EXPECT_EQ(problems[0], "dangling: cannot be read: No such file or directory");
  EXPECT_EQ(problems[1], "pipe: is neither a file nor a folder");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(Publication, PackEntryNamesFitOneLengthByte) {
  options.packs = {"p"};
  // rootLength 0 keeps the install root out of the length count, so a name's length on a player's
  // disk is its own plus the 2 of ".d".
  options.rootLength = 0;
  // At the limits, accepted: an entry name of exactly 255 bytes, and a file whose longest path on
  // a player's disk (install root + name + the client's ".d") is exactly 259 characters.
  const std::string longestEntry = "p/" + std::string(120, 'a') + "/" + std::string(132, 'b');
  const std::string longestFile = std::string(200, 'n') + "/" + std::string(56, 'n');
  ASSERT_EQ(longestEntry.size(), 255u);
  ASSERT_EQ(longestFile.size() + 2, 259u);
  Put(longestEntry, "x");
  Put(longestFile, "y");
  Publish();
  EXPECT_EQ(Served(longestFile), "y");
  EXPECT_TRUE(IsServed("p.pack"));

  const std::string deep = "p/" + std::string(120, 'a') + "/" + std::string(140, 'b');
  Put(deep, "x");
  Publish(false);
  ASSERT_EQ(problems.size(), 1u);
  // deep is 2 + 120 + 1 + 140 = 263 bytes, 8 more than one length byte can hold.
  EXPECT_EQ(problems[0], deep + ": is 263 characters; a pack entry's name holds at most 255");
}

TEST_F(Publication, OutputMustNotLieInsideTheGameFolder) {
  Put("a.txt", "a");
  output = game + "/out";
  Publish(false);
  // An output folder inside the game folder is refused before anything is published.
  EXPECT_NE(problems[0].find("must not lie inside one another"), std::string::npos);
}

TEST_F(Publication, NestedIncludesStopWhereTheClientStops) {
  std::string folder = "i";
  // The loop adds the includes "i", "i/i" and so on, down to 16 levels; the file sits one level
  // below the deepest.
  for (int depth = 1; depth <= 16; ++depth, folder += "/i") options.includes.push_back(folder);
  Put(folder + "/f", "f");
  Publish(false);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("nests 16 manifests deep; the client follows at most 15"), std::string::npos);
  options.includes.pop_back();
  // With 15 levels the same tree is accepted and publishes.
  Publish();
}

}  // namespace
