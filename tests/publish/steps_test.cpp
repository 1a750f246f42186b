// The publication's steps on an in-memory tree: game files as SourceFile values, the mirrors'
// manifests as a map, the earlier state as a PublishState.
#include <gtest/gtest.h>

#include <map>

#include "publish/publication_steps.h"
#include "publish/sha256.h"

namespace {

// Each name becomes a source under "/game/" with the name in both name fields and one shared
// stamp, so tests that need differing stamps overwrite them afterwards.
std::vector<SourceFile> Sources(const std::vector<std::string>& names) {
  std::vector<SourceFile> sources;
  for (const std::string& name : names) sources.push_back({"/game/" + name, name, name, {1, 0, 0, 0, 0}});
  return sources;
}

// Runs MakePlan and expects it to report nothing. The streamed text reads problems.front() only
// when the expectation fails, which is only when the list is non-empty.
Plan PlanOf(const std::vector<SourceFile>& sources, const PlanOptions& options = {}) {
  Plan plan;
  std::vector<std::string> problems;
  MakePlan(sources, options, plan, problems);
  EXPECT_TRUE(problems.empty()) << problems.front();
  return plan;
}

// Recovery follows include lines from the top manifest and reads only what they reach. A line that
// names a manifest the reader cannot supply, such as "missing", is passed over rather than
// stopping the recovery.
TEST(PublicationSteps, LostStateIsRecoveredFromTheManifestsAsTheClientReadsThem) {
  const std::map<std::string, std::string> mirrors{
      {"wejscie-g.cfg", "delete absolete: old.txt\nfile: 5 a.txt\nfile: 900 rudedav-e/rudedav-e.nv\n"
                        "include common: sub\ninclude common: missing\n"},
      // A loop back to the top manifest is read once; lines inside "if" blocks count as well.
      {"sub.cfg", "file: 7 sub/b.txt # sha256=00 size=1\ninclude common: wejscie-g\nif ext defined x\n"
                  "file: 12 sub/c.txt\nendif\n"},
      {"other.cfg", "file: 99999 unreachable.txt\n"},
  };
  PublishState old;
  RecoverStateFromManifests(
      "wejscie-g", "rudedav-e/rudedav-e.nv",
      [&](const std::string& file, std::string& text) {
        // Stands in for fetching a manifest from the mirrors: false means the file is not there.
        const auto found = mirrors.find(file);
        if (found == mirrors.end()) return false;
        text = found->second;
        return true;
      },
      old);
  // Four names: a.txt, sub/b.txt, sub/c.txt from inside the "if" block, and the launcher.
  EXPECT_EQ(old.numbers.size(), 4u);
  EXPECT_EQ(old.numbers.at("a.txt").number, 5u);
  EXPECT_EQ(old.numbers.at("sub/b.txt").number, 7u);
  EXPECT_EQ(old.numbers.at("rudedav-e/rudedav-e.nv").number, 900u);
  // other.cfg is never included, so its line is never read.
  EXPECT_EQ(old.numbers.count("unreachable.txt"), 0u);
  // The launcher's line carries its version, not a number handed out.
  EXPECT_EQ(old.serial, 12u);
  // The "delete absolete" line of the top manifest becomes the recovered set of gone names.
  EXPECT_EQ(old.gone, (std::set<std::string>{"old.txt"}));
}

// The plan orders units as OLD.txt, a.txt, c.txt, because uppercase letters sort before lowercase
// in byte order.
TEST(PublicationSteps, NumbersGoneNamesAndManifestsFromTheEarlierState) {
  const std::vector<SourceFile> sources = Sources({"OLD.txt", "a.txt", "c.txt"});
  const Plan plan = PlanOf(sources);
  PublishState old;
  old.serial = 7;
  // Old.txt differs from the new OLD.txt only in case, so it does not count as the same file for
  // numbering.
  old.numbers = {{"a.txt", {5, "A", "A"}}, {"b.txt", {7, "B", "B"}}, {"Old.txt", {3, "O", "O"}}};
  old.gone = {"gone.txt", "c.txt"};
  std::vector<UnitWork> work(plan.units.size());
  ASSERT_EQ(plan.units.size(), 3u);
  work[0].content = "X";  // OLD.txt
  work[1].content = "A";  // a.txt, unchanged
  work[2].content = "C";  // c.txt, back after it was deleted
  std::size_t renumbered = 0;
  std::uint32_t serial = 0;
  // a.txt's content matches its old entry and keeps 5. OLD.txt and c.txt have no matching entry,
  // so both get one fresh number, old.serial + 1 = 8, and the count of renumbered units is 2.
  EXPECT_TRUE(AssignNumbers(plan, old, 0, work, serial, renumbered));
  EXPECT_EQ(serial, 8u);
  EXPECT_EQ(renumbered, 2u);
  EXPECT_EQ(work[0].number, 8u);
  EXPECT_EQ(work[1].number, 5u);
  EXPECT_EQ(work[2].number, 8u);

  std::set<std::string> gone;
  std::vector<std::string> deletes;
  // Old.txt and b.txt are no longer planned and join the gone set. gone.txt stays from the earlier
  // state, and c.txt leaves it because it is planned again.
  GoneNames(plan, sources, old, gone, deletes);
  EXPECT_EQ(gone, (std::set<std::string>{"Old.txt", "b.txt", "gone.txt"}));
  // Deleting "Old.txt" would delete the player's new "OLD.txt" on Windows.
  EXPECT_EQ(deletes, (std::vector<std::string>{"b.txt", "gone.txt"}));

  // The header comes first, then the delete lines, then one file line per unit in plan order.
  EXPECT_EQ(ManifestTexts(plan, work, deletes, false, ""),
            (std::vector<std::string>{"# wejscie-g.cfg: written by publish; edits here are lost at the next publication\n"
                                      "delete absolete: b.txt\n"
                                      "delete absolete: gone.txt\n"
                                      "file: 8 OLD.txt\n"
                                      "file: 5 a.txt\n"
                                      "file: 8 c.txt\n"}));

  // Nothing new: the serial stays.
  work[0].content = "O";
  // OLD.txt now matches a new old entry {6, "O"} and c.txt matches {4, "C"}, so no unit needs a
  // new number.
  work[2].content = "C";
  old.numbers["OLD.txt"] = {6, "O", "O"};
  old.numbers["c.txt"] = {4, "C", "C"};
  renumbered = 0;
  // serial is an output. With nothing renumbered it comes back as old.serial, 7, and not as the 8
  // of the previous call.
  EXPECT_TRUE(AssignNumbers(plan, old, 0, work, serial, renumbered));
  EXPECT_EQ(serial, 7u);
  EXPECT_EQ(renumbered, 0u);

  // At the largest number a line can carry: the same files still publish, a new one cannot.
  old.serial = 4294967295u;
  // Every unit still matches its old entry, so no number above the maximum is needed and the call
  // succeeds.
  EXPECT_TRUE(AssignNumbers(plan, old, 0, work, serial, renumbered));
  EXPECT_EQ(serial, 4294967295u);
  work[0].content = "O2";
  // "O2" no longer matches OLD.txt's entry, and a fresh number would be 4294967295 + 1, which does
  // not fit, so the call refuses.
  EXPECT_FALSE(AssignNumbers(plan, old, 0, work, serial, renumbered));
}

TEST(PublicationSteps, SignedIncludeLinesCarryTheDigestOfTheManifestBelow) {
  const std::vector<SourceFile> sources = Sources({"a.txt", "sub/deep/d.txt", "sub/s.txt"});
  PlanOptions options;
  // Two includes give three manifests: the top one, sub.cfg and sub/deep.cfg.
  options.includes = {"sub", "sub/deep"};
  const Plan plan = PlanOf(sources, options);
  ASSERT_EQ(plan.manifests.size(), 3u);
  std::vector<UnitWork> work(plan.units.size());
  for (UnitWork& unit : work) {
    unit.number = 1;
    unit.content = std::string(64, 'c');
    unit.contentSize = 9;
  }
  // With the flag true, file lines carry sha256 and size comments, and the given text leads only
  // the top manifest. Each include line carries the digest and size of the exact text of the
  // manifest it names, so sub/deep.cfg has to be finished before sub.cfg, and sub.cfg before the
  // top.
  const std::vector<std::string> texts = ManifestTexts(plan, work, {}, true, "# publication 1\n");
  ASSERT_EQ(texts.size(), 3u);
  const std::string fileComment = " # sha256=" + std::string(64, 'c') + " size=9\n";
  EXPECT_EQ(texts[2], "# sub/deep.cfg: written by publish; edits here are lost at the next publication\n"
                      "file: 1 sub/deep/d.txt" + fileComment);
  EXPECT_EQ(texts[1], "# sub.cfg: written by publish; edits here are lost at the next publication\n"
                      "file: 1 sub/s.txt" + fileComment +
                      "include common: sub/deep # " + DigestCommentText(CSha256::Hex(texts[2]), texts[2].size()) + "\n");
  EXPECT_EQ(texts[0], "# publication 1\n"
                      "# wejscie-g.cfg: written by publish; edits here are lost at the next publication\n"
                      "file: 1 a.txt" + fileComment +
                      "include common: sub # " + DigestCommentText(CSha256::Hex(texts[1]), texts[1].size()) + "\n");
}

TEST(PublicationSteps, OnlyUnitsWhoseInputOrServedFilesChangedAreMadeAgain) {
  std::vector<SourceFile> sources = Sources({"kept.txt", "stamped.txt", "touched.exe", "pack/a", "pack/b"});
  // The first stamp field acts as the size: kept.txt 100, stamped.txt 101, touched.exe 102, pack/a
  // 103 and pack/b 104, as the byte totals below show.
  for (std::size_t i = 0; i < sources.size(); ++i) sources[i].stamp = {100 + i, 5, 5, 1, i};
  PlanOptions options;
  options.packs = {"pack"};
  const Plan plan = PlanOf(sources, options);
  ASSERT_EQ(plan.units.size(), 4u);  // kept.txt, pack.pack, stamped.txt, touched.exe
  PublishState old;
  const std::string digest(64, 'd');
  // Every source is recorded with digest d and its current stamp, so only stamped.txt's altered
  // mtimeNs makes an old hash stale.
  for (const SourceFile& source : sources) old.hashes[source.name] = {digest, source.stamp};
  old.hashes["stamped.txt"].stamp.mtimeNs = 4;  // written since it was hashed
  // The pack's input digest is built from its members' names and digests, so it matches the old
  // entry and pack.pack is not made again.
  const std::string packInput = EntryListDigest({{"pack/a", digest}, {"pack/b", digest}});
  old.numbers = {{"kept.txt", {3, "K", digest}},
                 {"pack.pack", {3, "P", packInput}},
                 {"stamped.txt", {3, "S", digest}},
                 {"touched.exe", {3, "T", digest}}};
  const auto run = [&](bool rehash, std::uint64_t& bytes, std::size_t& files) {
    std::vector<UnitWork> work;
    bytes = 0;
    files = 0;
    // touched.exe.comp was changed on the mirrors by someone else.
    DecideWork(plan, sources, old, rehash, 0, [](const Unit& unit) { return unit.name != "touched.exe"; }, work,
               bytes, files);
    return work;
  };
  std::uint64_t bytes;
  std::size_t files;
  std::vector<UnitWork> work = run(false, bytes, files);
  EXPECT_FALSE(work[0].produce);
  EXPECT_EQ(work[0].content, "K");
  EXPECT_EQ(work[0].contentSize, 100u);
  EXPECT_FALSE(work[1].produce);
  EXPECT_EQ(work[1].content, "P");
  EXPECT_EQ(work[1].contentSize, 1 + (1 + 6 + 4 + 103) + (1 + 6 + 4 + 104)) << "leading byte, then name and size per entry";
  EXPECT_TRUE(work[2].produce);
  EXPECT_TRUE(work[3].produce);
  // Only stamped.txt (101 bytes) and touched.exe (102 bytes) must be read again.
  EXPECT_EQ(bytes, 101u + 102u);
  EXPECT_EQ(files, 2u);
  // --rehash trusts no stamp: everything is read again.
  work = run(true, bytes, files);
  for (const UnitWork& unit : work) EXPECT_TRUE(unit.produce);
  // files counts units, with the pack once, while bytes sums all five sources.
  EXPECT_EQ(files, 4u);
  EXPECT_EQ(bytes, 100u + 101u + 102u + 103u + 104u);
}

TEST(PublicationSteps, OnlyOurOwnStaleFilesMayStandWhereFoldersMustGo) {
  const std::vector<SourceFile> sources = Sources({"a/b.txt", "c/d.exe", "e.txt", "f/g.txt"});
  const Plan plan = PlanOf(sources);
  PublishState old;
  // "a" stands in the way of a/b.txt, but it is listed as an output of an earlier publication, so
  // it is reported as removable rather than as a problem.
  old.outputs["a"] = {};  // a file of an earlier publication
  const std::map<std::string, OutputKind> tree{
      {"a", OutputKind::Other}, {"c", OutputKind::Other}, {"e.txt", OutputKind::Folder}, {"f", OutputKind::Folder}};
  std::map<std::string, int> looks;
  std::vector<std::string> inTheWay, problems;
  // "c" is a file that is not ours, and e.txt is a folder where a file must go. Both are problems.
  // "f" is already a folder and raises nothing.
  CheckOutputPaths(plan, old, "/srv/out",
                   [&](const std::string& name) {
                     ++looks[name];
                     const auto found = tree.find(name);
                     return found == tree.end() ? OutputKind::Missing : found->second;
                   },
                   inTheWay, problems);
  EXPECT_EQ(inTheWay, (std::vector<std::string>{"a"}));
  EXPECT_EQ(problems, (std::vector<std::string>{"/srv/out/c: is a file where c/d.exe needs a folder",
                                                "/srv/out/e.txt: is a folder"}));
  EXPECT_EQ(looks["c"], 1) << "c/d.exe and c/d.exe.comp need the folder; it is looked at once";
}

TEST(PublicationSteps, ANameThatWasAFolderBeforeIsRefused) {
  const std::vector<SourceFile> sources = Sources({"MAPS", "sounds/a.ogg"});
  const Plan plan = PlanOf(sources);
  PublishState old;
  // MAPS collides with the folder maps of an earlier file when names are compared without case.
  old.numbers["maps/m1.map"] = {1, "", ""};
  // A gone name also proves a folder once existed: here sounds/a.ogg was a folder holding x.
  old.gone = {"sounds/a.ogg/x"};
  std::vector<std::string> problems;
  CheckFormerFolders(plan, sources, old, problems);
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "MAPS: players have a folder of this name since maps/m1.map was published, and the "
                          "manifest cannot remove folders",
                          "sounds/a.ogg: players have a folder of this name since sounds/a.ogg/x was published, "
                          "and the manifest cannot remove folders"}));
}

}  // namespace
