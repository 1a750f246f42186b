// The steps of a publication that only turn values into values: what the state says after a
// lost state file, which names players may not get, the numbers, the state's gone names and
// "delete absolete:" lines, and the manifests' bytes. Nothing here reads or writes the disk, so
// each step runs on an in-memory tree in the tests; publisher.cpp does the reading and writing
// around them.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "publish/plan.h"
#include "publish/state.h"

// What a publication knows of one unit of Plan::units (same index).
struct UnitWork {
    bool produce = false;           // its served files must be made anew
    bool staged = false;            // new files for the mirrors wait in the staging folder
    std::string input;              // SHA-256 of what the unit is made of
    std::string content;            // SHA-256 of the bytes a player ends up with
    std::uint64_t contentSize = 0;  // and their number
    std::uint32_t number = 0;
    std::string plainTemp, variantTemp;
};

// The identity of a pack's input: its entries' names and content digests in order.
std::string EntryListDigest(const std::vector<std::pair<std::string, std::string>>& entries);

// The launcher's new-version file when the game folder has none: the client only compares the
// line's number with its installed version, and the file says the same number.
std::string GeneratedStarterVersion(std::uint32_t starterVersion);

// Sizes work to the plan and decides which units must be made anew (produce). A unit keeps the
// content digest it had, without a byte read, when its input is the one recorded in old (its
// sources' digests, vouched for by their unchanged stamps unless rehash) and servedIntact (which
// looks at the mirrors' tree) says its served files are as this publisher left them.
// bytesToRead and filesToMake grow by what making the others will read and make.
void DecideWork(const Plan& plan, const std::vector<SourceFile>& sources, const PublishState& old, bool rehash,
                std::uint32_t starterVersion, const std::function<bool(const Unit&)>& servedIntact,
                std::vector<UnitWork>& work, std::uint64_t& bytesToRead, std::size_t& filesToMake);

// Reads a manifest file ("<name>.cfg") of the mirrors' tree; false when there is none.
using ManifestSource = std::function<bool(const std::string& fileName, std::string& text)>;

// Without its state the publisher still must not hand out a number a player may already hold for
// other bytes: old gets every "file:" number of the manifests reachable from topManifest (the
// launcher's new-version file aside, whose number is a version), a serial above them all, and
// their "delete absolete:" names as gone. The manifests are read as the client reads them.
void RecoverStateFromManifests(const std::string& topManifest, const std::string& starterFile,
                               const ManifestSource& readManifest, PublishState& old);

// A player who got a/b keeps the folder a after "delete absolete: a/b" (the manifest cannot
// remove folders), and the client cannot write a file a over it: every file or pack entry whose
// name (case folded) is a folder of a name published before is refused in problems.
void CheckFormerFolders(const Plan& plan, const std::vector<SourceFile>& sources, const PublishState& old,
                        std::vector<std::string>& problems);

// What stands at a name of the output folder (lstat: a link is Other).
enum class OutputKind { Missing, Folder, Other };

// A file must not find a folder where it goes, nor a file where its folders go unless that is a
// file this publisher wrote (old) and no longer serves: such files go to inTheWay, to be removed
// first; anything else is refused in problems as "<outputFolder>/<name>: <why>". kindOf looks at
// the output folder's tree by relative name.
void CheckOutputPaths(const Plan& plan, const PublishState& old, const std::string& outputFolder,
                      const std::function<OutputKind(const std::string& name)>& kindOf,
                      std::vector<std::string>& inTheWay, std::vector<std::string>& problems);

// Gives every unit its number: the launcher's version for its new-version file, the old number
// for the same content, else one above old.serial. serial gets the publication's serial;
// renumbered counts the units with a new number. False when a unit needs a new number and
// old.serial is already the largest a manifest line can carry (4294967295): a number that wrapped
// round would be one players hold already, and signed launchers would refuse the lower serial.
bool AssignNumbers(const Plan& plan, const PublishState& old, std::uint32_t starterVersion, std::vector<UnitWork>& work,
                   std::uint32_t& serial, std::size_t& renumbered);

// Every name players were ever given and no longer get goes to gone; of them, those that would
// not hit a file players keep (compared case folded, as Windows does) become deletes.
void GoneNames(const Plan& plan, const std::vector<SourceFile>& sources, const PublishState& old,
               std::set<std::string>& gone, std::vector<std::string>& deletes);

// "sha256=<hex> size=<n>": the digest comment of a signed line.
std::string DigestCommentText(const std::string& sha256Hex, std::uint64_t size);

// The bytes of every manifest, [m] for plan.manifests[m]. Made from the deepest up, since a
// signed "include common:" line carries the digest of the manifest it names. signing adds the
// digest comments; topPrologue goes before the top manifest's lines ("" when unsigned).
std::vector<std::string> ManifestTexts(const Plan& plan, const std::vector<UnitWork>& work,
                                       const std::vector<std::string>& deletes, bool signing,
                                       const std::string& topPrologue);
