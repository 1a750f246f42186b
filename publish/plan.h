// What one publication consists of, decided from the list of game files and the options before
// anything is read or written: which files travel alone, which in pack archives, which manifest
// lists each, and whether every name survives the trip to a player's Windows disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "publish/name_rules.h"
#include "publish/source_tree.h"

// Nested "include common:" manifests below the top one that the client follows.
inline constexpr int kDeepestInclude = 15;

struct PlanOptions {
    std::string manifest = "wejscie-g";  // top manifest name, without ".cfg" (UTF-8)
    std::vector<std::string> packs;      // game folders delivered as one pack archive each (UTF-8)
    std::vector<std::string> includes;   // game folders described by their own manifest (UTF-8)
    std::string starter = "rudedav-e";   // the launcher's folder and file stem
    bool hasStarterVersion = false;      // publish the launcher's new-version line
    std::uint32_t starterVersion = 0;
    std::size_t rootLength = kDefaultRootLength;  // characters of a player's install root
};

enum class UnitKind {
    File,            // one game file
    Pack,            // a pack archive built from a game folder
    StarterVersion,  // the launcher's new-version file; its number is the launcher's version
};

// One "file:" line and the file the mirrors serve for it.
struct Unit {
    UnitKind kind = UnitKind::File;
    std::string name;          // CP1250 relative name: in the manifest line and on the mirrors
    int manifest = 0;          // index into Plan::manifests of the manifest listing it
    int source = -1;           // File, StarterVersion: index into the sources; -1: generated
    std::vector<int> entries;  // Pack: indexes into the sources, in name order
    bool hasVariant = false;   // the client asks for name + ".comp" first
};

struct ManifestPlan {
    std::string name;           // CP1250, without ".cfg"
    std::string folder;         // the sub-tree it lists, ending in "/"; "" for the top manifest
    std::vector<int> includes;  // manifests it includes, in name order
};

struct Plan {
    std::vector<ManifestPlan> manifests;  // [0] is the top manifest
    std::vector<Unit> units;              // in name order
    // Every game-file name a player holds after the update (units and pack entries), folded by
    // FoldCp1250Case: a "delete absolete:" line must never hit one of these.
    std::set<std::string> playerFiles;
};

// Builds the plan. Every reason to refuse the publication goes to problems as
// "<name>: <why>" (or "--pack <dir>: <why>"); the plan is usable only when none was added.
void MakePlan(const std::vector<SourceFile>& sources, const PlanOptions& options, Plan& plan,
              std::vector<std::string>& problems);

// True when the client asks for name + ".comp" before name: names ending in ".exe" or ".pack",
// compared case-sensitively as the client does (so "X.EXE" has no variant).
bool HasCompressedVariant(std::string_view name);
inline constexpr char kVariantSuffix[] = ".comp";

// The launcher's new-version file, starter + "/" + starter + ".nv".
std::string StarterVersionFile(const std::string& starter);
