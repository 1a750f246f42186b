// The real program shell (start-up and progress window) around a benchmark job instead of the
// update: it downloads one file from the loopback test server, in turn with a bare WinINet loop
// that reads into the same buffer size and writes the same file, with the same loop sending one
// report per chunk to a window that returns at once (the floor), with FetchFile (one progress
// report per 10240-byte read, handled by the real window), with FetchFile while no window exists,
// and with a window that takes the reports on another thread and does nothing (the channel's own
// cost). Before that it sends a 256 MiB fetch's worth of reports alone, to the real window and to
// the idle one. It writes the times to a results file; bench/fetch.sh runs it and prints ratios.
//
// With FETCH_BENCH_SINGLE set it makes one FetchFile only and writes its result (bench/resume.sh).
//
// Environment: FETCH_BENCH_URL (the file's URL), FETCH_BENCH_HOST (its virtual host),
// FETCH_BENCH_TARGET (local path), FETCH_BENCH_RESULTS (results file), FETCH_BENCH_ROUNDS
// (default 3), FETCH_BENCH_SINGLE.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/job_dispatch.h"
#include "app/progress_dlg.h"
#include "app/starter_app.h"
#include "framework/thread.h"
#include "platform/handles.h"
#include "report/progress_window.h"
#include "report/report_channel.h"
#include "update/fetcher.h"
#include "update/fetcher_rules.h"

namespace {

// A hardware-looking first pixel format, so the OpenGL warning never waits for a click.
PixelFormatInfo HardwarePixelFormat() { return {true, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL}; }

struct UseHardwareProbe {
    UseHardwareProbe() { g_pfnPixelFormatProbe = &HardwarePixelFormat; }
} g_probe;

std::string Environment(const char* name, const char* fallback = "") {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now;
}

// The peer: what any downloader must do at the least, with the same WinINet calls and buffer;
// with `notify`, also one synchronous report per chunk to that window (the floor any downloader
// that shows its progress through a window of another thread pays). Returns the bytes written,
// or -1.
long long BareDownload(const std::string& url, const std::string& host, const std::string& target,
                       HWND notify = nullptr) {
    UniqueInternetHandle session(::InternetOpenA("ZURO", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session) return -1;
    const std::string header = HostHeaderLine(host);
    UniqueInternetHandle request(::InternetOpenUrlA(session.get(), url.c_str(), header.c_str(),
                                                    static_cast<DWORD>(-1), INTERNET_FLAG_RELOAD, 0));
    if (!request) return -1;
    UniqueHandle file(::CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!file) return -1;
    std::vector<char> buffer(kFetchChunkBytes);
    long long total = 0;
    DWORD got = 0;
    StarterProgressInfo info{};
    while (::InternetReadFile(request.get(), buffer.data(), kFetchChunkBytes, &got) && got > 0) {
        DWORD written = 0;
        if (!::WriteFile(file.get(), buffer.data(), got, &written, nullptr) || written != got) return -1;
        total += got;
        if (notify) {
            info.done = static_cast<uint32_t>(total);
            ::SendMessageA(notify, WM_STARTER_PROGRESS, reinterpret_cast<WPARAM>(&info), 0);
        }
    }
    return total;
}

// A window on a thread of its own that takes every report and does nothing with it: what the
// synchronous channel alone costs, apart from the progress window's work per report.
class IdleReceiver {
public:
    IdleReceiver() {
        m_hThread = ::CreateThread(nullptr, 0, &ThreadProc, this, 0, nullptr);
        while (m_hThread && !m_bReady) ::Sleep(1);
    }
    ~IdleReceiver() {
        if (m_window.GetSafeHwnd()) ::PostMessageA(m_window.GetSafeHwnd(), WM_QUIT, 0, 0);
        if (m_hThread) {
            ::WaitForSingleObject(m_hThread, INFINITE);
            ::CloseHandle(m_hThread);
        }
    }
    CWnd* Window() { return &m_window; }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
        return message >= WM_APP ? 1 : ::DefWindowProcA(window, message, wp, lp);
    }
    static DWORD WINAPI ThreadProc(LPVOID parameter) {
        auto* self = static_cast<IdleReceiver*>(parameter);
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &WindowProc;
        windowClass.hInstance = ::GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "FetchBenchIdleReceiver";
        ::RegisterClassA(&windowClass);
        self->m_window.Attach(::CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                                 windowClass.hInstance, nullptr));
        self->m_bReady = true;
        MSG msg;
        while (::GetMessageA(&msg, nullptr, 0, 0) > 0) ::DispatchMessageA(&msg);
        return 0;
    }

    CWnd m_window;
    HANDLE m_hThread = nullptr;
    volatile bool m_bReady = false;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The least disturbed run: on a busy machine the fastest round is nearest the programs' own cost.
double Best(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

DWORD WINAPI BenchThreadProc(LPVOID parameter) {
    auto* window = static_cast<CProgressDlg*>(parameter);
    const std::string url = Environment("FETCH_BENCH_URL");
    const std::string host = Environment("FETCH_BENCH_HOST");
    const std::string target = Environment("FETCH_BENCH_TARGET");
    const int rounds = std::max(1, std::atoi(Environment("FETCH_BENCH_ROUNDS", "3").c_str()));
    // Binary: plain line feeds for the shell script that reads it.
    FILE* results = std::fopen(Environment("FETCH_BENCH_RESULTS", "fetch_bench.txt").c_str(), "wb");

    GetUpdateServers().primaryHost = host;
    GetUpdateServers().secondaryHost = host;
    if (!Environment("FETCH_BENCH_SINGLE").empty()) {
        // One FetchFile only, for bench/resume.sh, which counts what the server sent.
        const LARGE_INTEGER start = Now();
        const int result = FetchFile(target, url, "", -1, 0);
        if (results) {
            std::fprintf(results, "single %d %.3f\n", result, Seconds(start, Now()));
            std::fclose(results);
        }
        g_bCloseWithoutPrompt = 1;
        window->PostMessage(WM_CLOSE);
        return 0;
    }
    std::vector<double> bare, floor, withWindow, withoutWindow, channelOnly, flush;
    IdleReceiver idle;
    long long bytes = 0;
    bool ok = !url.empty() && !target.empty() && results;

    // A report's cost alone, without a transfer: as many reports as a 256 MiB fetch sends, to the
    // real progress window and to a window that returns at once.
    const int reports = 256 * 1024 * 1024 / kFetchChunkBytes;
    double toWindow = 0, toIdle = 0;
    for (int round = 0; ok && round < rounds; ++round) {
        StarterProgressInfo info{};
        info.total = 256u * 1024 * 1024;
        std::strcpy(info.name, "big.bin");
        LARGE_INTEGER start = Now();
        for (int i = 0; i < reports; ++i) {
            info.done = static_cast<uint32_t>(i) * kFetchChunkBytes;
            ::SendMessageA(window->GetSafeHwnd(), WM_STARTER_PROGRESS, reinterpret_cast<WPARAM>(&info), 0);
        }
        const double w = Seconds(start, Now());
        start = Now();
        for (int i = 0; i < reports; ++i) {
            info.done = static_cast<uint32_t>(i) * kFetchChunkBytes;
            ::SendMessageA(idle.Window()->GetSafeHwnd(), WM_STARTER_PROGRESS, reinterpret_cast<WPARAM>(&info), 0);
        }
        const double i = Seconds(start, Now());
        if (round == 0 || w < toWindow) toWindow = w;
        if (round == 0 || i < toIdle) toIdle = i;
    }
    if (results) {
        std::fprintf(results, "reports %d window %.3f idle %.3f\n", reports, toWindow, toIdle);
    }
    for (int round = 0; ok && round < rounds; ++round) {
        // Alternating keeps drifts of the machine from favouring one side.
        LARGE_INTEGER start = Now();
        bytes = BareDownload(url, host, target + ".bare");
        bare.push_back(Seconds(start, Now()));
        ok = bytes > 0;
        // What FetchFile adds beyond the bare loop besides its reports: the flush before the
        // replacement. Measured on the file just written, as FetchFile meets it.
        {
            UniqueHandle file(::CreateFileA((target + ".bare").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
            start = Now();
            ::FlushFileBuffers(file.get());
            flush.push_back(Seconds(start, Now()));
        }
        ::DeleteFileA((target + ".bare").c_str());

        start = Now();
        ok = ok && BareDownload(url, host, target + ".floor", idle.Window()->GetSafeHwnd()) == bytes;
        floor.push_back(Seconds(start, Now()));
        ::DeleteFileA((target + ".floor").c_str());

        start = Now();
        ok = ok && FetchFile(target, url, "", -1, 0) == kFetchOk;
        withWindow.push_back(Seconds(start, Now()));
        ::DeleteFileA(target.c_str());

        // The same without a window: reports are dropped, so this is the fetcher's own cost.
        SetProgressWindow(nullptr);
        start = Now();
        ok = ok && FetchFile(target, url, "", -1, 0) == kFetchOk;
        withoutWindow.push_back(Seconds(start, Now()));
        ::DeleteFileA(target.c_str());

        SetProgressWindow(idle.Window()->GetSafeHwnd());
        start = Now();
        ok = ok && FetchFile(target, url, "", -1, 0) == kFetchOk;
        channelOnly.push_back(Seconds(start, Now()));
        SetProgressWindow(window->GetSafeHwnd());
        ::DeleteFileA(target.c_str());

        if (results) {
            std::fprintf(results, "round %d bare %.3f window %.3f nowindow %.3f channel %.3f flush %.3f floor %.3f\n",
                         round + 1, bare.back(), withWindow.back(), withoutWindow.back(), channelOnly.back(),
                         flush.back(), floor.back());
        }
    }
    if (results) {
        std::fprintf(results, "bytes %lld\n", bytes);
        std::fprintf(results, "median bare %.3f window %.3f nowindow %.3f channel %.3f flush %.3f floor %.3f\n",
                     Median(bare), Median(withWindow), Median(withoutWindow), Median(channelOnly), Median(flush),
                     Median(floor));
        std::fprintf(results, "best bare %.3f window %.3f nowindow %.3f channel %.3f flush %.3f floor %.3f\n",
                     Best(bare), Best(withWindow), Best(withoutWindow), Best(channelOnly), Best(flush), Best(floor));
        std::fprintf(results, "%s\n", ok ? "ok" : "failed");
        std::fclose(results);
    }
    g_bCloseWithoutPrompt = 1;
    window->PostMessage(WM_CLOSE);
    return 0;
}

}  // namespace

void RunJobDispatch(CProgressDlg& window) { BeginWorkerThread(&BenchThreadProc, &window); }

CStarterApp theApp;
