// Downloads one file from the update servers to a local path: primary first, the secondary for
// good once the primary fails, ".comp" variants of ".pack"/".exe" names, gzip bodies unpacked.
#pragma once

#include <string>

struct FileDigest;

// Base URLs (ending in "/g/") and virtual-host names of the two mirrors. Set before the first
// fetch and not changed while a fetch runs; tests point them at loopback servers.
struct UpdateServers {
    std::string primaryBaseUrl;
    std::string secondaryBaseUrl;
    std::string primaryHost;
    std::string secondaryHost;
};
// Starts with the build's deployment values.
UpdateServers& GetUpdateServers();

// 1 once the process has switched to the secondary server; never cleared while it runs.
extern int g_bUseSecondary;

// The results of FetchFile. The numbers are part of what callers pass on (the manifest
// interpreter composes them into its own codes), so they never change.
enum FetchResult : int {
    kFetchOk = 0,
    kFetchLocalFile = -1,  // the local file could not be written, re-read or decompressed
    kFetchNoSession = -2,  // no internet handle
    kFetchFailed = -3,     // request failed with no further fallback, a short body, or retries used up
    kFetchNoFolders = -5,  // the folders of the local path could not be created
};

// Fetches primaryUrl (or secondaryUrl once the process uses the secondary) into localPath.
// localPath changes only on success (the bytes go to a transfer file beside it first); a failure
// leaves no transfer file behind. Reports "otwieranie <primaryUrl>", byte progress and
// the finished file to the progress window. Runs on the calling worker thread; not on two threads
// at once.
// With expected (a file of a signed publication), the file is put in place only when its bytes,
// after any gunzip, have exactly that size and SHA-256; a body or a decompression that runs past
// the size is stopped at once. A mismatch gives kFetchFailed and leaves localPath as it was.
FetchResult FetchFile(const std::string& localPath, const std::string& primaryUrl, const std::string& secondaryUrl,
                      int tag, int noVariant, const FileDigest* expected = nullptr);
