#include "platform/shell_link.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

#include "platform/handles.h"
#include "platform/path_text.h"

HRESULT CreateShellLink(const std::string& target, const std::string& linkPath, const std::string& description,
                        const char* arguments) {
    if (target.size() > kLongestPath || linkPath.size() > kLongestPath) return E_INVALIDARG;

    ComPtr<IShellLinkA> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void());
    if (FAILED(result)) return result;

    // The setters' results are not looked at: whether the shortcut is usable is decided by the
    // caller finding the file afterwards.
    link->SetPath(target.c_str());
    // Setting empty arguments is not the same as none: the link would record an argument field.
    if (arguments) link->SetArguments(arguments);
    link->SetDescription(description.c_str());
    char folder[MAX_PATH];
    std::memcpy(folder, target.c_str(), target.size() + 1);
    PathRemoveFileSpecA(folder);
    link->SetWorkingDirectory(folder);

    ComPtr<IPersistFile> file;
    result = link->QueryInterface(IID_IPersistFile, file.put_void());
    if (FAILED(result)) return result;

    wchar_t widePath[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, linkPath.c_str(), -1, widePath, MAX_PATH))
        return HRESULT_FROM_WIN32(GetLastError());
    return file->Save(widePath, TRUE);
}
