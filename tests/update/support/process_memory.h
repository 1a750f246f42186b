// How much memory the test process has held, for tests that bound what a step may take.
#pragma once

#include <windows.h>

namespace update_test {

// The most memory the process has had in use so far: its peak working set (kernel32's
// K32GetProcessMemoryInfo, looked up so that no import library is needed); 0 when unknown. Not
// the peak pagefile usage: Wine does not count heap growth there (a pass that held 680 MB
// showed 2 MB), while the working set follows every page touched.
inline unsigned long long PeakMemoryInUse() {
    struct Counters {
        DWORD cb;
        DWORD PageFaultCount;
        SIZE_T PeakWorkingSetSize, WorkingSetSize, QuotaPeakPagedPoolUsage, QuotaPagedPoolUsage,
            QuotaPeakNonPagedPoolUsage, QuotaNonPagedPoolUsage, PagefileUsage, PeakPagefileUsage;
    } counters{};
    counters.cb = sizeof counters;
    using Query = BOOL(WINAPI*)(HANDLE, Counters*, DWORD);
    const auto query = reinterpret_cast<Query>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "K32GetProcessMemoryInfo")));
    if (!query || !query(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

}  // namespace update_test
