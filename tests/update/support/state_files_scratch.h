// Scratch files for the state-file, pack and gzip tests, natively and under Wine.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace state_files_test {

// A fresh, empty folder under the temp folder, removed with its contents at the end of the
// scope.
class ScratchFolder {
public:
    ScratchFolder() {
        static std::atomic<int> s_counter{0};
        std::error_code error;
        m_root = std::filesystem::temp_directory_path(error) /
                 ("sft" + std::to_string(ProcessId()) + "_" + std::to_string(s_counter++));
        std::filesystem::remove_all(m_root, error);
        if (!std::filesystem::create_directories(m_root, error)) ADD_FAILURE() << "cannot create " << m_root;
        m_path = m_root.string() + static_cast<char>(std::filesystem::path::preferred_separator);
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends in a separator.
    const std::string& path() const { return m_path; }

private:
    static unsigned long ProcessId();

    std::filesystem::path m_root;
    std::string m_path;
};

inline bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Exact bytes, read and written in binary.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) ADD_FAILURE() << "cannot read " << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) ADD_FAILURE() << "cannot write " << path;
}

}  // namespace state_files_test

#ifdef _WIN32
#include <process.h>
inline unsigned long state_files_test::ScratchFolder::ProcessId() { return static_cast<unsigned long>(_getpid()); }
#else
#include <unistd.h>
inline unsigned long state_files_test::ScratchFolder::ProcessId() { return static_cast<unsigned long>(getpid()); }
#endif
