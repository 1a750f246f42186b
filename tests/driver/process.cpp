// Starting, waiting for and ending processes.
#include "tests/driver/driver.h"

// After <windows.h>, which it needs but does not include.
#include <tlhelp32.h>

namespace driver {
namespace {

const DWORD kGoneWaitMs = 5000;

std::string NameOf(const std::string& entry) {
  // Entries such as "=C:=C:\x" name hidden per-drive folders; their name ends at the second "=".
  size_t equals = entry.find('=', 1);
  return entry.substr(0, equals);
}

// This process's environment with `overrides` set, as a block for CreateProcessA.
std::string EnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::string block;
  LPCH strings = GetEnvironmentStringsA();
  for (const char* entry = strings; entry != nullptr && *entry != '\0';
       entry += lstrlenA(entry) + 1) {
    bool replaced = false;
    for (const auto& item : overrides) {
      replaced = replaced || lstrcmpiA(NameOf(entry).c_str(), item.first.c_str()) == 0;
    }
    if (!replaced) block.append(entry).push_back('\0');
  }
  if (strings != nullptr) FreeEnvironmentStringsA(strings);
  for (const auto& item : overrides) block.append(item.first + "=" + item.second).push_back('\0');
  block.push_back('\0');
  return block;
}

}  // namespace

Process Process::Start(const StartOptions& options) {
  Process started;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;

  Handle output;
  if (!options.outputFile.empty()) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    output.reset(CreateFileA(options.outputFile.c_str(), GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!output) {
      started.m_error = GetLastError();
      return started;
    }
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
  }

  std::string environment;
  if (!options.environment.empty()) environment = EnvironmentBlock(options.environment);
  std::string commandLine = options.commandLine;  // CreateProcessA may write into it
  PROCESS_INFORMATION info = {};
  if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, output ? TRUE : FALSE, 0,
                      environment.empty() ? nullptr : &environment[0],
                      options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(),
                      &startup, &info)) {
    started.m_error = GetLastError();
    return started;
  }
  CloseHandle(info.hThread);
  started.m_process.reset(info.hProcess);
  started.m_pid = info.dwProcessId;
  return started;
}

std::optional<DWORD> Process::WaitExit(DWORD timeoutMs) const {
  DWORD code = 0;
  if (!m_process || WaitForSingleObject(m_process.get(), timeoutMs) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(m_process.get(), &code)) {
    return std::nullopt;
  }
  return code;
}

void Process::Kill() {
  if (!m_process) return;
  TerminateProcess(m_process.get(), 1);
  WaitForSingleObject(m_process.get(), kGoneWaitMs);
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (!m_detached) Kill();
    m_process = std::move(other.m_process);
    m_pid = other.m_pid;
    m_error = other.m_error;
    m_detached = other.m_detached;
  }
  return *this;
}

// Under Wine every child keeps the Unix stderr of its parent whatever its STARTUPINFO says, so a
// child left running holds ctest's output pipe open and ctest waits for it until the time-out.
Process::~Process() {
  if (!m_detached && m_process && WaitForSingleObject(m_process.get(), 0) == WAIT_TIMEOUT) Kill();
}

int KillAll(const std::string& imageName) {
  Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  int killed = 0;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more;
       more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == GetCurrentProcessId() ||
        lstrcmpiA(entry.szExeFile, imageName.c_str()) != 0) {
      continue;
    }
    Handle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (process && TerminateProcess(process.get(), 1)) {
      WaitForSingleObject(process.get(), kGoneWaitMs);
      ++killed;
    }
  }
  return killed;
}

std::string UnixToWinePath(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

}  // namespace driver
