// The report channel's vocabulary: message values and the byte-progress record. Free of
// <windows.h> so byte-level code can name them.
#pragma once

#include <cstdint>

inline constexpr unsigned STARTER_WM_APP = 0x8000;

// wParam: program path, lParam: its working folder.
inline constexpr unsigned WM_STARTER_LAUNCH = STARTER_WM_APP + 6;
// wParam: status text, lParam: 0.
inline constexpr unsigned WM_STARTER_STATUS = STARTER_WM_APP + 34;
// wParam: local file name part, lParam: report tag. The window does not act on it.
inline constexpr unsigned WM_STARTER_FILE_DONE = STARTER_WM_APP + 35;
// wParam: StarterProgressInfo*, lParam: 0.
inline constexpr unsigned WM_STARTER_PROGRESS = STARTER_WM_APP + 44;
// wParam: report tag, lParam: value of an "ena:" line. The window does not act on it.
inline constexpr unsigned WM_STARTER_ENA = STARTER_WM_APP + 51;
// wParam: text shown as the whole title, lParam: 0.
inline constexpr unsigned WM_STARTER_TITLE = STARTER_WM_APP + 52;
// wParam: 1, lParam: the manifest interpreter's non-zero result. The window does not act on it.
inline constexpr unsigned WM_STARTER_UPDATE_ERROR = STARTER_WM_APP + 53;

// Sent with WM_STARTER_PROGRESS; owned by the sender and read only during the send.
struct StarterProgressInfo {
    uint32_t total;  // size of the current item in bytes
    uint32_t done;   // bytes done so far
    char name[260];  // zero-terminated item name
    int32_t tag;     // the sender's report tag
};
static_assert(sizeof(StarterProgressInfo) == 272, "record layout is shared with the window");
