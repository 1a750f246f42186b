#include "app/progress_dlg.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "app/job_dispatch.h"
#include "app/progress_view.h"
#include "framework/app.h"
#include "platform/handles.h"
#include "product/constants.h"
#include "report/progress_window.h"
#include "report/report_channel.h"
#include "resources/resource.h"
#include "ui/background.h"
#include "ui/window_look.h"

namespace {
constexpr UINT_PTR kTitleTimer = 1;
constexpr DWORD kTitleIntervalMs = 50;
}  // namespace

CProgressDlg::CProgressDlg()
    : CDialog(IDD_PROGRESS),
      m_hIcon(::LoadIconA(GetResourceHandle(), MAKEINTRESOURCEA(IDI_STARTER))),
      m_nProgressId(IDC_PROGRESS) {}

BOOL CProgressDlg::OnInitDialog() {
    ::CoInitialize(nullptr);
    CDialog::OnInitDialog();
    // Before the dispatch starts a worker: from here on the jobs' reports reach this window.
    SetProgressWindow(m_hWnd);
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    m_pfnDialogWindowProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CProgressDlg::ReportWindowProc)));

    RECT before{};
    ::GetWindowRect(m_hWnd, &before);
    RunJobDispatch(*this);
    // A window the dispatch did not move (update, uninstall) is centred; the install job's
    // off-screen window stays where it was put.
    RECT after{};
    ::GetWindowRect(m_hWnd, &after);
    if (::EqualRect(&before, &after)) CenterWindow(::GetDesktopWindow());
    return TRUE;
}

void CProgressDlg::OnOK() {
    g_bCloseWithoutPrompt = 1;
    EndDialog(IDOK);
}

void CProgressDlg::OnCancel() { RequestClose(); }

void CProgressDlg::RequestClose() {
    if (g_bCloseWithoutPrompt == 1) {
        EndDialog(IDCANCEL);
        return;
    }
    if (AppMessageBox(m_hWnd, "Czy na pewno chcesz przerwać działanie programu?", MB_YESNO) == IDYES) {
        EndDialog(IDCANCEL);
    }
}

LRESULT CALLBACK CProgressDlg::ReportWindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
    // The dialog's object, as the dialog procedure stored it (a read in this process only).
    auto* self = static_cast<CProgressDlg*>(reinterpret_cast<CDialog*>(::GetWindowLongPtrA(window, DWLP_USER)));
    if (msg == WM_STARTER_PROGRESS && self) {
        self->OnProgress(*reinterpret_cast<const StarterProgressInfo*>(wp));
        return 1;
    }
    if (msg == WM_STARTER_TITLE && self) {
        self->OnTitle(reinterpret_cast<const char*>(wp));
        return 1;
    }
    const WNDPROC next = self ? self->m_pfnDialogWindowProc : nullptr;
    return next ? ::CallWindowProcA(next, window, msg, wp, lp) : ::DefWindowProcA(window, msg, wp, lp);
}

bool CProgressDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    // Progress and title reports normally stop in ReportWindowProc; these are the dialog
    // procedure's own way to them.
    switch (msg) {
    case WM_STARTER_LAUNCH:
        OnLaunch(reinterpret_cast<const char*>(wp), reinterpret_cast<const char*>(lp));
        break;
    case WM_STARTER_STATUS:
        SetStatusTitle(reinterpret_cast<const char*>(wp));
        break;
    case WM_STARTER_PROGRESS:
        OnProgress(*reinterpret_cast<const StarterProgressInfo*>(wp));
        break;
    case WM_STARTER_TITLE:
        OnTitle(reinterpret_cast<const char*>(wp));
        break;
    default:
        return CDialog::OnMessage(msg, wp, lp, result);
    }
    result = 1;
    return true;
}

bool CProgressDlg::OnTimer(UINT_PTR timerId) {
    if (timerId != kTitleTimer) return false;
    FlushProgress();
    return true;
}

bool CProgressDlg::OnClose() {
    RequestClose();
    return true;
}

bool CProgressDlg::OnEraseBackground(HDC dc) {
    PaintBackground(dc);
    return true;
}

bool CProgressDlg::OnPaint() {
    if (!::IsIconic(m_hWnd)) return false;
    PaintMinimized();
    return true;
}

HICON CProgressDlg::OnQueryDragIcon() { return m_hIcon; }

void CProgressDlg::OnLaunch(const char* path, const char* folder) {
    StarterTrace(std::string("Odpalam: ") + path);
    ::ShellExecuteA(nullptr, "open", path, kClientArguments, folder, SW_SHOWNORMAL);
    g_bCloseWithoutPrompt = 1;
    SendMessage(WM_CLOSE);
}

void CProgressDlg::SetStatusTitle(const char* text) {
    SetTitleNow(FormatStatusTitle(kLanguageCode, text).c_str());
    StarterTrace(text);
}

void CProgressDlg::SetTitleNow(const char* title) {
    ApplyPendingBar();
    m_bTextPending = false;
    if (m_bTimerSet) {
        ::KillTimer(m_hWnd, kTitleTimer);
        m_bTimerSet = false;
    }
    ::SetWindowTextA(m_hWnd, title);
    m_dwLastTitleTick = ::GetTickCount();
}

void CProgressDlg::ShowSoon() {
    // Shown at once when the screen was last updated long enough ago, else by the timer.
    if (::GetTickCount() - m_dwLastTitleTick >= kTitleIntervalMs) {
        FlushProgress();
    } else if (!m_bTimerSet) {
        m_bTimerSet = true;
        ::SetTimer(m_hWnd, kTitleTimer, kTitleIntervalMs, nullptr);
    }
}

void CProgressDlg::OnTitle(const char* text) {
    // The uninstall sends one title per entry it removes, thousands a second: the text is kept
    // and shown like a progress report, the last one always.
    StarterTrace(text);
    m_strPendingText = text;
    m_bTextPending = true;
    m_bTextIsLatest = true;
    ShowSoon();
}

void CProgressDlg::ApplyPendingBar() {
    if (!m_bTitlePending) return;
    m_bTitlePending = false;
    HWND bar = ProgressControl();
    const BarValues values = ScaleToBar(m_pending.total, m_pending.done);
    ::SendMessageA(bar, PBM_SETRANGE32, 0, values.upper);
    ::SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(values.position), 0);
    const RECT inner = BarInnerRect();
    ::InvalidateRect(m_hWnd, &inner, TRUE);
}

void CProgressDlg::FlushProgress() {
    if (!m_bTitlePending && !m_bTextPending) return;
    // The newer of a waiting title text and a waiting progress report names the window.
    const std::string title = m_bTextPending && (m_bTextIsLatest || !m_bTitlePending)
                                  ? m_strPendingText
                                  : FormatProgressTitle(kLanguageCode, m_pending.name, m_pending.done);
    SetTitleNow(title.c_str());
}

void CProgressDlg::OnProgress(const StarterProgressInfo& info) {
    // Constant, small work per report: a large download sends tens of thousands of them. The
    // report is kept and reaches the bar and the title in FlushProgress.
    m_pending.total = info.total;
    m_pending.done = info.done;
    memcpy(m_pending.name, info.name, sizeof info.name);
    m_pending.name[sizeof m_pending.name - 1] = '\0';
    m_bTitlePending = true;
    m_bTextIsLatest = false;
    ShowSoon();
}

RECT CProgressDlg::BarInnerRect() const {
    RECT control{};
    HWND bar = ProgressControl();
    ::GetWindowRect(bar, &control);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&control), 2);
    const BarRect inner =
        ::BarInnerRect({control.left, control.top, control.right, control.bottom}, WindowDpi(m_hWnd));
    return {inner.left, inner.top, inner.right, inner.bottom};
}

void CProgressDlg::PaintBackground(HDC dc) {
    const RECT inner = BarInnerRect();
    // A progress report repaints only the bar, which the fills below cover whole: stretching the
    // picture there too (loading it, scaling all of it) tripled the cost of that repaint.
    RECT clip{};
    const bool barOnly = ::GetClipBox(dc, &clip) == SIMPLEREGION && clip.left >= inner.left &&
                         clip.top >= inner.top && clip.right <= inner.right && clip.bottom <= inner.bottom;
    if (!barOnly) PaintStretchedBitmap(m_hWnd, dc, IDB_PROGRESS, PROGRESS_BITMAP_WIDTH, PROGRESS_BITMAP_HEIGHT);

    HWND bar = ProgressControl();
    PBRANGE range{};
    ::SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    const int position = static_cast<int>(::SendMessageA(bar, PBM_GETPOS, 0, 0));
    const int split = BarSplit({inner.left, inner.top, inner.right, inner.bottom}, range.iLow, range.iHigh, position);

    const RECT done{inner.left, inner.top, split, inner.bottom};
    const RECT rest{split, inner.top, inner.right, inner.bottom};
    UniqueGdiObject<HBRUSH> orange(::CreateSolidBrush(RGB(253, 173, 0)));
    UniqueGdiObject<HBRUSH> black(::CreateSolidBrush(RGB(0, 0, 0)));
    ::FillRect(dc, &done, orange.get());
    ::FillRect(dc, &rest, black.get());
    ::ValidateRect(m_hWnd, &inner);
}

void CProgressDlg::PaintMinimized() {
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    ::SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, m_hIcon);
    ::EndPaint(m_hWnd, &paint);
}
