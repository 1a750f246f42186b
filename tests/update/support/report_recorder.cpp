/*
 * Runs a message-only window on a thread of its own so that it can take the progress window's
 * place. The constructor starts that thread and waits on a manual-reset event until the window
 * exists or has failed. It then makes the window the application's main window and the progress
 * window. WindowProc copies each report into m_reports under m_lock, while Reports, Statuses and
 * Clear read or empty that list under the same lock from the test's thread. The destructor unhooks
 * the window from both globals, then closes it, which ends the thread's message loop so the thread
 * can be joined.
 */
#include "tests/update/support/report_recorder.h"

#include "framework/app.h"
#include "report/progress_window.h"

namespace update_test {
namespace {

const char kWindowClass[] = "UpdateTestReportRecorder";

// Test programs have no application object of their own (gtest's main runs, not WinMain); pages
// the jobs open find their owner, the main window, through one.
CWinApp& Application() {
    // An application object that already exists is used as it is; the static one is built only on
    // the first call that finds none.
    if (CWinApp* existing = GetApp()) return *existing;
    static CWinApp application;
    return application;
}

}  // namespace

ReportRecorder::ReportRecorder() {
    m_hCreated = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_hThread = ::CreateThread(nullptr, 0, &ThreadProc, this, 0, nullptr);
    // Waits only when the thread started, since otherwise nothing would set the event. ThreadProc
    // sets it whether or not the window was created, so this wait returns in both cases.
    if (m_hThread) ::WaitForSingleObject(m_hCreated, INFINITE);
    // A failed window leaves m_window empty, so Ready() is false and neither global is touched.
    if (m_window.GetSafeHwnd()) {
        Application().m_pMainWnd = &m_window;
        SetProgressWindow(m_window.GetSafeHwnd());
    }
}

ReportRecorder::~ReportRecorder() {
    // Each global is cleared only while it still names this recorder, and before the window goes,
    // so no report is sent to a destroyed window.
    if (GetApp() && GetApp()->m_pMainWnd == &m_window) GetApp()->m_pMainWnd = nullptr;
    if (GetProgressWindow() == m_window.GetSafeHwnd()) SetProgressWindow(nullptr);
    // WM_CLOSE leads to DestroyWindow, then WM_DESTROY and PostQuitMessage, so GetMessageA returns
    // 0, ThreadProc ends and the wait below returns.
    if (m_window.GetSafeHwnd()) ::PostMessageA(m_window.GetSafeHwnd(), WM_CLOSE, 0, 0);
    if (m_hThread) {
        ::WaitForSingleObject(m_hThread, INFINITE);
        ::CloseHandle(m_hThread);
    }
    if (m_hCreated) ::CloseHandle(m_hCreated);
}

DWORD WINAPI ReportRecorder::ThreadProc(LPVOID parameter) {
    auto* self = static_cast<ReportRecorder*>(parameter);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &WindowProc;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    ::RegisterClassA(&windowClass);  // fails harmlessly when a previous recorder registered it
    HWND window = ::CreateWindowExA(0, kWindowClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    ::GetModuleHandleA(nullptr), nullptr);
    // The pointer is stored before the event is set. Messages delivered earlier, during
    // CreateWindowExA, read 0 here and fall through to DefWindowProcA in WindowProc.
    if (window) ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->m_window.Attach(window);
    ::SetEvent(self->m_hCreated);
    // Returns only after setting the event, so a failed window cannot leave the constructor
    // waiting.
    if (!window) return 1;
    MSG msg;
    while (::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
    return 0;
}

LRESULT CALLBACK ReportRecorder::WindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<ReportRecorder*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (self && (message == WM_STARTER_STATUS || message == WM_STARTER_PROGRESS || message == WM_STARTER_FILE_DONE ||
                 message == WM_STARTER_TITLE || message == WM_STARTER_ENA || message == WM_STARTER_LAUNCH ||
                 message == WM_STARTER_UPDATE_ERROR)) {
        // Copies only: the sender's texts and record live just for the send.
        Report report;
        report.message = message;
        report.param = static_cast<long long>(lp);
        if (message == WM_STARTER_PROGRESS) {
            report.progress = *reinterpret_cast<const StarterProgressInfo*>(wp);
        } else if (message == WM_STARTER_STATUS || message == WM_STARTER_FILE_DONE || message == WM_STARTER_TITLE ||
                   message == WM_STARTER_LAUNCH) {
            report.text = reinterpret_cast<const char*>(wp);
        } else {
            // For WM_STARTER_ENA and WM_STARTER_UPDATE_ERROR the first parameter is a number, not
            // a pointer.
            report.first = static_cast<long long>(wp);
        }
        std::lock_guard<std::mutex> hold(self->m_lock);
        self->m_reports.push_back(report);
        return 1;
    }
    if (message == WM_CLOSE) {
        ::DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(window, message, wp, lp);
}

// Returns a copy made under the lock, so callers can go through it while the window thread keeps
// appending.
std::vector<Report> ReportRecorder::Reports() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_reports;
}

// Filters a snapshot, so the lock is not held while filtering.
std::vector<Report> ReportRecorder::Reports(unsigned message) const {
    std::vector<Report> selected;
    for (const Report& report : Reports()) {
        if (report.message == message) selected.push_back(report);
    }
    return selected;
}

std::vector<std::string> ReportRecorder::Statuses() const {
    std::vector<std::string> texts;
    for (const Report& report : Reports(WM_STARTER_STATUS)) texts.push_back(report.text);
    return texts;
}

void ReportRecorder::Clear() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_reports.clear();
}

}  // namespace update_test
