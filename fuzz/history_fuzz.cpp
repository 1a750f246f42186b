// The history file as read at the start of a pass: the input is written to a file and read back
// by LoadHistory, and by the buffered line reader the manifest pass uses; both must give the same
// prepared, non-empty lines, and neither may keep a line past the longest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "update/history.h"
#include "update/manifest_directive.h"
#include "update/manifest_line.h"
#include "update/manifest_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = fuzz::ScratchFolder() + "wejscie-g.cfg.his";
    fuzz::WriteFile(path, data, size);

    std::vector<std::string> entries{"kept"};
    FUZZ_CHECK(LoadHistory(path, entries));
    FUZZ_CHECK(!entries.empty() && entries.front() == "kept");
    entries.erase(entries.begin());
    for (const std::string& entry : entries) {
        FUZZ_CHECK(!entry.empty());
        FUZZ_CHECK(entry.find('\n') == std::string::npos);
        std::string again = entry;
        PrepareManifestLine(again);
        FUZZ_CHECK(again == entry);
        FUZZ_CHECK(entry.size() <= kLongestTextLine);
    }

    std::vector<std::string> lines;
    auto reader = OpenTextLines(path);
    FUZZ_CHECK(reader != nullptr);
    std::string line;
    while (reader->ReadLine(line)) {
        FUZZ_CHECK(line.size() <= kLongestTextLine);
        // A line that cannot be held is the history's to drop, and the pass's to judge by its start.
        if (reader->LastLineTooLong()) continue;
        PrepareManifestLine(line);
        if (!line.empty()) lines.push_back(line);
    }
    FUZZ_CHECK(lines == entries);
    return 0;
}
