#include <windows.h>
#include <shlwapi.h>

#include "app/report_channel.h"
#include "update/fetcher.h"
#include "update/game_set.h"
#include "update/history.h"  // after <windows.h>: it takes the name ReplaceFile back from Win32
#include "update/interpreter.h"
#include "update/manifest_reader.h"
#include "update/pack_archive.h"
#include "update/state_files.h"

namespace {

class WindowsGameSetHost : public GameSetHost {
public:
    int Fetch(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl) override {
        return FetchFile(localPath, primaryUrl, secondaryUrl, -1, 0);
    }
    void Unpack(const std::string& folder, const std::string& archivePath) override {
        UnpackArchive(folder, archivePath);
    }
    void RemoveFile(const std::string& path) override { ::DeleteFileA(path.c_str()); }
    bool PathExists(const std::string& path) override { return ::PathFileExistsA(path.c_str()) != FALSE; }
    std::unique_ptr<LineSource> OpenText(const std::string& path) override { return OpenTextLines(path); }
    bool LoadHistory(const std::string& hisPath, std::vector<std::string>& entries) override {
        return ::LoadHistory(hisPath, entries);
    }
    int WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries) override {
        return ::WriteHistory(hisPath, entries);
    }
    void ReplaceFile(const std::string& newPath, const std::string& target) override {
        ::ReplaceFile(newPath, target);
    }
    std::uint32_t ReadStarterVersion(const std::string& destFolder, const std::string& starter) override {
        return ::ReadStarterVersion(destFolder, starter);
    }
    void Trace(const std::string& line) override { StarterTrace(line); }
    void ReportEna(int tag, int value) override {
        SendToProgressWindow(WM_STARTER_ENA, static_cast<WPARAM>(tag), static_cast<LPARAM>(value));
    }
};

}  // namespace

int UpdateGameSet(const std::string& destFolder, const std::string& primaryBaseUrl, const std::string& secondaryBaseUrl,
                  const std::string& manifestName, int reportTag, int gateThreshold, const std::string& extensions) {
    GameSetRequest request;
    request.destFolder = destFolder;
    request.primaryBaseUrl = primaryBaseUrl;
    request.secondaryBaseUrl = secondaryBaseUrl;
    request.manifestName = manifestName;
    request.reportTag = reportTag;
    request.gateThreshold = gateThreshold;
    request.extensions = extensions;
    // Written by the job dispatch before the update thread started; only read from here on.
    request.starterName = g_strStarterName;
    request.ansiCodePage = ::GetACP();
    WindowsGameSetHost host;
    try {
        return UpdateGameSetWith(host, request);
    } catch (...) {
        // Out of memory (for a line, a name, the processed list of a huge history): the pass
        // stops where it was, with neither the manifest replaced nor the history rewritten, so
        // the next run starts from the last complete state.
        StarterTrace("UpdateGameSet: out of memory");
        return -2;
    }
}
