#include "tests/app/harness.h"

#include <shellapi.h>

#include <fstream>
#include <sstream>

namespace harness {

TempFolder::TempFolder() {
    char base[MAX_PATH];
    ::GetTempPathA(MAX_PATH, base);
    static int counter = 0;
    for (;;) {
        path_ = std::string(base) + "starter-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                std::to_string(++counter);
        if (::CreateDirectoryA(path_.c_str(), nullptr)) break;
    }
}

TempFolder::~TempFolder() {
    std::string from = path_;
    from.push_back('\0');  // SHFileOperation wants a double-terminated list
    SHFILEOPSTRUCTA op{};
    op.wFunc = FO_DELETE;
    op.pFrom = from.c_str();
    op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
    ::SHFileOperationA(&op);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

ClientRecord ReadClientRecord(const std::string& path) {
    ClientRecord record;
    for (const std::string& line : ReadLines(path)) {
        if (line.rfind("args=", 0) == 0) record.args = line.substr(5);
        if (line.rfind("cwd=", 0) == 0) record.cwd = line.substr(4);
    }
    return record;
}

bool CopyProgram(const std::string& from, const std::string& to) { return ::CopyFileA(from.c_str(), to.c_str(), FALSE); }

std::string StarterExe() { return driver::UnixToWinePath(STARTER_EXE); }
std::string ScriptedExe() { return driver::UnixToWinePath(SCRIPTED_EXE); }
std::string SampleClientExe() { return driver::UnixToWinePath(SAMPLE_CLIENT_EXE); }

Gate::Gate(const std::string& name) : event_(::CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
Gate::~Gate() { ::CloseHandle(event_); }

}  // namespace harness
