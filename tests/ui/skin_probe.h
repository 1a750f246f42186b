// The skin probe: a dialog with skinned buttons and edits, run modally on its own thread so a
// test can change its controls there and take pictures of it from the test's thread.
#pragma once

#include <functional>
#include <thread>

#include "framework/dialog.h"
#include "skin_probe_ids.h"
#include "ui/skinned_button.h"
#include "ui/skinned_edit.h"

class CSkinProbe : public CDialog {
public:
    CSkinProbe() : CDialog(IDD_SKIN_PROBE) {}

    CSkinnedButton m_button;
    CSkinnedButton m_other;
    CSkinnedButton m_tiny;
    CSkinnedButton m_wide;
    CSkinnedEdit m_readOnly;
    CSkinnedEdit m_editable;
    // Bitmap resource painted stretched as the background (0: the dialog's own background).
    int m_nBackground = 0;
    int m_nBackgroundWidth = 0;
    int m_nBackgroundHeight = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
    bool OnEraseBackground(HDC dc) override;
};

// Runs a CSkinProbe for its own lifetime; the dialog's controls are attached when it is built.
class ProbeSession {
public:
    // `prepare` runs on the dialog's thread before the dialog exists (colours, background).
    explicit ProbeSession(std::function<void(CSkinProbe&)> prepare = {});
    ~ProbeSession();
    ProbeSession(const ProbeSession&) = delete;
    ProbeSession& operator=(const ProbeSession&) = delete;

    HWND window() const { return m_window; }
    CSkinProbe& probe() { return m_probe; }
    // Runs `action` on the dialog's thread and waits for it.
    void OnDialogThread(const std::function<void()>& action) const;
    HWND Item(int id) const { return ::GetDlgItem(m_window, id); }

private:
    CSkinProbe m_probe;
    std::thread m_thread;
    HWND m_window = nullptr;
};
