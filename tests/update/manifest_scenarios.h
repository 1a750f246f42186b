// The manifest scenarios: one table of game sets, published files and manifests with what one
// pass must leave behind. The same rows run natively against an in-memory host
// (interpreter_test.cpp) and under Wine through UpdateGameSet, the real fetcher and the test
// server (manifest_scenarios_win_test.cpp).
//
// Every row runs the top manifest "top" (so "top.cfg", "top.cfg.new", "top.cfg.his") with the
// starter name "rudedav-e". Names are relative to the game set's folder; "after" is the whole
// game set once the pass is over, so a file that should be untouched, created, replaced or
// deleted is checked either way. History files are compared line by line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace manifest_scenarios {

// One file as a name and its exact bytes; the same shape serves the server's published files, the
// game set before the pass and the game set expected after it.
struct FileEntry {
    // Relative with '/' separators and possibly nested, as 'sub/dir/b.dat'; '../victim.dat' names
    // a file beside the game set's folder, which the delete rows expect to be left alone.
    std::string name;
    // Raw bytes, so it can hold a pack archive built by PackArchive or single-byte code page
    // letters such as '\xB9'; an empty string stands for an existing empty file.
    std::string content;
};
using Files = std::vector<FileEntry>;

struct Scenario {
    const char* title;
    Files server;                      // what both mirrors publish
    // Left empty for a first pass with no local manifest and no history. A hand-edited history
    // given here is expected back with blank and comment lines dropped and each entry normalised,
    // even when the pass adds nothing.
    Files before;                      // the game set before the pass
    // Making "top.cfg.his" or "top.cfg" a folder gives -3 before any file line is fetched; making
    // "top.cfg.his.tmp" a folder gives -3 only after a complete pass, with the manifest already
    // replaced and the old history kept.
    std::vector<std::string> folders;  // names that are folders, before and after (unopenable files)
    // With "top.cfg.his" held open, the row expects result 0 yet the old history still in place
    // and the new one left as "top.cfg.his.tmp".
    std::vector<std::string> heldOpen; // files of "before" another program holds open without delete sharing
    // A ';'-separated list read by "if ext defined". The rows show the first occurrence of the
    // name decides: 'lang_pl' and 'a;lang_pl;b' are true, 'xlang_pl;lang_pl' is false because the
    // first hit follows 'x', 'lang_pl_x' is false because the hit does not end at ';' or the end,
    // and an empty list makes every such test false.
    std::string extensions = "lang_pl";
    // Compared with each active "ena:" value. Rows expect threshold 0 to stop at 5 and go on at
    // 11, threshold 5 to go on at 5 and stop at 4, threshold 3 to go on at 10, and 0 or a negative
    // value to stop whatever the threshold. A stop returns 0 with the served manifest left as
    // ".new" and the old manifest and history untouched, so files fetched before the stop are kept
    // but not recorded.
    int threshold = 0;
    // Faults only the in-memory host can produce; such rows are skipped under Wine.
    bool fetchedManifestUnreadable = false;
    // Set in the other "-2" row: the files are fetched and the manifest replaced, but the old
    // history stays in force.
    bool historyWriteFails = false;

    int result = 0;
    // Every request, repeats included: in the include row "a.dat" is asked twice because top.cfg
    // and common.cfg each keep their own processed list. A refused name is never requested, so the
    // '../evil.dat' row stops after "a.dat" with -102 and "b.dat" is not reached.
    std::vector<std::string> fetched;  // relative names requested, in order
    // A file left out of this list must not exist after the pass, so a missing ".new" means it
    // replaced the manifest and a missing archive means unpack removed it. A history given as ""
    // must exist and be empty, as after a pass whose lines were all inactive or includes.
    Files after;
    // Only values from active lines count, so an "ena:" inside a false condition adds nothing; the
    // value that stops the pass is reported too, as in {5, 4}.
    std::vector<int> ena;              // "ena:" values reported, in order (in-memory host only)
};

// A pack archive: the leading byte, then per entry the name length, the name, the data length
// (32-bit little-endian) and the data.
inline std::string PackArchive(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The archive starts with this one byte even when there are no entries, in which case it is
    // the whole result.
    std::string bytes(1, '\x01');
    // Entries are written in the given order and repeated names are not checked, so a row could
    // place the same name twice.
    for (const auto& [name, data] : entries) {
        // The name length takes one byte, so names in the rows stay under 256 bytes; the name
        // follows without a terminator.
        bytes.push_back(static_cast<char>(name.size()));
        bytes += name;
        const std::uint32_t size = static_cast<std::uint32_t>(data.size());
        // Lowest byte first: 258 bytes of data, 0x102, are written as 02 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((size >> shift) & 0xFF));
        // Data follows as is; an empty entry has a zero length and no data, as "empty.txt" in the
        // unpack row.
        bytes += data;
    }
    return bytes;
}

// A chain of manifests: top includes <stem>1 on line 2, each <stem>i includes <stem>i+1 on line
// 1, and <stem>last holds lastLine. The files "deep.dat" and "after.dat" are published too.
inline Files IncludeChain(const std::string& stem, int last, const std::string& lastLine) {
    Files files{{"top.cfg", "# chain\ninclude common: " + stem + "1\nfile: 1 after.dat\n"},
                {"after.dat", "after"},
                {"deep.dat", "DEEP"}};
    // For IncludeChain("d", 3, L): d1.cfg includes d2, d2.cfg includes d3, and d3.cfg holds L. The
    // include line names no ".cfg"; the published file name adds it. With last below 1 no chain
    // file is published, so top's include names an unpublished manifest.
    for (int i = 1; i <= last; ++i) {
        // Each level before the last gets a single include line for the next number; only the last
        // gets lastLine, and both end with a line feed.
        const std::string content =
            i < last ? "include common: " + stem + std::to_string(i + 1) + "\n" : lastLine + "\n";
        files.push_back({stem + std::to_string(i) + ".cfg", content});
    }
    return files;
}

// top.cfg, then stem1.cfg to stem<count>.cfg in order; count may be below the chain length when a
// deeper level is refused before it is requested, as the 17-level row passes 16.
inline std::vector<std::string> ChainFetches(const std::string& stem, int count) {
    std::vector<std::string> fetched{"top.cfg"};
    for (int i = 1; i <= count; ++i) fetched.push_back(stem + std::to_string(i) + ".cfg");
    return fetched;
}

// What a chain leaves: every manifest's fetched copy, and after a failure its history.
inline Files ChainAfter(const std::string& stem, int count, bool succeeded, const Files& extra) {
    // extra comes first, then each level's manifest and history, so "after" lists top's own files
    // before the chain.
    Files after = extra;
    for (int i = 1; i <= count; ++i) {
        const std::string cfg = stem + std::to_string(i) + ".cfg";
        // On success the last level is expected to hold "file: 1 deep.dat", fixed here, so this
        // matches only an IncludeChain whose lastLine is that text. After a failure every listed
        // level, the last too, holds its include of the next, since the failing level is the one
        // whose include names a level never fetched.
        const std::string content =
            i < count || !succeeded ? "include common: " + stem + std::to_string(i + 1) + "\n" : "file: 1 deep.dat\n";
        // A completed level's ".new" has replaced its manifest; a failed level leaves the served
        // copy as ".new".
        after.push_back({succeeded ? cfg : cfg + ".new", content});
        // Include lines are not recorded, so every history is empty except, on success, the last
        // level's, which records deep.dat.
        after.push_back({cfg + ".his", i == count && succeeded ? "file: 1 deep.dat\n" : ""});
    }
    return after;
}

// Built on the first call into a function-local static and returned by reference, so every caller
// reads the same vector in the same row order.
inline const std::vector<Scenario>& Scenarios() {
    static const std::vector<Scenario> table = {
        // ---- Normalisation and the history --------------------------------------------------
        {.title = "comments and blank lines only: manifest replaced, history rewritten unchanged",
         .server = {{"top.cfg", "# nothing to do\n\n   \t\n  # indented comment\n"}},
         .before = {{"top.cfg", "old manifest\n"}, {"top.cfg.his", "file: 1 a.dat\n"}, {"a.dat", "A"}},
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "# nothing to do\n\n   \t\n  # indented comment\n"},
                   {"top.cfg.his", "file: 1 a.dat\n"},
                   {"a.dat", "A"}}},
        {.title = "first pass of a new game set creates manifest and history",
         .server = {{"top.cfg", "file: 1 a.dat\nfile: 4 sub/dir/b.dat\n"}, {"a.dat", "A"}, {"sub/dir/b.dat", "B"}},
         .fetched = {"top.cfg", "a.dat", "sub/dir/b.dat"},
         .after = {{"top.cfg", "file: 1 a.dat\nfile: 4 sub/dir/b.dat\n"},
                   {"top.cfg.his", "file: 1 a.dat\nfile: 4 sub/dir/b.dat\n"},
                   {"a.dat", "A"},
                   {"sub/dir/b.dat", "B"}}},
        {.title = "history hit is not fetched; the same file under a new number is, recorded beside",
         .server = {{"top.cfg", "file: 1 a.dat\nfile: 2 a.dat\n"}, {"a.dat", "A2"}},
         .before = {{"top.cfg.his", "file: 1 a.dat\n"}, {"a.dat", "A1"}},
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg", "file: 1 a.dat\nfile: 2 a.dat\n"},
                   {"top.cfg.his", "file: 1 a.dat\nfile: 2 a.dat\n"},
                   {"a.dat", "A2"}}},
        {.title = "'file: 7 a.dat # note' is the line 'file: 7 a.dat'",
         .server = {{"top.cfg", "file: 7 a.dat # note\n"}, {"a.dat", "new"}},
         .before = {{"top.cfg.his", "file: 7 a.dat\n"}, {"a.dat", "old"}},
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "file: 7 a.dat # note\n"}, {"top.cfg.his", "file: 7 a.dat\n"}, {"a.dat", "old"}}},
        {.title = "white space around a line and CR LF line ends are not part of it",
         .server = {{"top.cfg", " \t file: 7 a.dat \t\r\nfile: 8 b.dat\r\n"}, {"b.dat", "B"}},
         .before = {{"top.cfg.his", "file: 7 a.dat\n"}},
         .fetched = {"top.cfg", "b.dat"},
         .after = {{"top.cfg", " \t file: 7 a.dat \t\r\nfile: 8 b.dat\r\n"},
                   {"top.cfg.his", "file: 7 a.dat\nfile: 8 b.dat\n"},
                   {"b.dat", "B"}}},
        {.title = "a hand-edited history: blank lines and comments dropped, entries normalised",
         .server = {{"top.cfg", "file: 3 a.bin\nfile: 4 b.bin\n"}, {"b.bin", "B"}},
         .before = {{"top.cfg.his", "\n   \nfile: 3 a.bin # old\n# a note\n"}},
         .fetched = {"top.cfg", "b.bin"},
         .after = {{"top.cfg", "file: 3 a.bin\nfile: 4 b.bin\n"}, {"top.cfg.his", "file: 3 a.bin\nfile: 4 b.bin\n"}, {"b.bin", "B"}}},
        {.title = "a line that occurs twice in one manifest is fetched once",
         .server = {{"top.cfg", "file: 3 b.dat\nfile: 3 b.dat\n"}, {"b.dat", "B"}},
         .fetched = {"top.cfg", "b.dat"},
         .after = {{"top.cfg", "file: 3 b.dat\nfile: 3 b.dat\n"}, {"top.cfg.his", "file: 3 b.dat\n"}, {"b.dat", "B"}}},
        {.title = "the spacing of a line is part of its identity: 'file:  7' is fetched again",
         .server = {{"top.cfg", "file:  7 a.dat\n"}, {"a.dat", "A"}},
         .before = {{"top.cfg.his", "file: 7 a.dat\n"}},
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg", "file:  7 a.dat\n"}, {"top.cfg.his", "file: 7 a.dat\nfile:  7 a.dat\n"}, {"a.dat", "A"}}},
        {.title = "scanf reading: 'file:7a.dat' is file 7 named a.dat; lines without two fields are ignored",
         .server = {{"top.cfg", "file:7a.dat\nfile: 9\nfile: x b.dat\nFILE: 1 c.dat\nfile 1 d.dat\n"}, {"a.dat", "A"}},
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg", "file:7a.dat\nfile: 9\nfile: x b.dat\nFILE: 1 c.dat\nfile 1 d.dat\n"},
                   {"top.cfg.his", "file:7a.dat\n"},
                   {"a.dat", "A"}}},

        // ---- Conditions ---------------------------------------------------------------------
        {.title = "'if was processed file: 7 a.dat' is false against 'file:  7 a.dat' (two blanks)",
         .server = {{"top.cfg", "if was processed file: 7 a.dat\nfile: 1 x.dat\nendif\nfile: 1 y.dat\n"},
                    {"x.dat", "X"},
                    {"y.dat", "Y"}},
         .before = {{"top.cfg.his", "file:  7 a.dat\n"}},
         .fetched = {"top.cfg", "y.dat"},
         .after = {{"top.cfg", "if was processed file: 7 a.dat\nfile: 1 x.dat\nendif\nfile: 1 y.dat\n"},
                   {"top.cfg.his", "file:  7 a.dat\nfile: 1 y.dat\n"},
                   {"y.dat", "Y"}}},
        {.title = "'if was processed file: 7 a.dat' is true against 'file: 7 a.dat'",
         .server = {{"top.cfg", "if was processed file: 7 a.dat\nfile: 1 x.dat\nendif\n"}, {"x.dat", "X"}},
         .before = {{"top.cfg.his", "file: 7 a.dat\n"}},
         .fetched = {"top.cfg", "x.dat"},
         .after = {{"top.cfg", "if was processed file: 7 a.dat\nfile: 1 x.dat\nendif\n"},
                   {"top.cfg.his", "file: 7 a.dat\nfile: 1 x.dat\n"},
                   {"x.dat", "X"}}},
        {.title = "the prefix is cut by count: a condition with doubled blanks compares a shifted text",
         .server = {{"top.cfg", "if  was processed file: 7 a.dat\nfile: 1 x.dat\nendif\n"}, {"x.dat", "X"}},
         .before = {{"top.cfg.his", "file: 7 a.dat\n"}},
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "if  was processed file: 7 a.dat\nfile: 1 x.dat\nendif\n"},
                   {"top.cfg.his", "file: 7 a.dat\n"}}},
        {.title = "local and not-processed conditions: history versus this pass",
         .server = {{"top.cfg",
                     "file: 1 b.dat\n"
                     "if was local processed file: 1 b.dat\nfile: 1 lb.dat\nendif\n"
                     "if was local processed file: 1 a.dat\nfile: 1 la.dat\nendif\n"
                     "if was not local processed file: 1 a.dat\nfile: 1 nla.dat\nendif\n"
                     "if was not local processed file: 1 b.dat\nfile: 1 nlb.dat\nendif\n"
                     "if was not processed file: 1 a.dat\nfile: 1 npa.dat\nendif\n"
                     "if was not processed file: 1 z.dat\nfile: 1 npz.dat\nendif\n"},
                    {"b.dat", "B"}, {"lb.dat", "LB"}, {"la.dat", "LA"}, {"nla.dat", "NLA"},
                    {"nlb.dat", "NLB"}, {"npa.dat", "NPA"}, {"npz.dat", "NPZ"}},
         .before = {{"top.cfg.his", "file: 1 a.dat\n"}},
         .fetched = {"top.cfg", "b.dat", "lb.dat", "nla.dat", "npz.dat"},
         .after = {{"top.cfg",
                    "file: 1 b.dat\n"
                    "if was local processed file: 1 b.dat\nfile: 1 lb.dat\nendif\n"
                    "if was local processed file: 1 a.dat\nfile: 1 la.dat\nendif\n"
                    "if was not local processed file: 1 a.dat\nfile: 1 nla.dat\nendif\n"
                    "if was not local processed file: 1 b.dat\nfile: 1 nlb.dat\nendif\n"
                    "if was not processed file: 1 a.dat\nfile: 1 npa.dat\nendif\n"
                    "if was not processed file: 1 z.dat\nfile: 1 npz.dat\nendif\n"},
                   {"top.cfg.his", "file: 1 a.dat\nfile: 1 b.dat\nfile: 1 lb.dat\nfile: 1 nla.dat\nfile: 1 npz.dat\n"},
                   {"b.dat", "B"}, {"lb.dat", "LB"}, {"nla.dat", "NLA"}, {"npz.dat", "NPZ"}}},
        {.title = "two conditions in a row: the second only counts when the first held; one endif ends both",
         .server = {{"top.cfg",
                     "if ext defined lang_en\nif ext defined lang_pl\nfile: 1 x.dat\nendif\n"
                     "if ext defined lang_pl\nif ext defined lang_en\nfile: 1 y.dat\nendif\n"
                     "if ext defined lang_pl\nif ext defined lang_pl\nfile: 1 z.dat\nendif\n"
                     "file: 1 after.dat\n"},
                    {"x.dat", "X"}, {"y.dat", "Y"}, {"z.dat", "Z"}, {"after.dat", "AFTER"}},
         .fetched = {"top.cfg", "z.dat", "after.dat"},
         .after = {{"top.cfg",
                    "if ext defined lang_en\nif ext defined lang_pl\nfile: 1 x.dat\nendif\n"
                    "if ext defined lang_pl\nif ext defined lang_en\nfile: 1 y.dat\nendif\n"
                    "if ext defined lang_pl\nif ext defined lang_pl\nfile: 1 z.dat\nendif\n"
                    "file: 1 after.dat\n"},
                   {"top.cfg.his", "file: 1 z.dat\nfile: 1 after.dat\n"},
                   {"z.dat", "Z"}, {"after.dat", "AFTER"}}},
        {.title = "inactive region: no directive acts, a condition there changes nothing, endif re-activates",
         .server = {{"top.cfg",
                     "if ext defined lang_en\n"
                     "if was not processed file: 1 q.dat\n"
                     "file: 1 x.dat\ninclude common: never\nunpack: p.pck\ndelete absolete: keep.dat\nena: 1\n"
                     "endif\nendif\nfile: 1 y.dat\n"},
                    {"x.dat", "X"}, {"y.dat", "Y"}, {"never.cfg", "file: 1 n.dat\n"}},
         .before = {{"keep.dat", "K"}, {"p.pck", PackArchive({{"u.dat", "U"}})}},
         .fetched = {"top.cfg", "y.dat"},
         .after = {{"top.cfg",
                    "if ext defined lang_en\n"
                    "if was not processed file: 1 q.dat\n"
                    "file: 1 x.dat\ninclude common: never\nunpack: p.pck\ndelete absolete: keep.dat\nena: 1\n"
                    "endif\nendif\nfile: 1 y.dat\n"},
                   {"top.cfg.his", "file: 1 y.dat\n"},
                   {"y.dat", "Y"}, {"keep.dat", "K"}, {"p.pck", PackArchive({{"u.dat", "U"}})}}},
        {.title = "if ext defined, list 'lang_pl': true",
         .server = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\n"}, {"pl.dat", "PL"}},
         .extensions = "lang_pl",
         .fetched = {"top.cfg", "pl.dat"},
         .after = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\n"}, {"top.cfg.his", "file: 1 pl.dat\n"}, {"pl.dat", "PL"}}},
        {.title = "if ext defined, list 'xlang_pl;lang_pl': false, only the first occurrence counts",
         .server = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\n"}, {"pl.dat", "PL"}},
         .extensions = "xlang_pl;lang_pl",
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\n"}, {"top.cfg.his", ""}}},
        {.title = "if ext defined, list 'a;lang_pl;b': true",
         .server = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\n"}, {"pl.dat", "PL"}},
         .extensions = "a;lang_pl;b",
         .fetched = {"top.cfg", "pl.dat"},
         .after = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\n"}, {"top.cfg.his", "file: 1 pl.dat\n"}, {"pl.dat", "PL"}}},
        {.title = "if ext defined, list 'lang_pl_x': false, the token must end at ';' or the end",
         .server = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\n"}, {"pl.dat", "PL"}},
         .extensions = "lang_pl_x",
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\n"}, {"top.cfg.his", ""}}},
        {.title = "no extension list: every 'if ext defined' is false",
         .server = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\nif ext defined x\nfile: 1 x.dat\nendif\n"}},
         .extensions = "",
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "if ext defined lang_pl\nfile: 1 pl.dat\nendif\nif ext defined x\nfile: 1 x.dat\nendif\n"},
                   {"top.cfg.his", ""}}},

        // ---- ena: ---------------------------------------------------------------------------
        {.title = "'ena: 5' with threshold 0 returns 0 at once: .new stays, old manifest and history stay",
         .server = {{"top.cfg", "file: 1 a.dat\nena: 5\nfile: 1 b.dat\n"}, {"a.dat", "A"}, {"b.dat", "B"}},
         .before = {{"top.cfg", "old\n"}, {"top.cfg.his", "file: 1 old.dat\n"}},
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg", "old\n"},
                   {"top.cfg.new", "file: 1 a.dat\nena: 5\nfile: 1 b.dat\n"},
                   {"top.cfg.his", "file: 1 old.dat\n"},
                   {"a.dat", "A"}},
         .ena = {5}},
        {.title = "'ena: 11' goes on with the next line",
         .server = {{"top.cfg", "file: 1 a.dat\nena: 11\nfile: 1 b.dat\n"}, {"a.dat", "A"}, {"b.dat", "B"}},
         .fetched = {"top.cfg", "a.dat", "b.dat"},
         .after = {{"top.cfg", "file: 1 a.dat\nena: 11\nfile: 1 b.dat\n"},
                   {"top.cfg.his", "file: 1 a.dat\nfile: 1 b.dat\n"},
                   {"a.dat", "A"}, {"b.dat", "B"}},
         .ena = {11}},
        {.title = "a negative 'ena:' returns at once whatever the threshold",
         .server = {{"top.cfg", "ena: -7\nfile: 1 a.dat\n"}, {"a.dat", "A"}},
         .threshold = 3,
         .fetched = {"top.cfg"},
         .after = {{"top.cfg.new", "ena: -7\nfile: 1 a.dat\n"}},
         .ena = {-7}},
        {.title = "'ena: 0' returns at once",
         .server = {{"top.cfg", "ena: 0\nfile: 1 a.dat\n"}, {"a.dat", "A"}},
         .fetched = {"top.cfg"},
         .after = {{"top.cfg.new", "ena: 0\nfile: 1 a.dat\n"}},
         .ena = {0}},
        {.title = "threshold 5: 'ena: 5' goes on (threshold not above it), 'ena: 4' returns",
         .server = {{"top.cfg", "ena: 5\nfile: 1 a.dat\nena: 4\nfile: 1 b.dat\n"}, {"a.dat", "A"}, {"b.dat", "B"}},
         .threshold = 5,
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg.new", "ena: 5\nfile: 1 a.dat\nena: 4\nfile: 1 b.dat\n"}, {"a.dat", "A"}},
         .ena = {5, 4}},
        {.title = "'ena: 10' with threshold 3 goes on",
         .server = {{"top.cfg", "ena: 10\nfile: 1 a.dat\n"}, {"a.dat", "A"}},
         .threshold = 3,
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg", "ena: 10\nfile: 1 a.dat\n"}, {"top.cfg.his", "file: 1 a.dat\n"}, {"a.dat", "A"}},
         .ena = {10}},

        // ---- Failures -----------------------------------------------------------------------
        {.title = "top manifest not published: -1, nothing touched",
         .server = {{"a.dat", "A"}},
         .before = {{"top.cfg", "old\n"}, {"top.cfg.his", "file: 1 a.dat\n"}},
         .result = -1,
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "old\n"}, {"top.cfg.his", "file: 1 a.dat\n"}}},
        {.title = "fetch failure on line 12: -112, earlier files recorded, old manifest and .new kept",
         .server = {{"top.cfg",
                     "# demo set\nfile: 1 a.dat\n\nif ext defined lang_pl\nfile: 1 b.dat\nendif\n# padding\n"
                     "delete absolete: nothing.dat\n   \nena: 11\nfile: 1 c.dat   \nfile: 1 missing.dat\nfile: 1 d.dat\n"},
                    {"a.dat", "A"}, {"b.dat", "B"}, {"c.dat", "C"}, {"d.dat", "D"}},
         .before = {{"top.cfg", "old\n"}, {"top.cfg.his", "file: 9 z.dat\n"}},
         .result = -112,
         .fetched = {"top.cfg", "a.dat", "b.dat", "c.dat", "missing.dat"},
         .after = {{"top.cfg", "old\n"},
                   {"top.cfg.new",
                    "# demo set\nfile: 1 a.dat\n\nif ext defined lang_pl\nfile: 1 b.dat\nendif\n# padding\n"
                    "delete absolete: nothing.dat\n   \nena: 11\nfile: 1 c.dat   \nfile: 1 missing.dat\nfile: 1 d.dat\n"},
                   {"top.cfg.his", "file: 9 z.dat\nfile: 1 a.dat\nfile: 1 b.dat\nfile: 1 c.dat\n"},
                   {"a.dat", "A"}, {"b.dat", "B"}, {"c.dat", "C"}},
         .ena = {11}},
        {.title = "history that exists but cannot be read: -3 before any file",
         .server = {{"top.cfg", "file: 1 a.dat\n"}, {"a.dat", "A"}},
         .before = {{"top.cfg", "old\n"}},
         .folders = {"top.cfg.his"},
         .result = -3,
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "old\n"}, {"top.cfg.new", "file: 1 a.dat\n"}}},
        {.title = "local manifest that exists but cannot be read: -3 before any file",
         .server = {{"top.cfg", "file: 1 a.dat\n"}, {"a.dat", "A"}},
         .before = {{"top.cfg.his", "file: 0 x.dat\n"}},
         .folders = {"top.cfg"},
         .result = -3,
         .fetched = {"top.cfg"},
         .after = {{"top.cfg.new", "file: 1 a.dat\n"}, {"top.cfg.his", "file: 0 x.dat\n"}}},
        {.title = "temporary history not creatable: -3 after a complete pass, old history in force",
         .server = {{"top.cfg", "file: 1 a.dat\n"}, {"a.dat", "A"}},
         .before = {{"top.cfg", "old\n"}, {"top.cfg.his", "file: 0 x.dat\n"}},
         .folders = {"top.cfg.his.tmp"},
         .result = -3,
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg", "file: 1 a.dat\n"}, {"top.cfg.his", "file: 0 x.dat\n"}, {"a.dat", "A"}}},
        {.title = "fetched manifest that cannot be opened: -2",
         .server = {{"top.cfg", "file: 1 a.dat\n"}, {"a.dat", "A"}},
         .before = {{"top.cfg", "old\n"}},
         .fetchedManifestUnreadable = true,
         .result = -2,
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "old\n"}, {"top.cfg.new", "file: 1 a.dat\n"}}},
        {.title = "history write failing: -2, old history in force",
         .server = {{"top.cfg", "file: 1 a.dat\n"}, {"a.dat", "A"}},
         .before = {{"top.cfg.his", "file: 0 x.dat\n"}},
         .historyWriteFails = true,
         .result = -2,
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg", "file: 1 a.dat\n"}, {"top.cfg.his", "file: 0 x.dat\n"}, {"a.dat", "A"}}},

        {.title = "history that cannot be replaced: the pass stands, the new history stays beside it",
         .server = {{"top.cfg", "file: 1 a.dat\nfile: 1 b.dat\n"}, {"a.dat", "A"}, {"b.dat", "B"}},
         .before = {{"top.cfg", "old\n"}, {"top.cfg.his", "file: 1 a.dat\n"}},
         .heldOpen = {"top.cfg.his"},
         .fetched = {"top.cfg", "b.dat"},
         .after = {{"top.cfg", "file: 1 a.dat\nfile: 1 b.dat\n"},
                   {"top.cfg.his", "file: 1 a.dat\n"},
                   {"top.cfg.his.tmp", "file: 1 a.dat\nfile: 1 b.dat\n"},
                   {"b.dat", "B"}}},
        {.title = "foreign and hand-written history lines survive the rewrite, normalised",
         .server = {{"top.cfg", "# nothing new\nfile: 1 a.dat\n"}, {"a.dat", "A"}},
         .before = {{"top.cfg.his", "note: by hand  # why\n\nfile: 1 a.dat\n  if was processed file: 1 z.dat\nfile: 9 \n"}},
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "# nothing new\nfile: 1 a.dat\n"},
                   {"top.cfg.his", "note: by hand\nfile: 1 a.dat\nif was processed file: 1 z.dat\nfile: 9\n"}}},

        // ---- include common: ----------------------------------------------------------------
        {.title = "include: the nested manifest keeps its own files and processed list",
         .server = {{"top.cfg", "file: 1 a.dat\ninclude common: common\nfile: 1 t.dat\n"},
                    {"common.cfg", "file: 1 a.dat\nfile: 1 c.dat\n"},
                    {"a.dat", "A"}, {"c.dat", "C"}, {"t.dat", "T"}},
         .before = {{"common.cfg.his", "file: 1 c.dat\n"}},
         .fetched = {"top.cfg", "a.dat", "common.cfg", "a.dat", "t.dat"},
         .after = {{"top.cfg", "file: 1 a.dat\ninclude common: common\nfile: 1 t.dat\n"},
                   {"top.cfg.his", "file: 1 a.dat\nfile: 1 t.dat\n"},
                   {"common.cfg", "file: 1 a.dat\nfile: 1 c.dat\n"},
                   {"common.cfg.his", "file: 1 c.dat\nfile: 1 a.dat\n"},
                   {"a.dat", "A"}, {"t.dat", "T"}}},
        {.title = "include whose file fails on its line 2: -(-102) - 1000 * (3 + 1000) on line 3",
         .server = {{"top.cfg", "file: 1 a.dat\n\ninclude common: common\nfile: 1 t.dat\n"},
                    {"common.cfg", "file: 1 c.dat\nfile: 1 gone.dat\n"},
                    {"a.dat", "A"}, {"c.dat", "C"}, {"t.dat", "T"}},
         .before = {{"top.cfg", "old\n"}},
         .result = -1002898,
         .fetched = {"top.cfg", "a.dat", "common.cfg", "c.dat", "gone.dat"},
         .after = {{"top.cfg", "old\n"},
                   {"top.cfg.new", "file: 1 a.dat\n\ninclude common: common\nfile: 1 t.dat\n"},
                   {"top.cfg.his", "file: 1 a.dat\n"},
                   {"common.cfg.new", "file: 1 c.dat\nfile: 1 gone.dat\n"},
                   {"common.cfg.his", "file: 1 c.dat\n"},
                   {"a.dat", "A"}, {"c.dat", "C"}}},
        {.title = "include of an unpublished manifest on line 3: 1 - 1000 * 1003",
         .server = {{"top.cfg", "# x\n# y\ninclude common: nowhere\nfile: 1 t.dat\n"}, {"t.dat", "T"}},
         .result = -1002999,
         .fetched = {"top.cfg", "nowhere.cfg"},
         .after = {{"top.cfg.new", "# x\n# y\ninclude common: nowhere\nfile: 1 t.dat\n"}, {"top.cfg.his", ""}}},
        {.title = "sixteen levels of include are allowed",
         .server = IncludeChain("d", 16, "file: 1 deep.dat"),
         .fetched = [] {
             auto fetched = ChainFetches("d", 16);
             fetched.push_back("deep.dat");
             fetched.push_back("after.dat");
             return fetched;
         }(),
         .after = [] {
             // Top's fetched copy replaces top.cfg and its history records only after.dat, because
             // the include line is not recorded.
             Files after = ChainAfter("d", 16, true,
                                      {{"top.cfg", "# chain\ninclude common: d1\nfile: 1 after.dat\n"},
                                       {"top.cfg.his", "file: 1 after.dat\n"},
                                       {"deep.dat", "DEEP"},
                                       {"after.dat", "after"}});
             return after;
         }()},
        {.title = "a seventeenth level fails its line; the failure composes up to -1001996",
         .server = IncludeChain("c", 17, "file: 1 deep.dat"),
         .result = -1001996,
         .fetched = ChainFetches("c", 16),
         .after = [] {
             Files after = ChainAfter("c", 16, false,
                                      {{"top.cfg.new", "# chain\ninclude common: c1\nfile: 1 after.dat\n"},
                                       {"top.cfg.his", ""}});
             return after;
         }()},
        {.title = "a manifest that includes itself fails that line: 4 - 1000 * 1001, composed again on top",
         .server = {{"top.cfg", "include common: loop\n"}, {"loop.cfg", "include common: loop\nfile: 1 a.dat\n"},
                    {"a.dat", "A"}},
         .result = -4,
         .fetched = {"top.cfg", "loop.cfg"},
         .after = {{"top.cfg.new", "include common: loop\n"}, {"top.cfg.his", ""},
                   {"loop.cfg.new", "include common: loop\nfile: 1 a.dat\n"}, {"loop.cfg.his", ""}}},
        {.title = "a cycle through another manifest is refused where it closes, whatever the letter case",
         .server = {{"top.cfg", "include common: a\n"}, {"a.cfg", "include common: b\n"},
                    {"b.cfg", "# back\ninclude common: A\n"}},
         .result = -2147483647 - 1,
         .fetched = {"top.cfg", "a.cfg", "b.cfg"},
         .after = {{"top.cfg.new", "include common: a\n"}, {"top.cfg.his", ""},
                   {"a.cfg.new", "include common: b\n"}, {"a.cfg.his", ""},
                   {"b.cfg.new", "# back\ninclude common: A\n"}, {"b.cfg.his", ""}}},
        {.title = "a cycle through the other separator is refused: 'sub/x' includes 'sub\\x'",
         .server = {{"top.cfg", "include common: sub/x\n"}, {"sub/x.cfg", "include common: sub\\x\nfile: 1 a.dat\n"},
                    {"a.dat", "A"}},
         .result = -4,
         .fetched = {"top.cfg", "sub/x.cfg"},
         .after = {{"top.cfg.new", "include common: sub/x\n"}, {"top.cfg.his", ""},
                   {"sub/x.cfg.new", "include common: sub\\x\nfile: 1 a.dat\n"}, {"sub/x.cfg.his", ""}}},
        {.title = "a composed failure that would come out positive stays a failure, the including pass stops",
         .server = {{"top.cfg", "include common: a\nfile: 1 after.dat\n"},
                    {"a.cfg", "include common: b\nfile: 1 after-a.dat\n"},
                    {"b.cfg", "# 1\n# 2\n# 3\n# 4\ninclude common: c\n"},
                    {"after.dat", "X"}, {"after-a.dat", "Y"}},
         .result = -2147483647 - 1,
         .fetched = {"top.cfg", "a.cfg", "b.cfg", "c.cfg"},
         .after = {{"top.cfg.new", "include common: a\nfile: 1 after.dat\n"}, {"top.cfg.his", ""},
                   {"a.cfg.new", "include common: b\nfile: 1 after-a.dat\n"}, {"a.cfg.his", ""},
                   {"b.cfg.new", "# 1\n# 2\n# 3\n# 4\ninclude common: c\n"}, {"b.cfg.his", ""}}},

        // ---- The starter's new version ------------------------------------------------------
        {.title = "'.nv' line skipped and not recorded while its number equals the '.ver' number",
         .server = {{"top.cfg", "file: 66 rudedav-e/rudedav-e.nv\n"}, {"rudedav-e/rudedav-e.nv", "NV"}},
         .before = {{"rudedav-e/rudedav-e.ver", "66\n"}},
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "file: 66 rudedav-e/rudedav-e.nv\n"}, {"top.cfg.his", ""},
                   {"rudedav-e/rudedav-e.ver", "66\n"}}},
        {.title = "'.nv' line with another number is fetched and recorded",
         .server = {{"top.cfg", "file: 67 rudedav-e/rudedav-e.nv\n"}, {"rudedav-e/rudedav-e.nv", "NV"}},
         .before = {{"rudedav-e/rudedav-e.ver", "66\n"}},
         .fetched = {"top.cfg", "rudedav-e/rudedav-e.nv"},
         .after = {{"top.cfg", "file: 67 rudedav-e/rudedav-e.nv\n"}, {"top.cfg.his", "file: 67 rudedav-e/rudedav-e.nv\n"},
                   {"rudedav-e/rudedav-e.ver", "66\n"}, {"rudedav-e/rudedav-e.nv", "NV"}}},
        {.title = "'.nv' line numbered 0 is skipped when there is no '.ver' file",
         .server = {{"top.cfg", "file: 0 rudedav-e/rudedav-e.nv\n"}, {"rudedav-e/rudedav-e.nv", "NV"}},
         .fetched = {"top.cfg"},
         .after = {{"top.cfg", "file: 0 rudedav-e/rudedav-e.nv\n"}, {"top.cfg.his", ""}}},
        {.title = "'.ver' read by its leading number: '66 beta' is 66; other files are not the starter's",
         .server = {{"top.cfg", "file: 66 rudedav-e/rudedav-e.nv\nfile: 66 other/rudedav-e.nv\n"},
                    {"rudedav-e/rudedav-e.nv", "NV"}, {"other/rudedav-e.nv", "O"}},
         .before = {{"rudedav-e/rudedav-e.ver", "66 beta\nsecond line\n"}},
         .fetched = {"top.cfg", "other/rudedav-e.nv"},
         .after = {{"top.cfg", "file: 66 rudedav-e/rudedav-e.nv\nfile: 66 other/rudedav-e.nv\n"},
                   {"top.cfg.his", "file: 66 other/rudedav-e.nv\n"},
                   {"rudedav-e/rudedav-e.ver", "66 beta\nsecond line\n"}, {"other/rudedav-e.nv", "O"}}},

        // ---- delete absolete: and unpack: ---------------------------------------------------
        {.title = "delete absolete: deletes the file; a missing one is no failure",
         .server = {{"top.cfg", "delete absolete: old.dat\ndelete absolete: never.dat\nfile: 1 a.dat\n"}, {"a.dat", "A"}},
         .before = {{"old.dat", "OLD"}, {"keep.dat", "K"}},
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg", "delete absolete: old.dat\ndelete absolete: never.dat\nfile: 1 a.dat\n"},
                   {"top.cfg.his", "file: 1 a.dat\n"}, {"keep.dat", "K"}, {"a.dat", "A"}}},
        {.title = "unpack: the archive's entries land in the game set, the archive goes",
         .server = {{"top.cfg", "file: 1 bundle.pck\nunpack: bundle.pck\nunpack: absent.pck\n"},
                    {"bundle.pck", PackArchive({{"data/x.txt", "X"}, {"y.txt", "YY"}, {"empty.txt", ""}})}},
         .fetched = {"top.cfg", "bundle.pck"},
         .after = {{"top.cfg", "file: 1 bundle.pck\nunpack: bundle.pck\nunpack: absent.pck\n"},
                   {"top.cfg.his", "file: 1 bundle.pck\n"},
                   {"data/x.txt", "X"}, {"y.txt", "YY"}, {"empty.txt", ""}}},

        // ---- Names from the server that must not become local paths --------------------------
        {.title = "refused file name '../evil.dat': fails like a fetch on its line, nothing recorded",
         .server = {{"top.cfg", "file: 1 a.dat\nfile: 1 ../evil.dat\nfile: 1 b.dat\n"}, {"a.dat", "A"}, {"b.dat", "B"}},
         .result = -102,
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg.new", "file: 1 a.dat\nfile: 1 ../evil.dat\nfile: 1 b.dat\n"}, {"top.cfg.his", "file: 1 a.dat\n"},
                   {"a.dat", "A"}}},
        {.title = "refused file name with a drive",
         .server = {{"top.cfg", "file: 1 C:/evil.dat\n"}},
         .result = -101,
         .fetched = {"top.cfg"},
         .after = {{"top.cfg.new", "file: 1 C:/evil.dat\n"}, {"top.cfg.his", ""}}},
        {.title = "refused: a file name longer than the path limit",
         .server = {{"top.cfg", "# long\nfile: 1 " + std::string(300, 'n') + "\n"}},
         .result = -102,
         .fetched = {"top.cfg"},
         .after = {{"top.cfg.new", "# long\nfile: 1 " + std::string(300, 'n') + "\n"}, {"top.cfg.his", ""}}},
        {.title = "refused include name '..\\up' fails its line like a fetch",
         .server = {{"top.cfg", "# x\ninclude common: ..\\up\nfile: 1 a.dat\n"}, {"a.dat", "A"}},
         .result = -102,
         .fetched = {"top.cfg"},
         .after = {{"top.cfg.new", "# x\ninclude common: ..\\up\nfile: 1 a.dat\n"}, {"top.cfg.his", ""}}},
        {.title = "refused unpack name fails its line like a fetch",
         .server = {{"top.cfg", "file: 1 a.dat\n# x\nunpack: ../outside.pck\nfile: 1 b.dat\n"}, {"a.dat", "A"}, {"b.dat", "B"}},
         .result = -103,
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg.new", "file: 1 a.dat\n# x\nunpack: ../outside.pck\nfile: 1 b.dat\n"},
                   {"top.cfg.his", "file: 1 a.dat\n"}, {"a.dat", "A"}}},
        {.title = "refused delete name deletes nothing and the pass goes on",
         .server = {{"top.cfg", "delete absolete: ../victim.dat\ndelete absolete: sub/../keep.dat\nfile: 1 a.dat\n"},
                    {"a.dat", "A"}},
         .before = {{"../victim.dat", "V"}, {"keep.dat", "K"}},
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg", "delete absolete: ../victim.dat\ndelete absolete: sub/../keep.dat\nfile: 1 a.dat\n"},
                   {"top.cfg.his", "file: 1 a.dat\n"}, {"../victim.dat", "V"}, {"keep.dat", "K"}, {"a.dat", "A"}}},
        {.title = "names that stay inside are accepted: a leading separator, './' steps, Polish letters after COM and LPT",
         .server = {{"top.cfg", "file: 1 /lead.dat\nfile: 1 ./dot/x.dat\nfile: 1 b/./c.dat\nunpack: com\xB9.pck\n"},
                    {"lead.dat", "L"}, {"dot/x.dat", "X"}, {"b/c.dat", "C"}},
         .before = {{"com\xB9.pck", PackArchive({{"LPT\xB3.txt", "l"}, {"Com\xB9", "c"}, {"./d/e.txt", "e"}})}},
         .fetched = {"top.cfg", "lead.dat", "dot/x.dat", "b/c.dat"},
         .after = {{"top.cfg", "file: 1 /lead.dat\nfile: 1 ./dot/x.dat\nfile: 1 b/./c.dat\nunpack: com\xB9.pck\n"},
                   {"top.cfg.his", "file: 1 /lead.dat\nfile: 1 ./dot/x.dat\nfile: 1 b/./c.dat\n"},
                   {"lead.dat", "L"}, {"dot/x.dat", "X"}, {"b/c.dat", "C"},
                   {"LPT\xB3.txt", "l"}, {"Com\xB9", "c"}, {"d/e.txt", "e"}}},
        {.title = "names that leave or alias are refused: '...', UNC, a device in the process's code page",
         .server = {{"top.cfg", "delete absolete: ...\\victim.dat\ndelete absolete: //server/share/victim.dat\n"
                                "file: 1 a.dat\nfile: 1 lpt2\n"},
                    {"a.dat", "A"}},
         .before = {{"../victim.dat", "V"}, {"server/share/victim.dat", "S"}},
         .result = -104,
         .fetched = {"top.cfg", "a.dat"},
         .after = {{"top.cfg.new", "delete absolete: ...\\victim.dat\ndelete absolete: //server/share/victim.dat\n"
                                   "file: 1 a.dat\nfile: 1 lpt2\n"},
                   {"top.cfg.his", "file: 1 a.dat\n"}, {"../victim.dat", "V"}, {"server/share/victim.dat", "S"},
                   {"a.dat", "A"}}},
        {.title = "over-long condition tokens are read whole: no match, no overrun",
         .server = {{"top.cfg", "if ext defined " + std::string(1000, 'e') + "\nfile: 1 x.dat\nendif\n"
                                "if was not processed file: 1 " + std::string(1000, 'p') + "\nfile: 1 y.dat\nendif\n"},
                    {"x.dat", "X"}, {"y.dat", "Y"}},
         .fetched = {"top.cfg", "y.dat"},
         .after = {{"top.cfg", "if ext defined " + std::string(1000, 'e') + "\nfile: 1 x.dat\nendif\n"
                               "if was not processed file: 1 " + std::string(1000, 'p') + "\nfile: 1 y.dat\nendif\n"},
                   {"top.cfg.his", "file: 1 y.dat\n"}, {"y.dat", "Y"}}},
    };
    // The reference stays valid for the life of the program, since the vector is static.
    return table;
}

}  // namespace manifest_scenarios

#pragma GCC diagnostic pop
