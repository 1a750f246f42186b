#include <windows.h>

#include <io.h>

#include <cstdio>

#include "platform/unique_resource.h"
#include "report/report_channel.h"
#include "update/file_replace_win.h"
#include "update/history.h"

HistoryWriteResult WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries) {
    const std::string tempPath = hisPath + ".tmp";
    UniqueFile file(std::fopen(tempPath.c_str(), "wt"));
    if (!file) return kHistoryNotCreated;

    bool written = true;
    for (const std::string& entry : entries) {
        if (std::fwrite(entry.data(), 1, entry.size(), file.get()) != entry.size() ||
            std::fputc('\n', file.get()) == EOF) {
            written = false;
            break;
        }
    }
    // The new history must be on the disk before it takes the old one's name: a rename that
    // reached the disk ahead of the data would leave an empty history after a crash.
    if (written) written = std::fflush(file.get()) == 0 && _commit(_fileno(file.get())) == 0;
    const bool closed = std::fclose(file.release()) == 0;

    // The old history stays in force either way; the next pass truncates the temporary file.
    if (!written || !closed) return kHistoryNotWritten;
    // A history that cannot be replaced must not fail the pass: every start would end on the
    // connection-failure title with the game never started. The cost is only that this pass's
    // files are fetched again next time.
    if (!PutFileInPlace(tempPath, hisPath)) StarterTrace("WriteHistory: " + hisPath + " not replaced");
    return kHistoryWritten;
}
