// A full update of a game set of many small files: one UpdateGameSet pass, as the update run
// makes it, from the loopback test server into an empty folder, with no progress window (the
// reports are dropped). bench/update_run.sh runs it under Wine and sets it against curl fetching
// the same files in one process.
//
//   update_run_bench <destination folder> <base URL> <virtual host> <rounds>
// Each round works in a new folder "<folder>\<round>\". Prints "round <n> <seconds> <files>";
// then, as the share of the fetcher alone, the same files fetched by a plain loop of FetchFile
// calls: "fetchonly <seconds> <files>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "report/report_channel.h"
#include "update/fetcher.h"
#include "update/game_set.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <folder> <base URL> <host> <rounds>\n", argv[0]);
        return 1;
    }
    const std::string folder = argv[1];
    UpdateServers& servers = GetUpdateServers();
    servers.primaryBaseUrl = argv[2];
    servers.primaryHost = argv[3];
    servers.secondaryBaseUrl.clear();
    const int rounds = std::atoi(argv[4]);

    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    for (int round = 1; round <= rounds; ++round) {
        const std::string dest = folder + "\\" + std::to_string(round) + "\\";
        ::CreateDirectoryA(dest.c_str(), nullptr);
        LARGE_INTEGER start, end;
        ::QueryPerformanceCounter(&start);
        const int result =
            UpdateGameSet(dest, servers.primaryBaseUrl, servers.secondaryBaseUrl, "top", 0, 0, "lang_pl", "rudedav-e");
        ::QueryPerformanceCounter(&end);
        if (result != 0) {
            std::printf("round %d failed %d\n", round, result);
            return 1;
        }
        // Every fetched file is a line of the new history.
        std::ifstream history(dest + "top.cfg.his");
        int files = 0;
        for (std::string line; std::getline(history, line);) ++files;
        std::printf("round %d %.4f %d\n", round, double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart),
                    files);
        std::fflush(stdout);
    }

    // The same "file:" lines, fetched without the interpreter.
    std::ifstream manifest(folder + "\\1\\top.cfg");
    std::vector<std::string> names;
    for (std::string line; std::getline(manifest, line);) {
        const size_t name = line.rfind(' ');
        if (line.rfind("file:", 0) == 0 && name != std::string::npos) names.push_back(line.substr(name + 1));
    }
    const std::string dest = folder + "\\fetchonly\\";
    ::CreateDirectoryA(dest.c_str(), nullptr);
    LARGE_INTEGER start, end;
    ::QueryPerformanceCounter(&start);
    int fetched = 0;
    for (const std::string& name : names)
        if (FetchFile(dest + name, servers.primaryBaseUrl + name, std::string(), -1, 0) == kFetchOk) ++fetched;
    ::QueryPerformanceCounter(&end);
    std::printf("fetchonly %.4f %d\n", double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart), fetched);
    return 0;
}
