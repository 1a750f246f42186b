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
    if (!m_nBackground) return false;
    PaintStretchedBitmap(m_hWnd, dc, m_nBackground, m_nBackgroundWidth, m_nBackgroundHeight);
    return true;
}

ProbeSession::ProbeSession(std::function<void(CSkinProbe&)> prepare) {
    thread_ = std::thread([this, prepare] {
        if (prepare) prepare(probe_);
        probe_.DoModal();
    });
    for (int i = 0; i < 250 && !(window_ = probe_.GetSafeHwnd()); ++i) ::Sleep(20);
    // Give the first paint time to finish.
    for (int i = 0; i < 50 && window_ && !::IsWindowVisible(window_); ++i) ::Sleep(20);
    ::Sleep(100);
}

ProbeSession::~ProbeSession() {
    if (window_) ::SendMessageA(window_, kEnd, 0, 0);
    if (thread_.joinable()) thread_.join();
}

void ProbeSession::OnDialogThread(const std::function<void()>& action) const {
    ::SendMessageA(window_, kRunAction, reinterpret_cast<WPARAM>(&action), 0);
}
