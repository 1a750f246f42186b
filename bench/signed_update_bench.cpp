// One update of a single big file under Wine through UpdateGameSet, the real fetcher and bcrypt,
// in turn unsigned (no key) and signed (the key set: the manifest's signature checked, the file
// hashed while it is written and compared with its line's digest). Both runs fetch the same
// manifest and file from the same loopback server; the signed one also fetches the ".sig". Each
// round starts from an empty game-set folder and alternates which kind goes first. Writes
// "<round> unsigned <s> signed <s>" lines, then "median ..." and "ok" to the results file.
// bench/signed_update.sh runs it and prints the ratio.
//
// Environment: BENCH_BASE_URL (".../g/"), BENCH_HOST (virtual host), BENCH_DEST (game-set
// folder, ending in "\"), BENCH_KEY (public key hex), BENCH_RESULTS, BENCH_ROUNDS (default 3).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/report_channel.h"
#include "update/cng_win.h"
#include "update/fetcher.h"
#include "update/game_set.h"
#include "update/publication.h"

namespace {

std::string Environment(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

double Now() {
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void Empty(const std::string& dest) {
    for (const char* name : {"wejscie-g.cfg", "wejscie-g.cfg.new", "wejscie-g.cfg.his", "wejscie-g.cfg.serial",
                             "big.bin"})
        ::DeleteFileA((dest + name).c_str());
}

// Seconds of one update, or a negative value when it failed.
double Update(const std::string& dest, const std::string& base, const std::string& key) {
    Empty(dest);
    UpdatePublicKey() = key;
    g_bUseSecondary = 0;
    const double start = Now();
    const int result = UpdateGameSet(dest, base, "", "wejscie-g", 0, 0, "", "rudedav-e");
    const double seconds = Now() - start;
    return result == 0 ? seconds : -1.0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    const std::string base = Environment("BENCH_BASE_URL");
    const std::string dest = Environment("BENCH_DEST");
    const std::string key = Environment("BENCH_KEY");
    const int rounds = std::max(1, std::atoi(Environment("BENCH_ROUNDS", "3").c_str()));
    GetUpdateServers().primaryHost = Environment("BENCH_HOST");
    std::FILE* results = std::fopen(Environment("BENCH_RESULTS").c_str(), "wb");  // "\n" lines for the script
    if (!results) return 1;

    std::vector<double> unsignedTimes, signedTimes;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        double plain = 0, verified = 0;
        if (round % 2 == 0) {
            plain = Update(dest, base, "");
            verified = Update(dest, base, key);
        } else {
            verified = Update(dest, base, key);
            plain = Update(dest, base, "");
        }
        ok = plain > 0 && verified > 0;
        std::fprintf(results, "%d unsigned %.3f signed %.3f\n", round + 1, plain, verified);
        unsignedTimes.push_back(plain);
        signedTimes.push_back(verified);
    }
    Empty(dest);
    // bcrypt's SHA-256 alone over the same number of bytes, from memory in 256 KiB pieces (the
    // pieces the fetch hands to its hashing thread): the floor of the signed time on one core.
    {
        const std::size_t piece = 256 * 1024;
        std::vector<char> bytes(piece, 'x');
        const long long total = std::atoll(Environment("BENCH_BYTES", "268435456").c_str());
        CCngSha256 hash;
        Sha256Digest digest;
        const double start = Now();
        for (long long done = 0; done < total; done += piece) hash.Update(bytes.data(), piece);
        hash.Finish(digest);
        std::fprintf(results, "hash %.3f\n", Now() - start);
    }
    if (ok) {
        std::fprintf(results, "median unsigned %.3f signed %.3f\n", Median(unsignedTimes), Median(signedTimes));
        std::fprintf(results, "best unsigned %.3f signed %.3f\n",
                     *std::min_element(unsignedTimes.begin(), unsignedTimes.end()),
                     *std::min_element(signedTimes.begin(), signedTimes.end()));
        std::fputs("ok\n", results);
    }
    std::fclose(results);
    return ok ? 0 : 1;
}
