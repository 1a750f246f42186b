// The screen density (dots per inch) that programs started from a test see.
#pragma once

#include <windows.h>

namespace test_files {

// Sets the density new programs of this Wine prefix start with. Wine 8 reads it once per
// process, from "LogPixels" under HKCU\Control Panel\Desktop (where Windows keeps it too),
// else from its own HKCC\Software\Fonts "LogPixels"; the first takes precedence. Restore puts the
// old state back (often no value at all): call it as soon as the program under test has shown
// its first window, so that no other program of the session starts with the changed density.
// The destructor restores too, should the test end early.
class ScopedLogPixels {
public:
    explicit ScopedLogPixels(DWORD dpi);
    ~ScopedLogPixels();
    ScopedLogPixels(const ScopedLogPixels&) = delete;
    ScopedLogPixels& operator=(const ScopedLogPixels&) = delete;

    // False when the value could not be set.
    bool ok() const { return m_bSet; }
    void Restore();

private:
    HKEY m_hKey = nullptr;
    DWORD m_dwPrevious = 0;
    bool m_bHadValue = false;
    bool m_bSet = false;
};

}  // namespace test_files
