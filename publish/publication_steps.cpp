/*
 * Turns the plan, the previous state and what the mirrors hold into the publication's decisions
 * and bytes. DecideWork fills each UnitWork's input and reused content, AssignNumbers numbers
 * units by comparing that content with old, GoneNames yields the delete lines, and ManifestTexts
 * writes the manifests from the numbers, digests and deletes. The checks take callbacks for every
 * look at the disk, and each result is tied to a unit by its index in plan.units.
 */
#include "publish/publication_steps.h"

#include <limits>
#include <map>

#include "publish/cp1250.h"
#include "publish/manifest_text.h"
#include "publish/pack_writer.h"
#include "publish/sha256.h"

// Each entry becomes a "name sha" line, so renaming, reordering or changing any entry changes the
// digest.
std::string EntryListDigest(const std::vector<std::pair<std::string, std::string>>& entries) {
    CSha256 digest;
    for (const auto& [name, sha] : entries) {
        const std::string line = name + " " + sha + "\n";
        digest.Update(line.data(), line.size());
    }
    return CSha256::ToHex(digest.Finish());
}

std::string GeneratedStarterVersion(std::uint32_t starterVersion) {
    return std::to_string(starterVersion) + "\n";
}

namespace {

// The digest of a source when its stamp vouches for an earlier hash, else empty.
std::string KnownHash(const SourceFile& source, const PublishState& old, bool rehash) {
    // Returning empty under rehash leaves the unit's input unknown, which forces DecideWork to
    // make it again.
    if (rehash) return {};
    const auto record = old.hashes.find(source.name);
    // A zero mtime is never trusted, and any stamp difference drops the recorded hash.
    if (record == old.hashes.end() || record->second.stamp.mtimeNs == 0 || record->second.stamp != source.stamp)
        return {};
    return record->second.sha256;
}

// The bytes a player ends up with for a unit, counted from its sources: what the served file
// unwraps to (a pack's leading byte and entry headers included).
std::uint64_t ContentSizeOf(const Unit& unit, const std::vector<SourceFile>& sources, std::uint32_t starterVersion) {
    if (unit.kind == UnitKind::Pack) {
        // Starts at 1 for the pack's leading byte; one 10-byte entry adds its header plus 10.
        std::uint64_t size = 1;
        for (int entry : unit.entries) {
            const SourceFile& source = sources[entry];
            size +=
                PackEntryHeader(source.name, static_cast<std::uint32_t>(source.stamp.size)).size() + source.stamp.size;
        }
        return size;
    }
    if (unit.source >= 0) return sources[unit.source].stamp.size;
    // For version 42 this is "42\n", 3 bytes.
    return GeneratedStarterVersion(starterVersion).size();
}

}  // namespace

void DecideWork(const Plan& plan, const std::vector<SourceFile>& sources, const PublishState& old, bool rehash,
                std::uint32_t starterVersion, const std::function<bool(const Unit&)>& servedIntact,
                std::vector<UnitWork>& work, std::uint64_t& bytesToRead, std::size_t& filesToMake) {
    // work is indexed like plan.units, so both must stay the same length.
    work.resize(plan.units.size());
    for (std::size_t i = 0; i < plan.units.size(); ++i) {
        const Unit& unit = plan.units[i];
        UnitWork& unitWork = work[i];
        if (unit.kind == UnitKind::Pack) {
            std::vector<std::pair<std::string, std::string>> entries;
            for (int entry : unit.entries)
                entries.emplace_back(sources[entry].name, KnownHash(sources[entry], old, rehash));
            // A pack's input is known only when every entry's hash is; one unknown entry leaves
            // the input empty.
            bool allKnown = true;
            for (const auto& entry : entries) allKnown = allKnown && !entry.second.empty();
            if (allKnown) unitWork.input = EntryListDigest(entries);
        } else if (unit.source >= 0) {
            unitWork.input = KnownHash(sources[unit.source], old, rehash);
        } else {
            // A generated new-version file's input is the digest of its text, so it changes only
            // with the version.
            unitWork.input = CSha256::Hex(GeneratedStarterVersion(starterVersion));
        }
        const auto record = old.numbers.find(unit.name);
        // An empty input never counts as the same, even against an empty recorded input.
        const bool same =
            !unitWork.input.empty() && record != old.numbers.end() && record->second.input == unitWork.input;
        // servedIntact is asked only for units whose input matched, so unchanged-looking units are
        // the only ones checked on the mirrors.
        if (same && servedIntact(unit)) {
            unitWork.content = record->second.content;
            // The size is counted again from the sources rather than taken from the record.
            unitWork.contentSize = ContentSizeOf(unit, sources, starterVersion);
        } else {
            unitWork.produce = true;
            // A generated unit adds nothing to bytesToRead; filesToMake counts units, not the
            // served files or variants each makes.
            if (unit.kind == UnitKind::Pack)
                for (int entry : unit.entries) bytesToRead += sources[entry].stamp.size;
            else if (unit.source >= 0)
                bytesToRead += sources[unit.source].stamp.size;
            ++filesToMake;
        }
    }
}

void RecoverStateFromManifests(const std::string& topManifest, const std::string& starterFile,
                               const ManifestSource& readManifest, PublishState& old) {
    // seen makes each manifest name read at most once, so include loops and repeated includes end.
    std::set<std::string> seen;
    std::vector<std::string> pending{topManifest};
    while (!pending.empty()) {
        const std::string name = pending.back();
        pending.pop_back();
        std::string text;
        // A manifest the mirrors lack is skipped without a problem.
        if (!seen.insert(name).second || !readManifest(name + ".cfg", text)) continue;
        for (const PublishedLine& line : ReadManifestLines(text)) {
            if (line.kind == PublishedLine::Kind::Include) pending.push_back(line.name);
            if (line.kind == PublishedLine::Kind::Delete) old.gone.insert(line.name);
            if (line.kind != PublishedLine::Kind::File) continue;
            // Recovered records carry no input or content, so no unit's non-empty input can match
            // one in DecideWork.
            old.numbers[line.name] = {line.number, "", ""};
            // The launcher's line carries a version, not a serial, so it never raises old.serial.
            if (line.name != starterFile && line.number > old.serial) old.serial = line.number;
        }
    }
}

void CheckFormerFolders(const Plan& plan, const std::vector<SourceFile>& sources, const PublishState& old,
                        std::vector<std::string>& problems) {
    std::map<std::string, std::string> folders;  // folded folder name -> an earlier file inside it
    // Every prefix before a slash is a folder: "a/b/c" yields "a" and "a/b", folded; the first
    // name seen for a folder is kept for the message.
    auto addFoldersOf = [&](const std::string& name) {
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1))
            folders.emplace(FoldCp1250Case(name.substr(0, slash)), name);
    };
    for (const auto& [name, record] : old.numbers) addFoldersOf(name);
    for (const auto& [name, record] : old.hashes) addFoldersOf(name);
    for (const std::string& name : old.gone) addFoldersOf(name);
    auto check = [&](const std::string& name, const std::string& shown) {
        const auto folder = folders.find(FoldCp1250Case(name));
        if (folder != folders.end())
            problems.push_back(shown + ": players have a folder of this name since " + folder->second +
                               " was published, and the manifest cannot remove folders");
    };
    for (const Unit& unit : plan.units) {
        // Game files are shown by their source path; generated units by their published name.
        check(unit.name, unit.source >= 0 ? sources[unit.source].relative : unit.name);
        for (int entry : unit.entries) check(sources[entry].name, sources[entry].relative);
    }
}

void CheckOutputPaths(const Plan& plan, const PublishState& old, const std::string& outputFolder,
                      const std::function<OutputKind(const std::string& name)>& kindOf,
                      std::vector<std::string>& inTheWay, std::vector<std::string>& problems) {
    std::set<std::string> served;
    for (const Unit& unit : plan.units) {
        served.insert(unit.name);
        if (unit.hasVariant) served.insert(unit.name + kVariantSuffix);
    }
    // Variants and manifest files count as served too, so none of them is ever seen as stale.
    for (const ManifestPlan& manifest : plan.manifests) served.insert(manifest.name + ".cfg");
    const auto ownedStale = [&](const std::string& name) {
        // A file here is removable only if this publisher wrote it, as a file or a manifest, and
        // this publication does not serve it.
        return (old.outputs.count(name) != 0 || old.manifests.count(name) != 0) && !served.count(name);
    };
    std::set<std::string> checked;
    for (const std::string& name : served) {
        for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
            const std::string folder = name.substr(0, slash);
            // A folder prefix shared by many names is looked at once; a missing or real folder
            // there is fine.
            if (!checked.insert(folder).second || kindOf(folder) != OutputKind::Other) continue;
            if (ownedStale(folder))
                inTheWay.push_back(folder);
            else
                problems.push_back(outputFolder + "/" + folder + ": is a file where " + name + " needs a folder");
        }
        if (kindOf(name) == OutputKind::Folder) problems.push_back(outputFolder + "/" + name + ": is a folder");
    }
}

bool AssignNumbers(const Plan& plan, const PublishState& old, std::uint32_t starterVersion, std::vector<UnitWork>& work,
                   std::uint32_t& serial, std::size_t& renumbered) {
    bool anyNew = false;
    for (std::size_t i = 0; i < plan.units.size(); ++i) {
        const Unit& unit = plan.units[i];
        const auto record = old.numbers.find(unit.name);
        // The new-version file takes the version and never counts as renumbered.
        if (unit.kind == UnitKind::StarterVersion) {
            work[i].number = starterVersion;
        } else if (record != old.numbers.end() && record->second.content == work[i].content) {
            work[i].number = record->second.number;
        } else {
            anyNew = true;
            // Every changed unit shares one new number: with old.serial 41, two changed units both
            // get 42 and the serial becomes 42.
            work[i].number = old.serial + 1;
            ++renumbered;
        }
    }
    // A name that comes back after it was deleted gets a number above all it ever had, so no
    // player's history can hold its line already.
    if (anyNew && old.serial == std::numeric_limits<std::uint32_t>::max()) return false;
    serial = anyNew ? old.serial + 1 : old.serial;
    return true;
}

void GoneNames(const Plan& plan, const std::vector<SourceFile>& sources, const PublishState& old,
               std::set<std::string>& gone, std::vector<std::string>& deletes) {
    std::set<std::string> current;
    // Source names count as current too, so pack entries are never gone.
    for (const Unit& unit : plan.units) current.insert(unit.name);
    for (const SourceFile& source : sources) current.insert(source.name);
    gone = old.gone;
    // Every name ever numbered or hashed joins the earlier gone names; those served again are
    // removed below.
    for (const auto& [name, record] : old.numbers) gone.insert(name);
    for (const auto& [name, record] : old.hashes) gone.insert(name);
    deletes.clear();
    for (auto it = gone.begin(); it != gone.end();) {
        if (current.count(*it)) {
            it = gone.erase(it);
            continue;
        }
        // Windows would delete the file that now has this name in another case.
        if (!plan.playerFiles.count(FoldCp1250Case(*it))) deletes.push_back(*it);
        ++it;
    }
}

std::string DigestCommentText(const std::string& sha256Hex, std::uint64_t size) {
    return "sha256=" + sha256Hex + " size=" + std::to_string(size);
}

namespace {

// texts: the manifests below this one, already made (signed lines carry their digests).
std::vector<PublishedLine> LinesOf(const Plan& plan, const std::vector<UnitWork>& work, int manifest,
                                   const std::vector<std::string>& deletes, bool signing,
                                   const std::vector<std::string>& texts) {
    std::vector<PublishedLine> lines;
    // Deletions first: a file renamed only in case is deleted before its new name arrives.
    if (manifest == 0)
        for (const std::string& name : deletes) lines.push_back({PublishedLine::Kind::Delete, name, 0, {}});
    for (std::size_t i = 0; i < plan.units.size(); ++i) {
        const Unit& unit = plan.units[i];
        if (unit.manifest != manifest) continue;
        // Unsigned lines get an empty comment.
        lines.push_back({PublishedLine::Kind::File, unit.name, work[i].number,
                         signing ? DigestCommentText(work[i].content, work[i].contentSize) : std::string()});
        // The client fetches the pack by its line, unpacks it into the game folder and deletes it.
        if (unit.kind == UnitKind::Pack) lines.push_back({PublishedLine::Kind::Unpack, unit.name, 0, {}});
    }
    // The included manifest's text must already be made; ManifestTexts' order ensures it.
    for (int include : plan.manifests[manifest].includes)
        lines.push_back(
            {PublishedLine::Kind::Include, plan.manifests[include].name, 0,
             signing ? DigestCommentText(CSha256::Hex(texts[include]), texts[include].size()) : std::string()});
    return lines;
}

}  // namespace

std::vector<std::string> ManifestTexts(const Plan& plan, const std::vector<UnitWork>& work,
                                       const std::vector<std::string>& deletes, bool signing,
                                       const std::string& topPrologue) {
    std::vector<std::string> texts(plan.manifests.size());
    // Includes always come after the manifest naming them in plan.manifests.
    for (std::size_t m = plan.manifests.size(); m-- > 0;)
        texts[m] = ManifestText(plan.manifests[m].name + ".cfg",
                                LinesOf(plan, work, static_cast<int>(m), deletes, signing, texts),
                                m == 0 ? topPrologue : std::string());
    return texts;
}
