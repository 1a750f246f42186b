// Times one GunzipFile call: gunzip_bench <source.gz> <target>. Prints the result code and the
// seconds it took, measured inside the process so that Wine's start-up is not counted.
#include <chrono>
#include <cstdio>

#include "update/gzip.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gunzip_bench <source.gz> <target>\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int result = GunzipFile(argv[1], argv[2]);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("result %d seconds %.3f\n", result, elapsed.count());
    return result == 0 ? 0 : 1;
}
