// Files and folders as the Windows tests set them up and look at them: a scratch folder removed
// at the end, whole-file reads and writes, listings. Shared by every test folder.
#pragma once

#include <string>
#include <vector>

namespace test_files {

// A new empty folder in the prefix's temp folder, removed with its content at the end (as
// RemoveAll removes it).
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Without a trailing separator.
    const std::string& Path() const { return m_strPath; }
    // Path() + "\" + relative, with '/' in relative turned into '\'.
    std::string operator/(const std::string& relative) const;

private:
    std::string m_strPath;
};

// Writes bytes to path, creating its folders. False on any failure.
bool WriteBytes(const std::string& path, const std::string& bytes);
// The file's bytes; empty when it cannot be read.
std::string ReadBytes(const std::string& path);
// The file's lines without their line ends (LF or CR LF); empty when it cannot be read.
std::vector<std::string> ReadLines(const std::string& path);
bool Exists(const std::string& path);
// A shell folder by its CSIDL, and the Program Files folder as the registry names it.
std::string ShellFolder(int id);
std::string ProgramFilesFolder();
bool IsFile(const std::string& path);
bool IsFolder(const std::string& path);
// Names in a folder (files and folders, without "." and ".."), sorted.
std::vector<std::string> ListFolder(const std::string& folder);
// Copies a program (any file) to `to`, creating its folders; false when the copy failed.
bool CopyProgram(const std::string& from, const std::string& to);
// Creates the folders of a file path below its drive ("C:\").
void CreateFoldersFor(const std::string& path);
// Deletes a file, or a folder with everything below it; read-only files too. A folder link is
// neither entered nor removed (under Wine, RemoveDirectoryA on a host symlink acts on its
// target): a test that makes links removes them itself.
void RemoveAll(const std::string& path);

// text (in the ANSI code page) as UTF-16, for the wide Windows calls.
std::wstring Widen(const std::string& text);

// What a shortcut file records, read through the shell's link object (COM is initialised on the
// calling thread first); loaded is false when the file cannot be loaded as a link.
struct LinkProperties {
    bool loaded = false;
    std::string target;
    std::string arguments;
    std::string description;
    std::string workingFolder;
};
LinkProperties LoadLink(const std::string& linkPath);

}  // namespace test_files
