#include "install/apps_entry_win.h"

#include <windows.h>

#include <cstdint>
#include <string>

#include "install/apps_entry.h"
#include "platform/handles.h"
#include "report/report_channel.h"

namespace {

// Bytes of the files below `folder` (ending in a separator). Linked folders are not entered:
// what they hold is not part of the installation.
std::uint64_t TreeBytes(const std::string& folder) {
    WIN32_FIND_DATAA entry{};
    UniqueFindHandle find(::FindFirstFileA((folder + "*").c_str(), &entry));
    if (!find) return 0;
    std::uint64_t total = 0;
    do {
        const std::string name = entry.cFileName;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (name == "." || name == ".." || (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            total += TreeBytes(folder + name + "\\");
        } else {
            total += (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        }
    } while (::FindNextFileA(find.get(), &entry));
    return total;
}

void TraceFailure(const std::string& step, LONG error) {
    StarterTrace("apps entry: " + step + " failed, error " + std::to_string(error));
}

}  // namespace

bool RegisterAppsEntry(const InstallLayout& layout) {
    HKEY opened = nullptr;
    // The process's own registry view: a 32-bit program writes the 32-bit one (see kAppsEntryKey).
    const LONG created = ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAppsEntryKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_SET_VALUE, nullptr, &opened, nullptr);
    if (created != ERROR_SUCCESS) {
        TraceFailure("creating the key", created);
        return false;
    }
    const UniqueHKey key(opened);
    bool complete = true;
    for (const AppsEntryValue& value : AppsEntryValues(layout.launcher, layout.root, TreeBytes(layout.root))) {
        const DWORD number = value.number;
        const LONG written =
            value.isNumber
                ? ::RegSetValueExA(key.get(), value.name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                   sizeof number)
                : ::RegSetValueExA(key.get(), value.name.c_str(), 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(value.text.c_str()),
                                   static_cast<DWORD>(value.text.size() + 1));
        if (written != ERROR_SUCCESS) {
            TraceFailure("writing " + value.name, written);
            complete = false;
        }
    }
    return complete;
}
