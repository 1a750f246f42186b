// Stands in for the progress window in tests of jobs: it becomes the application's main window
// and records every report the job sends, handling each on a thread of its own as the real
// window does (so the job's sends are real cross-thread SendMessage calls).
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "framework/window.h"
#include "report/report_messages.h"

namespace update_test {

struct Report {
    unsigned message = 0;      // WM_STARTER_STATUS, WM_STARTER_PROGRESS, ...
    std::string text;          // status text, or the name of WM_STARTER_FILE_DONE
    StarterProgressInfo progress{};  // a copy of the record of WM_STARTER_PROGRESS
    long long param = 0;       // the second parameter (the tag of WM_STARTER_FILE_DONE)
    long long first = 0;       // the first parameter of a report without text or record (WM_STARTER_ENA's tag)
};

// Only one at a time; the main window is cleared again when it ends.
class ReportRecorder {
public:
    ReportRecorder();
    ~ReportRecorder();
    ReportRecorder(const ReportRecorder&) = delete;
    ReportRecorder& operator=(const ReportRecorder&) = delete;

    bool Ready() const { return m_window.GetSafeHwnd() != nullptr; }

    // Every report so far, in the order received.
    std::vector<Report> Reports() const;
    // Only those of one message.
    std::vector<Report> Reports(unsigned message) const;
    // The status texts, in order.
    std::vector<std::string> Statuses() const;
    void Clear();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp);
    static DWORD WINAPI ThreadProc(LPVOID self);

    mutable std::mutex m_lock;
    std::vector<Report> m_reports;
    CWnd m_window;
    HANDLE m_hThread = nullptr;
    HANDLE m_hCreated = nullptr;
};

}  // namespace update_test
