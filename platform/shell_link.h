// Writing shortcut (.lnk) files through the shell's link object.
#pragma once

#include <windows.h>

#include <string>

// Writes (or overwrites) the shortcut `linkPath` to `target` with the given description, the
// target's folder as working folder and, only when `arguments` is not null, those arguments.
// Returns the COM result, negative on failure (E_INVALIDARG for a text longer than
// kLongestPath); nothing is shown. COM must be initialised on the calling thread. The folder of
// `linkPath` must exist.
HRESULT CreateShellLink(const std::string& target, const std::string& linkPath, const std::string& description,
                        const char* arguments);
