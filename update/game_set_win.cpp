/*
 * Binds the manifest pass (UpdateGameSetWith, FetchLauncherWith) to Windows. Both entry points
 * build a GameSetRequest with MakeRequest, put a WindowsGameSetHost on the stack and run the pass
 * through it, turning any exception into a failure code. Most host methods hand straight on to the
 * fetcher, the unpacker, the history, the file replacement and the report channel. ReadSmallFile
 * and WriteSmallFile are the ones that add logic of their own.
 */
#include <windows.h>
#include <shlwapi.h>

#include <cstdio>

#include "report/report_channel.h"
#include "update/cng_win.h"
#include "update/fetcher.h"
#include "update/file_replace_win.h"
#include "update/game_set.h"
#include "update/history.h"
#include "update/interpreter.h"
#include "update/manifest_reader.h"
#include "update/pack_archive.h"
#include "update/publication.h"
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
    HistoryWriteResult WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries) override {
        return ::WriteHistory(hisPath, entries);
    }
    void PutFileInPlace(const std::string& newPath, const std::string& target) override {
        ::PutFileInPlace(newPath, target);
    }
    std::uint32_t ReadStarterVersion(const std::string& destFolder, const std::string& starter) override {
        return ::ReadStarterVersion(destFolder, starter);
    }
    void Trace(const std::string& line) override { StarterTrace(line); }
    void ReportEna(int tag, int value) override {
        SendToProgressWindow(WM_STARTER_ENA, static_cast<WPARAM>(tag), static_cast<LPARAM>(value));
    }
    int FetchVerified(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl,
                      const FileDigest& expected) override {
        return FetchFile(localPath, primaryUrl, secondaryUrl, -1, 0, &expected);
    }
    bool FileMatches(const std::string& path, const FileDigest& expected) override {
        return FileMatchesDigest(path, expected);
    }
    bool VerifySignature(const std::string& path, const PublicationKey& key,
                         const PublicationSignature& signature) override {
        return VerifyFileSignature(path, key, signature);
    }
    // Reads one byte past limit so that an oversized file shows: with limit 64, a 65-byte file
    // gives got 65, which is over 64, so the result is false. A file of exactly limit bytes is
    // taken. An empty file gives true with bytes empty.
    bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& bytes) override {
        UniqueFile file(std::fopen(path.c_str(), "rb"));
        if (!file) return false;
        bytes.assign(limit + 1, '\0');
        const std::size_t got = std::fread(&bytes[0], 1, limit + 1, file.get());
        // An over-long file or a read error leaves bytes holding the partly filled buffer of limit
        // + 1 bytes, not the file's content.
        if (got > limit || std::ferror(file.get())) return false;
        bytes.resize(got);
        return true;
    }
    bool WriteSmallFile(const std::string& path, const std::string& bytes) override {
        // The temporary file is target + ".tmp", as WriteFileDurably names it. The removal below
        // relies on that name.
        const DurableWrite result = WriteFileDurably(path, [&bytes](std::FILE* file) {
            return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        });
        // The pass stops on a state it could not write, leaving no temporary file in the game folder.
        if (result == DurableWrite::NotWritten || result == DurableWrite::NotInPlace)
            ::DeleteFileA((path + ".tmp").c_str());
        // NotCreated is not cleaned up because no temporary file was made.
        return result == DurableWrite::Written;
    }
};

// Fields shared by both entry points. The ANSI code page from GetACP goes to IsSafeRelativeName
// when server names are judged as local paths.
GameSetRequest MakeRequest(const std::string& destFolder, const std::string& primaryBaseUrl,
                           const std::string& secondaryBaseUrl, const std::string& manifestName) {
    GameSetRequest request;
    request.destFolder = destFolder;
    request.primaryBaseUrl = primaryBaseUrl;
    request.secondaryBaseUrl = secondaryBaseUrl;
    request.manifestName = manifestName;
    request.publicKey = UpdatePublicKey();
    request.ansiCodePage = ::GetACP();
    return request;
}

}  // namespace

int UpdateGameSet(const std::string& destFolder, const std::string& primaryBaseUrl, const std::string& secondaryBaseUrl,
                  const std::string& manifestName, int reportTag, int gateThreshold, const std::string& extensions,
                  const std::string& starterName) {
    GameSetRequest request = MakeRequest(destFolder, primaryBaseUrl, secondaryBaseUrl, manifestName);
    // Only UpdateGameSet sets these. The request FetchLauncher builds leaves them at their
    // defaults.
    request.reportTag = reportTag;
    request.gateThreshold = gateThreshold;
    request.extensions = extensions;
    request.starterName = starterName;
    WindowsGameSetHost host;
    // Every exception ends here, not only out-of-memory. The worker thread never sees one escape.
    try {
        return UpdateGameSetWith(host, request);
    } catch (...) {
        // Out of memory (for a line, a name, the processed list of a huge history): the pass
        // stops where it was, with neither the manifest replaced nor the history rewritten, so
        // the next run starts from the last complete state.
        StarterTrace("UpdateGameSet: out of memory");
        return kPassUnreadable;
    }
}

int FetchLauncher(const std::string& localPath, const std::string& launcherName, const std::string& manifestName) {
    // The launcher uses the process's configured servers, not URLs from the caller.
    const UpdateServers& servers = GetUpdateServers();
    // The folder is everything up to and including the last separator. "C:\g\l.exe" gives "C:\g\".
    // A path with no separator gives npos + 1, which wraps to 0, so the folder is empty.
    const std::string folder = localPath.substr(0, localPath.find_last_of("\\/") + 1);
    const GameSetRequest request =
        MakeRequest(folder, servers.primaryBaseUrl, servers.secondaryBaseUrl, manifestName);
    WindowsGameSetHost host;
    try {
        return FetchLauncherWith(host, request, launcherName, localPath);
    } catch (...) {
        // Any exception counts as a refused launcher, so the install job treats it like a download
        // that did not match.
        return kLauncherRefused;
    }
}
