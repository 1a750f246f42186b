// The uninstaller's byte-level rules: which names count as programs, the texts the removal
// shows, the desktop links it deletes and the batch file that deletes the uninstaller copy.
// Pure text work, no file system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The product folder under the Program Files folder and the Start-menu folder under the
// shell's programs folder both carry this name.
inline constexpr char kUninstallProductName[] = "Tarmelo Zabaweko";
// Appended to the Program Files folder; the copy that runs the job deletes itself through it.
inline constexpr char kUninstallBatchName[] = "\\tarmelouninstall_aux.bat";

// True when the first ".exe" (lower case only) in the name ends exactly at its end:
// "gra.exe" yes; "GRA.EXE", "a.exe.exe", "a.exec" no.
bool IsExecutableName(std::string_view name);

// True when a listed entry is a link whose target is not ours: a reparse point (attribute
// 0x400) tagged as a junction (IO_REPARSE_TAG_MOUNT_POINT) or a symbolic link
// (IO_REPARSE_TAG_SYMLINK). Other reparse points, such as the placeholders of a documents
// folder kept in the cloud or deduplicated files, are ordinary files and folders to delete.
// A reparse point whose tag the listing did not give (0, which no real tag is; Wine fills none
// in) counts as a link: what cannot be told apart is never followed.
bool IsLinkEntry(std::uint32_t attributes, std::uint32_t reparseTag);

// The progress-window title while one entry is being removed: "Usuwanie " + name + "...".
std::string RemovalStatusText(std::string_view name);

// The message shown when a file or folder resists removal, naming its full path and asking
// the user to remove the cause and press OK.
std::string BlockedRemovalMessage(std::string_view path, bool isFolder);

// File names of the desktop links the uninstaller deletes, in order of deletion.
std::vector<std::string> DesktopLinkNames();

// The batch text, with "\n" line ends (text-mode writing makes them CR LF): it retries
// deleting programFiles + "\tarmelodeinstaler.exe" (read-only or not) until that succeeds, then deletes
// programFiles + "\tarmelouninstall_aux.bat", itself. programFiles has no trailing separator.
std::string ComposeUninstallBatch(std::string_view programFiles);
