/*
 * Turns the scanned game files and the options into a Plan: the manifests, the units that get
 * manifest lines, and the problems that block publishing. CPlanner::Run converts and checks the
 * option names, then builds the include tree. It sorts each source into a pack, the launcher's
 * version file or a plain unit, and adds one unit per pack and the optional version unit. Finally
 * it sorts the units by name and checks for names that would meet on a player's disk or on the
 * mirrors. Problems collect in the caller's vector; Run stops early only when problems exist
 * before the include tree is built.
 */
#include "publish/plan.h"

#include <algorithm>
#include <map>

#include "publish/cp1250.h"
#include "publish/pack_writer.h"

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool StartsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

// The client's fetcher inflates a gzip transfer into the local path + ".d" first; the history
// of a manifest M.cfg is rewritten through M.cfg.his.tmp.
constexpr std::string_view kInflateSuffix = ".d";
// The longest suffix the client adds to a manifest's stem, 12 characters. A manifest name passes
// the length check only when this state file would fit too.
constexpr std::string_view kLongestStateSuffix = ".cfg.his.tmp";

constexpr std::uint64_t kLargestServedFile = 0xFFFFFFFFu;  // the client's sizes are 32-bit

class CPlanner {
public:
    CPlanner(const std::vector<SourceFile>& sources, const PlanOptions& options, Plan& plan,
             std::vector<std::string>& problems)
        : m_sources(sources), m_options(options), m_plan(plan), m_problems(problems) {}

    void Run() {
        std::string top;
        // A bad --manifest name ends the plan at once. A good one becomes manifests[0], whose
        // empty folder is a prefix of every name.
        if (!OptionName("--manifest", m_options.manifest, top)) return;
        m_plan.manifests.push_back({top, "", {}});
        CheckLength(top, kLongestStateSuffix.size(), "its client state file \"" + top + ".cfg.his.tmp\"");
        ReadFolders("--pack", m_options.packs, m_packs);
        ReadFolders("--include", m_options.includes, m_includes);
        CheckFolderNesting();
        // Any problem so far stops the plan here, before includes and packs are laid out from
        // folder lists that may be incomplete.
        if (!m_problems.empty()) return;
        AddIncludes();
        AssignSources();
        AddPacks();
        AddStarterVersion();
        // Units arrive in source order, then the packs, then the version file. Sorting by the
        // bytes of the name gives one order whatever order the scan produced.
        std::sort(m_plan.units.begin(), m_plan.units.end(),
                  [](const Unit& a, const Unit& b) { return a.name < b.name; });
        CheckPlayerNames();
        CheckServerNames();
    }

private:
    void Problem(const std::string& what, const std::string& why) { m_problems.push_back(what + ": " + why); }

    bool OptionName(const std::string& option, const std::string& utf8, std::string& name) {
        std::string problem;
        std::string trimmed = utf8;
        while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
        if (!Utf8ToCp1250(trimmed, name, problem)) {
            Problem(option + " " + utf8, "name " + problem);
            return false;
        }
        problem = NameProblem(name);
        if (!problem.empty()) {
            Problem(option + " " + utf8, "name " + problem);
            return false;
        }
        return true;
    }

    void ReadFolders(const std::string& option, const std::vector<std::string>& given,
                     std::vector<std::string>& folders) {
        for (const std::string& utf8 : given) {
            std::string name;
            if (!OptionName(option, utf8, name)) continue;
            // Duplicates are compared after trimming and conversion, so "maps" and "maps/" count
            // as given twice.
            if (std::find(folders.begin(), folders.end(), name) != folders.end()) {
                Problem(option + " " + utf8, "given twice");
                continue;
            }
            folders.push_back(name);
        }
        // Sorting makes AddIncludes create a parent before its children, because "a" sorts before
        // "a/b".
        std::sort(folders.begin(), folders.end());
    }

    // The added "/" keeps "ab" from counting as inside "a", and a folder is never inside itself.
    static bool Inside(const std::string& inner, const std::string& outer) { return StartsWith(inner, outer + "/"); }

    // Only a pack inside another pack and an include at or inside a pack are refused. A pack may
    // lie inside an include, and includes may nest.
    void CheckFolderNesting() {
        for (const std::string& pack : m_packs) {
            for (const std::string& other : m_packs)
                if (Inside(other, pack))
                    Problem("--pack " + other, "lies inside --pack " + pack + ", which already carries its files");
            for (const std::string& include : m_includes) {
                if (include == pack || Inside(include, pack))
                    Problem("--include " + include, "lies inside --pack " + pack + ", whose files travel in the pack");
            }
        }
    }

    // The deepest manifest whose folder holds name (the top manifest holds everything).
    int OwnerOf(const std::string& name) const {
        int owner = 0;
        for (std::size_t i = 1; i < m_plan.manifests.size(); ++i) {
            const std::string& folder = m_plan.manifests[i].folder;
            // Each folder ends in '/', so "maps/x" belongs to the manifest for "maps" but "mapsx"
            // does not. The longest matching folder wins, and index 0 with its empty folder is the
            // fallback.
            if (StartsWith(name, folder) && folder.size() > m_plan.manifests[owner].folder.size())
                owner = static_cast<int>(i);
        }
        return owner;
    }

    void AddIncludes() {
        // Sorted, so a parent folder's manifest exists before the manifests inside it.
        for (const std::string& include : m_includes) {
            // The include's path plus '/' finds the manifest that encloses it. depth counts this
            // manifest plus each ancestor below the top by walking m_parent until index 0, so an
            // include inside one other include has depth 2.
            const int parent = OwnerOf(include + "/");
            int depth = 1;
            for (int at = parent; at != 0; at = m_parent[at]) ++depth;
            if (depth > kDeepestInclude) {
                Problem("--include " + include, "nests " + std::to_string(depth) +
                                                    " manifests deep; the client follows at most " +
                                                    std::to_string(kDeepestInclude));
                continue;
            }
            CheckLength(include, kLongestStateSuffix.size(), "its client state file \"" + include + ".cfg.his.tmp\"");
            // m_parent is indexed like m_plan.manifests. It is grown before the new manifest is
            // pushed, so the new manifest's index equals the current size.
            m_parent.resize(m_plan.manifests.size() + 1, 0);
            m_parent[m_plan.manifests.size()] = parent;
            m_plan.manifests[parent].includes.push_back(static_cast<int>(m_plan.manifests.size()));
            m_plan.manifests.push_back({include, include + "/", {}});
        }
    }

    void AssignSources() {
        const std::string nv = StarterVersionFile(m_options.starter);
        m_packEntries.resize(m_packs.size());
        for (std::size_t i = 0; i < m_sources.size(); ++i) {
            const SourceFile& source = m_sources[i];
            // A file that is too large is skipped entirely, so it yields no unit and no pack
            // entry. 4294967295 is the largest 32-bit size.
            if (source.stamp.size > kLargestServedFile) {
                Problem(source.relative, "is " + std::to_string(source.stamp.size) +
                                             " bytes; the client handles files of at most 4294967295 bytes");
                continue;
            }
            // Because the nesting checks passed, at most one pack folder can match a source.
            const auto pack = std::find_if(m_packs.begin(), m_packs.end(),
                                           [&](const std::string& folder) { return Inside(source.name, folder); });
            if (pack != m_packs.end()) {
                m_packEntries[pack - m_packs.begin()].push_back(static_cast<int>(i));
                CheckEntryName(source);
            } else if (source.name == nv) {
                if (!m_options.hasStarterVersion)
                    Problem(source.relative, "its number must be the launcher's version: give --starter-version");
                m_starterSource = static_cast<int>(i);
            } else {
                Unit unit;
                unit.name = source.name;
                unit.manifest = OwnerOf(source.name);
                unit.source = static_cast<int>(i);
                AddUnit(unit, source.relative);
            }
        }
    }

    void AddUnit(Unit& unit, const std::string& shownName) {
        // The length check allows for the client's ".d" temporary, which is 2 characters longer
        // than the name.
        unit.hasVariant = HasCompressedVariant(unit.name);
        CheckLength(unit.name, kInflateSuffix.size(), "the client's temporary \"" + unit.name + ".d\"", shownName);
        m_plan.units.push_back(unit);
    }

    void CheckEntryName(const SourceFile& source) {
        // An entry's name is its full relative name, so it is checked against the 255-byte entry
        // limit and also against the path limit with no suffix.
        if (source.name.size() > kLongestPackEntryName)
            Problem(source.relative,
                    "is " + std::to_string(source.name.size()) + " characters; a pack entry's name holds at most 255");
        else
            CheckLength(source.name, 0, "", source.relative);
    }

    void AddPacks() {
        for (std::size_t p = 0; p < m_packs.size(); ++p) {
            Unit unit;
            unit.kind = UnitKind::Pack;
            unit.name = m_packs[p] + ".pack";
            // The pack lies beside its folder, so "maps" becomes "maps.pack", owned by the
            // manifest that holds "maps/". Entries "m/a" of 10 bytes and "m/b" of 0 bytes give 1 +
            // (1+3+4+10) + (1+3+4+0) = 27.
            unit.manifest = OwnerOf(m_packs[p] + "/");
            unit.entries = m_packEntries[p];
            std::vector<PackEntrySize> sizes;
            for (int entry : unit.entries) sizes.push_back({m_sources[entry].name, m_sources[entry].stamp.size});
            const std::uint64_t size = PackArchiveSize(sizes);
            if (size > kLargestServedFile)
                Problem("--pack " + m_packs[p], "the archive would be " + std::to_string(size) +
                                                    " bytes; the client handles files of at most 4294967295 bytes");
            AddUnit(unit, unit.name);
        }
    }

    void AddStarterVersion() {
        if (!m_options.hasStarterVersion) return;
        Unit unit;
        unit.kind = UnitKind::StarterVersion;
        unit.name = StarterVersionFile(m_options.starter);
        // m_starterSource stays -1 when the game folder holds no version file.
        unit.source = m_starterSource;
        AddUnit(unit, unit.name);
    }

    // A player's path is the install root + name (+ suffix, a file the client makes beside it).
    void CheckLength(const std::string& name, std::size_t suffix, const std::string& suffixWhat,
                     const std::string& shown = {}) {
        // For example, a root of 47 plus a 209-character name plus the 2-character ".d" gives 258,
        // which is allowed. A 211-character name gives 260, which is refused and passes the limit
        // by 1.
        const std::size_t length = m_options.rootLength + name.size() + suffix;
        if (length <= kLongestClientPath) return;
        std::string why = "is " + std::to_string(name.size()) + " characters; below an install folder of " +
                          std::to_string(m_options.rootLength) + " characters ";
        why += suffix == 0 ? "it" : suffixWhat;
        why += " passes the client's limit of 259 characters by " + std::to_string(length - kLongestClientPath);
        Problem(shown.empty() ? name : shown, why);
    }

    // Names that meet on a player's disk: Windows ignores case, and a name cannot be a file and a
    // folder at once. The client's own files in the game folder are taken.
    void CheckPlayerNames() {
        // Keys are folded by FoldCp1250Case, so "A.exe" and "a.EXE" share one key. The value is
        // the text a problem shows.
        std::map<std::string, std::string> files;  // folded name -> what it is
        auto add = [&](const std::string& name, const std::string& what) {
            const auto [at, added] = files.emplace(FoldCp1250Case(name), what);
            if (!added) Problem(what, "is the same file on Windows as " + at->second + " (Windows ignores case)");
        };
        for (const ManifestPlan& manifest : m_plan.manifests) {
            // The client's own files go in first, so a game file that collides with one of them is
            // reported against the client's file.
            for (const char* suffix : {".cfg", ".cfg.new", ".cfg.his", ".cfg.his.tmp"})
                add(manifest.name + suffix, manifest.name + suffix + " (a manifest file the client keeps)");
        }
        const std::string starter = m_options.starter + "/" + m_options.starter;
        add(starter + ".exe", starter + ".exe (the running launcher, which the update cannot replace)");
        add(starter + ".x", starter + ".x (the client's install marker)");
        add(starter + ".ver", starter + ".ver (the client's own version file)");
        for (const Unit& unit : m_plan.units) {
            // A unit without a source, such as a pack, is shown by its own name.
            add(unit.name, unit.source >= 0 ? m_sources[unit.source].relative : unit.name);
            m_plan.playerFiles.insert(FoldCp1250Case(unit.name));
            for (int entry : unit.entries) {
                add(m_sources[entry].name, m_sources[entry].relative);
                m_plan.playerFiles.insert(FoldCp1250Case(m_sources[entry].name));
            }
        }
        // Every prefix that ends before a '/' is looked up, so "maps/x.bin" checks "maps", and a
        // file named "maps" in any case is refused.
        for (const auto& [folded, what] : files) {
            for (std::size_t slash = folded.find('/'); slash != std::string::npos;
                 slash = folded.find('/', slash + 1)) {
                const auto file = files.find(folded.substr(0, slash));
                if (file != files.end())
                    Problem(file->second, "is a file, but " + what + " needs a folder of that name");
            }
        }
    }

    // Names that meet on the mirrors, which compare bytes exactly.
    void CheckServerNames() {
        std::set<std::string> names;
        for (const Unit& unit : m_plan.units) names.insert(unit.name);
        for (const Unit& unit : m_plan.units) {
            const std::string shown = unit.source >= 0 ? m_sources[unit.source].relative : unit.name;
            // A unit with hasVariant is also served under name + kVariantSuffix, so a real unit of
            // that name would collide with it. The same holds for the ".d" name the client
            // inflates into.
            if (unit.hasVariant && names.count(unit.name + kVariantSuffix))
                Problem(unit.name + kVariantSuffix, "is the compressed variant the mirrors serve for " + shown);
            if (names.count(unit.name + std::string(kInflateSuffix)))
                Problem(unit.name + std::string(kInflateSuffix), "is the name the client inflates " + shown + " into");
        }
    }

    const std::vector<SourceFile>& m_sources;
    const PlanOptions& m_options;
    Plan& m_plan;
    std::vector<std::string>& m_problems;
    // The --pack and --include folders, converted, freed of duplicates and sorted.
    std::vector<std::string> m_packs, m_includes;
    // Source indexes for each pack, in the same order as m_packs.
    std::vector<std::vector<int>> m_packEntries;
    // Parent manifest index for each manifest. The top's entry is 0, which ends the walk in
    // AddIncludes.
    std::vector<int> m_parent{0};
    int m_starterSource = -1;
};

}  // namespace

void MakePlan(const std::vector<SourceFile>& sources, const PlanOptions& options, Plan& plan,
              std::vector<std::string>& problems) {
    // The plan is reset, but problems are appended to, so any problems already in the caller's
    // vector stay.
    plan = Plan();
    CPlanner(sources, options, plan, problems).Run();
}

bool HasCompressedVariant(std::string_view name) {
    // A case-sensitive suffix match with at least one character before the suffix: "x.exe" has a
    // variant, while ".exe" and "X.EXE" do not.
    return (name.size() > 5 && EndsWith(name, ".pack")) || (name.size() > 4 && EndsWith(name, ".exe"));
}

// For a starter "s" this gives "s/s.nv".
std::string StarterVersionFile(const std::string& starter) {
    return starter + "/" + starter + ".nv";
}
