/*
 * Sets the LogPixels DWORD under HKCU\Control Panel\Desktop for the object's lifetime, after
 * remembering whether a REG_DWORD was already there and what it held. Restore writes that value
 * back, or deletes the value when there was none, and the destructor calls Restore before closing
 * the key.
 */
#include "tests/support/log_pixels.h"

namespace test_files {

namespace {
constexpr char kKey[] = "Control Panel\\Desktop";
constexpr char kValue[] = "LogPixels";
}  // namespace

ScopedLogPixels::ScopedLogPixels(DWORD dpi) {
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &m_hKey,
                          nullptr) != ERROR_SUCCESS) {
        // With a null key, m_bSet stays false, so ok() reports failure and Restore does nothing.
        m_hKey = nullptr;
        return;
    }
    DWORD size = sizeof m_dwPrevious;
    DWORD type = 0;
    // Only a readable REG_DWORD counts as a previous value; a missing value or one of another type
    // is deleted on restore instead.
    m_bHadValue = ::RegQueryValueExA(m_hKey, kValue, nullptr, &type, reinterpret_cast<BYTE*>(&m_dwPrevious),
                                     &size) == ERROR_SUCCESS &&
                  type == REG_DWORD;
    m_bSet = ::RegSetValueExA(m_hKey, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi) ==
             ERROR_SUCCESS;
}

ScopedLogPixels::~ScopedLogPixels() {
    Restore();
    if (m_hKey) ::RegCloseKey(m_hKey);
}

void ScopedLogPixels::Restore() {
    if (!m_bSet) return;
    // Cleared before restoring, so the destructor's call after an explicit Restore does nothing.
    m_bSet = false;
    if (m_bHadValue) {
        ::RegSetValueExA(m_hKey, kValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_dwPrevious),
                         sizeof m_dwPrevious);
    } else {
        ::RegDeleteValueA(m_hKey, kValue);
    }
}

}  // namespace test_files
