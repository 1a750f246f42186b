// A no-op pass of the manifest interpreter over big files: every "file:" line of the manifest is
// already in the history, so nothing is fetched, and the pass costs reading both files, looking
// every line up, rewriting the history and replacing the manifest. Native, on the real disk.
//
//   manifest_pass <folder> <rounds>
// The folder holds "source.cfg" (the manifest as published) and "top.cfg.his"; each round puts
// a copy of source.cfg in place as the fetched "top.cfg.new" (not timed), then times one pass.
// Prints "pass_seconds <wall> <cpu>": the best wall-clock and the best CPU time (user + system)
// of the rounds. On a shared machine the CPU time is the steadier figure.
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "update/history.h"
#include "update/interpreter.h"
#include "update/manifest_reader.h"
#include "update/state_files.h"

namespace {

bool CopyFile(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!in || !out) return false;
    std::vector<char> buffer(1 << 20);
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;) std::fwrite(buffer.data(), 1, n, out);
    std::fclose(in);
    return std::fclose(out) == 0;
}

// The files of the folder as they are; only a fetch other than the manifest's own is refused.
class DiskGameSet : public GameSetHost {
public:
    int Fetch(const std::string& localPath, const std::string&, const std::string&) override {
        // The manifest was put in place before the pass; a file fetch would mean the pass is not
        // the no-op being measured.
        if (localPath.size() > 8 && localPath.compare(localPath.size() - 8, 8, ".cfg.new") == 0) return 0;
        std::fprintf(stderr, "unexpected fetch of %s\n", localPath.c_str());
        std::exit(2);
    }
    void Unpack(const std::string&, const std::string& archive) override {
        std::fprintf(stderr, "unexpected unpack of %s\n", archive.c_str());
        std::exit(2);
    }
    void RemoveFile(const std::string& path) override { std::remove(path.c_str()); }
    bool PathExists(const std::string& path) override {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0;
    }
    std::unique_ptr<LineSource> OpenText(const std::string& path) override { return OpenTextLines(path); }
    bool LoadHistory(const std::string& hisPath, std::vector<std::string>& entries) override {
        return ::LoadHistory(hisPath, entries);
    }
    HistoryWriteResult WriteHistory(const std::string& hisPath, const std::vector<std::string>& entries) override {
        // What the Windows history writer does, with the POSIX rename that replaces its target.
        const std::string temp = hisPath + ".tmp";
        FILE* file = std::fopen(temp.c_str(), "w");
        if (!file) return kHistoryNotCreated;
        std::vector<char> buffer(1 << 16);
        std::setvbuf(file, buffer.data(), _IOFBF, buffer.size());
        bool written = true;
        for (const std::string& entry : entries)
            written = written && std::fwrite(entry.data(), 1, entry.size(), file) == entry.size() &&
                      std::fputc('\n', file) != EOF;
        written = std::fclose(file) == 0 && written;
        return written && std::rename(temp.c_str(), hisPath.c_str()) == 0 ? kHistoryWritten : kHistoryNotWritten;
    }
    void PutFileInPlace(const std::string& newPath, const std::string& target) override {
        std::rename(newPath.c_str(), target.c_str());
    }
    std::uint32_t ReadStarterVersion(const std::string& destFolder, const std::string& starter) override {
        return ::ReadStarterVersion(destFolder, starter);
    }
    void Trace(const std::string&) override {}
    void ReportEna(int, int) override {}
};

double CpuSeconds() {
    timespec now;
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <folder> <rounds>\n", argv[0]);
        return 1;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const int rounds = std::atoi(argv[2]);
    double best = 1e300;
    double bestCpu = 1e300;
    for (int round = 0; round < rounds; ++round) {
        if (!CopyFile(folder + "source.cfg", folder + "top.cfg.new")) {
            std::fprintf(stderr, "cannot place the manifest\n");
            return 1;
        }
        DiskGameSet host;
        GameSetRequest request;
        request.destFolder = folder;
        request.primaryBaseUrl = "http://127.0.0.1:8701/g/";
        request.secondaryBaseUrl = "http://127.0.0.1:8702/g/";
        request.manifestName = "top";
        request.extensions = "lang_pl";
        request.starterName = "rudedav-e";
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = CpuSeconds();
        const int result = UpdateGameSetWith(host, request);
        const double cpu = CpuSeconds() - cpuStart;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != 0) {
            std::fprintf(stderr, "pass failed: %d\n", result);
            return 1;
        }
        if (seconds < best) best = seconds;
        if (cpu < bestCpu) bestCpu = cpu;
    }
    std::printf("pass_seconds %.4f %.4f\n", best, bestCpu);
    return 0;
}
