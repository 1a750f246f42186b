#include "app/progress_dlg.h"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include "app/constants.h"
#include "app/job_dispatch.h"
#include "app/progress_view.h"
#include "app/report_channel.h"
#include "framework/app.h"
#include "platform/handles.h"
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
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));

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

bool CProgressDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_STARTER_LAUNCH:
        OnLaunch(reinterpret_cast<const char*>(wp), reinterpret_cast<const char*>(lp));
        result = 1;
        return true;
    case WM_STARTER_STATUS:
        SetStatusTitle(reinterpret_cast<const char*>(wp));
        result = 1;
        return true;
    case WM_STARTER_PROGRESS:
        OnProgress(*reinterpret_cast<const StarterProgressInfo*>(wp));
        result = 1;
        return true;
    case WM_STARTER_TITLE: {
        const char* text = reinterpret_cast<const char*>(wp);
        SetTitleNow(text);
        StarterTrace(text);
        result = 1;
        return true;
    }
    case WM_TIMER:
        if (wp != kTitleTimer) return false;
        FlushProgress();
        result = 0;
        return true;
    case WM_CLOSE:
        RequestClose();
        result = 0;
        return true;
    case WM_ERASEBKGND:
        PaintBackground(reinterpret_cast<HDC>(wp));
        result = 1;
        return true;
    case WM_PAINT:
        if (::IsIconic(m_hWnd)) {
            PaintMinimized();
            result = 0;
            return true;
        }
        return false;
    case WM_QUERYDRAGICON:
        result = reinterpret_cast<LRESULT>(m_hIcon);
        return true;
    default:
        return CDialog::OnMessage(msg, wp, lp, result);
    }
}

void CProgressDlg::OnLaunch(const char* path, const char* folder) {
    StarterTrace(std::string("Odpalam: ") + path);
    ::ShellExecuteA(nullptr, "open", path, CLIENT_ARGUMENTS, folder, SW_SHOWNORMAL);
    g_bCloseWithoutPrompt = 1;
    SendMessage(WM_CLOSE);
}

void CProgressDlg::SetStatusTitle(const char* text) {
    SetTitleNow(FormatStatusTitle(LANGUAGE_CODE, text).c_str());
    StarterTrace(text);
}

void CProgressDlg::SetTitleNow(const char* title) {
    ApplyPendingBar();
    ::SetWindowTextA(m_hWnd, title);
    m_dwLastTitleTick = ::GetTickCount();
}

void CProgressDlg::ApplyPendingBar() {
    if (!m_bTitlePending) return;
    m_bTitlePending = false;
    ::KillTimer(m_hWnd, kTitleTimer);
    HWND bar = ProgressControl();
    const BarValues values = ScaleToBar(m_pending.total, m_pending.done);
    ::SendMessageA(bar, PBM_SETRANGE32, 0, values.upper);
    ::SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(values.position), 0);
    const RECT inner = BarInnerRect();
    ::InvalidateRect(m_hWnd, &inner, TRUE);
}

void CProgressDlg::FlushProgress() {
    if (!m_bTitlePending) return;
    const std::string title = FormatProgressTitle(LANGUAGE_CODE, m_pending.name, m_pending.done);
    SetTitleNow(title.c_str());
}

void CProgressDlg::OnProgress(const StarterProgressInfo& info) {
    // Constant, small work per report: a large download sends tens of thousands of them. The
    // report is kept and reaches the bar and the title in FlushProgress.
    m_pending.total = info.total;
    m_pending.done = info.done;
    memcpy(m_pending.name, info.name, sizeof info.name);
    m_pending.name[sizeof m_pending.name - 1] = '\0';
    // Shown at once when the screen was last updated long enough ago, else by the timer.
    if (::GetTickCount() - m_dwLastTitleTick >= kTitleIntervalMs) {
        m_bTitlePending = true;
        FlushProgress();
    } else if (!m_bTitlePending) {
        m_bTitlePending = true;
        ::SetTimer(m_hWnd, kTitleTimer, kTitleIntervalMs, nullptr);
    }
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
    PaintStretchedBitmap(m_hWnd, dc, IDB_PROGRESS, PROGRESS_BITMAP_WIDTH, PROGRESS_BITMAP_HEIGHT);

    const RECT inner = BarInnerRect();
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
