// Unpacks a pack archive with the streaming reader and a plain stdio output (each entry to a
// temporary name, renamed when complete, as the Windows unpacker does):
// pack_bench <archive> <target folder ending in a separator>. Entry names must not hold folders.
// Prints the result and the seconds it took; run under /usr/bin/time for the peak memory.
#include <chrono>
#include <cstdio>
#include <string>

#include "update/pack_reader.h"
#include "update/safe_name.h"

namespace {

class StdioInput : public PackInput {
public:
    explicit StdioInput(std::FILE* file) : m_file(file) {}
    std::size_t Read(unsigned char* buffer, std::size_t size) override { return std::fread(buffer, 1, size, m_file); }

private:
    std::FILE* m_file;
};

class StdioOutput : public PackOutput {
public:
    explicit StdioOutput(std::string folder) : m_folder(std::move(folder)) {}

    bool Open(const std::string& name) override {
        m_target = m_folder + name;
        m_temp = m_target + ".unpacking";
        m_file = std::fopen(m_temp.c_str(), "wb");
        return m_file != nullptr;
    }
    bool Write(const unsigned char* data, std::size_t size) override {
        return std::fwrite(data, 1, size, m_file) == size;
    }
    bool Commit() override {
        const bool closed = std::fclose(m_file) == 0;
        m_file = nullptr;
        if (!closed || std::rename(m_temp.c_str(), m_target.c_str()) != 0) {
            std::remove(m_temp.c_str());
            return false;
        }
        return true;
    }
    void Discard() override {
        std::fclose(m_file);
        m_file = nullptr;
        std::remove(m_temp.c_str());
    }

private:
    std::string m_folder;
    std::string m_target;
    std::string m_temp;
    std::FILE* m_file = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_bench <archive> <target folder/>\n");
        return 2;
    }
    std::FILE* archive = std::fopen(argv[1], "rb");
    if (!archive) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    StdioInput input(archive);
    StdioOutput output(argv[2]);
    const PackResult result = ReadPackArchive(input, output, std::string(argv[2]).size(), kAnyAnsiCodePage);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fclose(archive);
    std::printf("result %d seconds %.3f\n", static_cast<int>(result), elapsed.count());
    return result == PackResult::Complete ? 0 : 1;
}
