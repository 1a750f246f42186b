#include "platform/folder_rights.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

namespace {

// P: protected, inheriting nothing from the parent; AI: its entries flow on automatically.
// OICI: each entry is inherited by files and folders below. FA: full control. 0x1200a9: read and
// execute (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE). BA: Administrators, SY: SYSTEM, BU: Users.
const char kProtectedFolderSddl[] = "D:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

}  // namespace

bool CreateProtectedFolder(const std::string& folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(kProtectedFolderSddl, SDDL_REVISION_1, &descriptor,
                                                                nullptr))
        return false;
    SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
    bool created = ::CreateDirectoryA(folder.c_str(), &security) != FALSE;
    if (created) {
        // Set once more by name: a file system that took the creation's descriptor only in part
        // (Wine keeps its own default there) gets the same protected DACL now, before anything
        // is put into the folder.
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        created = ::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) && present &&
                  ::SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT,
                                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                          nullptr, dacl, nullptr) == ERROR_SUCCESS;
    }
    ::LocalFree(descriptor);
    return created;
}
