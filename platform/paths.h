// The program's own location, the shell's special folders and the history folder. The program
// finds itself through the current folder, not through where its executable lies: every way the
// launcher is started makes its own folder the current one.
#pragma once

#include <string>

#include "platform/path_text.h"  // CutLastPathPart and the separator helpers belong here too

// The executable's file name without folder and extension ("rudedav-e"); the caption of every
// message box without its own. Empty when the module name cannot be read. Any thread.
std::string GetApplicationName();

// out = current folder + application name + ".exe"; empty when that cannot be formed or would be
// longer than LONGEST_PATH. Any thread.
void GetProgramPath(std::string& out);

// out = the current folder, ending in a separator. When it cannot be formed, out keeps its value
// and only gets a "/" appended if it is not empty and lacks a final separator. Any thread.
void GetProgramFolder(std::string& out);

// True and out = the shell folder `folderId` (a CSIDL_ value; created when missing), or false
// and out unchanged.
bool GetSpecialFolder(std::string& out, int folderId);

// GetSpecialFolder for the desktop folder (CSIDL_DESKTOPDIRECTORY).
bool GetDesktopFolder(std::string& out);

// My Documents (else the shared documents, else "c:") + "\Tarmelo Historia\". Never fails.
std::string GetHistoryFolder();
