#include <cstdio>

#include "report/report_channel.h"
#include "update/file_replace_win.h"
#include "update/history.h"

HistoryWriteResult WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries) {
    // Windows text, its CR LF spelled out since the temporary file is binary. Entry by entry into
    // the file: a huge history is not copied into one string first.
    const DurableWrite result = WriteFileDurably(hisPath, [&entries](std::FILE* file) {
        for (const std::string& entry : entries) {
            if (std::fwrite(entry.data(), 1, entry.size(), file) != entry.size() ||
                std::fwrite("\r\n", 1, 2, file) != 2)
                return false;
        }
        return true;
    });
    // The old history stays in force either way; the next pass truncates the temporary file.
    if (result == DurableWrite::NotCreated) return kHistoryNotCreated;
    if (result == DurableWrite::NotWritten) return kHistoryNotWritten;
    // A history that cannot be replaced must not fail the pass: every start would end on the
    // connection-failure title with the game never started. The cost is only that this pass's
    // files are fetched again next time.
    if (result == DurableWrite::NotInPlace) StarterTrace("WriteHistory: " + hisPath + " not replaced");
    return kHistoryWritten;
}
