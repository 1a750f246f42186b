// The program's own location, the shell's special folders and the history folder. The program
// finds itself, and its marker files, through where its executable lies, never through the
// current folder: it runs elevated, and the current folder is whatever its starter chose.
#pragma once

#include <string>

#include "platform/path_text.h"  // CutLastPathPart and the separator helpers belong here too

// The executable's file name without folder and extension ("rudedav-e"); the caption of every
// message box without its own. Empty when the module name cannot be read. Any thread.
std::string GetApplicationName();

// out = the full path of the running executable (GetModuleFileNameA); empty when it cannot be
// read or would be longer than kLongestPath. Any thread.
void GetProgramPath(std::string& out);

// out = the executable's folder, ending in a separator. When it cannot be formed, out keeps its
// value and only gets a "/" appended if it is not empty and lacks a final separator. Any thread.
void GetProgramFolder(std::string& out);

// The program's folder + name: where the marker files beside the executable live. Empty when
// the folder cannot be formed, so that no file of the current folder is taken instead. Any thread.
std::string ProgramFolderFile(const char* name);

// True and out = the shell folder `folderId` (a CSIDL_ value; created when missing), or false
// and out unchanged.
bool GetSpecialFolder(std::string& out, int folderId);

// GetSpecialFolder for the desktop folder (CSIDL_DESKTOPDIRECTORY).
bool GetDesktopFolder(std::string& out);

// My Documents (else the shared documents, else "c:") + "\Tarmelo Historia\". Never fails.
std::string GetHistoryFolder();
