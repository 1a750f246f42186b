/*
 * A skinned test dialog and a session that runs it. ProbeSession starts a thread that calls
 * `prepare` and then DoModal, and the constructor polls until the dialog window exists and is
 * visible. OnDialogThread posts nothing: it sends kRunAction with the address of a function, which
 * the dialog runs in OnMessage. The destructor sends kEnd so the dialog ends with IDOK, then joins
 * the thread. The session must outlive the thread, because the thread works on the session's
 * m_probe.
 */
#include "skin_probe.h"

#include <chrono>

#include "ui/background.h"

namespace {
constexpr UINT kRunAction = WM_APP + 70;
constexpr UINT kEnd = WM_APP + 71;
}  // namespace

void CSkinProbe::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_PROBE_BUTTON, m_button);
    DDX_Control(pDX, IDC_PROBE_OTHER, m_other);
    DDX_Control(pDX, IDC_PROBE_TINY, m_tiny);
    DDX_Control(pDX, IDC_PROBE_WIDE, m_wide);
    DDX_Control(pDX, IDC_PROBE_READONLY, m_readOnly);
    DDX_Control(pDX, IDC_PROBE_EDITABLE, m_editable);
}

bool CSkinProbe::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case kRunAction:
        (*reinterpret_cast<const std::function<void()>*>(wp))();
        return true;
    case kEnd:
        EndDialog(IDOK);
        return true;
    default:
        break;
    }
    return CDialog::OnMessage(msg, wp, lp, result);
}

bool CSkinProbe::OnEraseBackground(HDC dc) {
    // Zero leaves the erase to the default handling; otherwise the bitmap is painted stretched and
    // the erase counts as done.
    if (!m_nBackground) return false;
    PaintStretchedBitmap(m_hWnd, dc, m_nBackground, m_nBackgroundWidth, m_nBackgroundHeight);
    return true;
}

ProbeSession::ProbeSession(std::function<void(CSkinProbe&)> prepare) {
    m_thread = std::thread([this, prepare] {
        if (prepare) prepare(m_probe);
        m_probe.DoModal();
    });
    // Waits up to 250 x 20 ms for the dialog's window, leaving m_window null if it never appears.
    for (int i = 0; i < 250 && !(m_window = m_probe.GetSafeHwnd()); ++i) ::Sleep(20);
    // Give the first paint time to finish.
    for (int i = 0; i < 50 && m_window && !::IsWindowVisible(m_window); ++i) ::Sleep(20);
    ::Sleep(100);
}

ProbeSession::~ProbeSession() {
    // kEnd ends the modal loop, so the join below can return; without a window the thread is only
    // joined.
    if (m_window) ::SendMessageA(m_window, kEnd, 0, 0);
    if (m_thread.joinable()) m_thread.join();
}

void ProbeSession::OnDialogThread(const std::function<void()>& action) const {
    ::SendMessageA(m_window, kRunAction, reinterpret_cast<WPARAM>(&action), 0);
}
