// The product's entry in Windows' list of installed programs (Settings > Apps & features,
// Programs and Features): the key and the values the install job writes there. Plain text
// assembly, no registry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Under HKEY_LOCAL_MACHINE. The program is 32-bit: on 64-bit Windows the registry redirects this
// path to SOFTWARE\WOW6432Node\Microsoft\...\Uninstall, which Apps & features lists as well, so
// the entry shows without asking for the 64-bit view.
inline constexpr char kAppsEntryKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarmeloZabawekoBazaro";

// One value of the entry: REG_DWORD `number` when `isNumber`, else REG_SZ `text` (code page
// 1250, written through the ANSI functions, which convert it).
struct AppsEntryValue {
    std::string name;
    bool isNumber = false;
    std::string text;
    std::uint32_t number = 0;
};

// The values for an installation with launcher `launcher` in install root `root` (a trailing
// separator is dropped), `installedBytes` bytes on disk in all: DisplayName, DisplayIcon,
// UninstallString (the quoted launcher with "/uninstall", as the Start-menu uninstall shortcut
// starts it), InstallLocation, Publisher, DisplayVersion, EstimatedSize (KB, rounded up),
// NoModify = 1 and NoRepair = 1.
std::vector<AppsEntryValue> AppsEntryValues(const std::string& launcher, const std::string& root,
                                            std::uint64_t installedBytes);
