// What the uninstall tests lay out and look at: the folders of this prefix that the uninstaller
// works on, files and folder links in them, and a temp folder of the test's own.
#pragma once

#include <string>

#include "tests/support/test_files.h"

namespace layout {

// The folders the uninstaller derives its paths from, as this prefix has them (no trailing
// separator).
struct Places {
    std::string programFiles;  // registry value ProgramFilesDir
    std::string desktop;       // CSIDL_DESKTOPDIRECTORY
    std::string programs;      // CSIDL_PROGRAMS
    std::string documents;     // CSIDL_PERSONAL

    // The uninstaller's own paths.
    std::string ProductFolder() const { return programFiles + "\\Tarmelo Zabaweko"; }
    std::string InstallRoot() const { return ProductFolder() + "\\Bazaro"; }
    std::string StartMenuFolder() const { return programs + "\\Tarmelo Zabaweko"; }
    std::string HistoryFolder() const { return documents + "\\Tarmelo Historia"; }
    std::string UninstallerCopy() const { return programFiles + "\\tarmelodeinstaler.exe"; }
    std::string Batch() const { return programFiles + "\\tarmelouninstall_aux.bat"; }
};
Places LookUpPlaces();

// Windows paths of the programs built with the tests.
std::string UninstallerProgram();
std::string SampleClientProgram();

// Writes the bytes, creating the missing folders first.
inline void WriteFile(const std::string& path, const std::string& bytes = "x") { test_files::WriteBytes(path, bytes); }
using test_files::CopyProgram;
using test_files::ReadBytes;
// Creates the folder and every missing parent.
void MakeFolder(const std::string& path);
// True when the path names anything, a dangling link included.
bool Exists(const std::string& path);
// Deletes a file or a whole folder. Links met on the way are removed with RemoveFolderLink
// and never entered, so cleaning up cannot reach what they point at.
void RemoveAll(const std::string& path);

// True when running under Wine.
bool UnderWine();
// Makes `link` a link to the folder `target`: a junction where the system supports one, under
// Wine (whose junctions are not real) a symbolic link of the host. False when neither works.
bool MakeFolderLink(const std::string& link, const std::string& target);
// Removes the link itself; true when it is gone.
bool RemoveFolderLink(const std::string& link);

// A new empty folder under the temp folder, removed at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string operator/(const std::string& name) const { return m_path + "\\" + name; }

private:
    std::string m_path;
};

}  // namespace layout
