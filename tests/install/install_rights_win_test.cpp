// The rights of the product folder the install creates. Outside Program Files (a user may pick
// C:\Games) a new folder would take its parent's rights, which let any user replace the files
// that the elevated launcher runs. Wine stores a folder's DACL and reads it back but enforces
// none of it: these tests check what was set, not what Windows would then deny.
#include <gtest/gtest.h>

#include <aclapi.h>
#include <sddl.h>

#include "resources/resource.h"
#include "tests/install/install_harness.h"

using namespace install_test;

namespace {

struct Ace {
    std::string trustee;  // SID in string form
    DWORD mask;
    BYTE flags;
};

// The DACL of a file-system object as set on it: protected or not, and its allow entries.
struct Dacl {
    bool read = false;
    bool isProtected = false;
    std::vector<Ace> allowed;
    int others = 0;  // entries of other kinds (deny, audit)
};

Dacl ReadDacl(const std::string& path) {
    Dacl result;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                nullptr, &descriptor) != ERROR_SUCCESS)
        return result;
    result.read = true;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    result.isProtected = (control & SE_DACL_PROTECTED) != 0;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        void* raw = nullptr;
        if (!::GetAce(dacl, i, &raw)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(raw);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            ++result.others;
            continue;
        }
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        char* sid = nullptr;
        ::ConvertSidToStringSidA(const_cast<DWORD*>(&ace->SidStart), &sid);
        result.allowed.push_back({sid ? sid : "?", ace->Mask, header->AceFlags});
        ::LocalFree(sid);
    }
    ::LocalFree(descriptor);
    return result;
}

bool UnderWine() { return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr; }

std::string Describe(const Dacl& dacl) {
    std::string text;
    for (const Ace& ace : dacl.allowed)
        text += ace.trustee + ":" + std::to_string(ace.mask) + "/" + std::to_string(ace.flags) + " ";
    return text;
}

class InstallRights : public ::testing::Test {
protected:
    void SetUp() override {
        m_base = "C:\\gry-" + std::to_string(::GetCurrentProcessId());
        m_trace = m_base + "-trace.txt";
        Clean();
    }
    void TearDown() override {
        m_run.reset();
        driver::KillAll("rudedav-e.exe");
        Clean();
    }
    void Clean() {
        RemoveAll(m_base);
        RemoveAll(m_trace);
        RemoveAll(DesktopFolder() + "\\Tarmelo Zabaweko Bazaro.lnk");
        RemoveAll(ProgramsFolder() + "\\Tarmelo Zabaweko");
        RemoveAll(DownloadsFolder() + "\\instalator.exe");
    }

    // Installs into the base folder through the page; true when the installer finished.
    bool InstallInto(const std::string& base) {
        InstallerRun::Options options;
        options.traceFile = m_trace;
        m_run = std::make_unique<InstallerRun>(m_base + "-results.txt", options);
        HWND page = m_run->ok() ? WaitFolderPage(m_run->pid(), kWindowWaitMs) : nullptr;
        if (!page || !SetControlText(page, IDC_BASE_FOLDER, base) || !driver::ClickButton(page, IDOK)) return false;
        const bool ended = m_run->process().WaitExit(20000).has_value();
        RemoveAll(m_base + "-results.txt");
        return ended;
    }

    std::string m_base;
    std::string m_trace;
    std::unique_ptr<InstallerRun> m_run;
};

}  // namespace

TEST_F(InstallRights, NewProductFolderOutsideProgramFilesGetsAProtectedDacl) {
    // The base folder does not exist yet either: it is made, and keeps ordinary rights.
    ASSERT_TRUE(InstallInto(m_base));
    const std::string product = m_base + "\\Tarmelo Zabaweko";
    ASSERT_TRUE(IsFile(product + "\\Bazaro\\rudedav-e\\rudedav-e.exe"));

    // The program traces a failure to set the rights; Wine reports success for the call.
    EXPECT_TRUE(ReadLines(m_trace).empty());
    const Dacl dacl = ReadDacl(product);
    ASSERT_TRUE(dacl.read);
    if (UnderWine()) return;  // see the top of this file: the DACL read back is Wine's own
    EXPECT_TRUE(dacl.isProtected) << "nothing may be inherited from the parent";
    const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
    ASSERT_EQ(dacl.allowed.size(), 3u);
    EXPECT_EQ(dacl.others, 0);
    const Ace expected[] = {
        {"S-1-5-32-544", FILE_ALL_ACCESS, inherited},                        // Administrators
        {"S-1-5-18", FILE_ALL_ACCESS, inherited},                            // SYSTEM
        {"S-1-5-32-545", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, inherited}  // Users
    };
    for (const Ace& want : expected) {
        bool found = false;
        for (const Ace& ace : dacl.allowed) {
            if (ace.trustee != want.trustee) continue;
            found = true;
            EXPECT_EQ(ace.mask, want.mask) << want.trustee;
            EXPECT_EQ(ace.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE | INHERIT_ONLY_ACE), want.flags)
                << want.trustee;
        }
        EXPECT_TRUE(found) << want.trustee << " among " << Describe(dacl);
    }
    EXPECT_FALSE(ReadDacl(m_base).isProtected) << "the user's own base folder is left as it was";
}

TEST_F(InstallRights, ExistingProductFolderKeepsItsRights) {
    const std::string product = m_base + "\\Tarmelo Zabaweko";
    ::CreateDirectoryA(m_base.c_str(), nullptr);
    ASSERT_TRUE(::CreateDirectoryA(product.c_str(), nullptr));
    const Dacl before = ReadDacl(product);

    ASSERT_TRUE(InstallInto(m_base));
    ASSERT_TRUE(IsFile(product + "\\Bazaro\\rudedav-e\\rudedav-e.exe"));
    const Dacl after = ReadDacl(product);
    EXPECT_EQ(after.isProtected, before.isProtected);
    EXPECT_EQ(after.allowed.size(), before.allowed.size());
    EXPECT_EQ(ReadLines(m_trace),
              std::vector<std::string>{"product folder exists, its rights are left as they are: " + product});
}
