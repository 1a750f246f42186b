#include "platform/registry.h"

#include <cstring>

#include "platform/handles.h"

bool ReadRegistryText(HKEY root, const std::string& keyPath, const std::string& valueName, std::string& out) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return false;
    const UniqueHKey key(opened);

    char buffer[MAX_PATH];
    DWORD size = sizeof buffer;
    if (RegQueryValueExA(key.get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return false;
    // The stored bytes need not end in a zero; never look past what was written.
    out.assign(buffer, strnlen(buffer, size));
    return true;
}
