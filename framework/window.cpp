/*
 * Wraps window handles for text, centring and control attachment. SubclassDlgItem links a child
 * control to its object in two ways. One is a window property, which FromAttachedHandle reads when
 * a parent dialog reflects messages. The other is a comctl32 subclass whose procedure undoes both
 * links when the control is destroyed.
 */
#include "framework/window.h"

#include <commctrl.h>

#include <vector>

#include "framework/app.h"

namespace {
const char kAttachedProp[] = "starter.control";
}

std::string CWnd::GetWindowText() const {
    const int length = ::GetWindowTextLengthA(m_hWnd);
    // The extra char holds the terminating NUL: a 5-char text needs a 6-char buffer, and
    // GetWindowTextA returns 5, the count without it.
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1);
    const int got = ::GetWindowTextA(m_hWnd, buffer.data(), static_cast<int>(buffer.size()));
    return std::string(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

std::string CWnd::GetDlgItemText(int id) const {
    HWND item = GetDlgItem(id);
    const LRESULT length = ::SendMessageA(item, WM_GETTEXTLENGTH, 0, 0);
    std::vector<char> buffer(static_cast<size_t>(length > 0 ? length : 0) + 1);
    const LRESULT got = ::SendMessageA(item, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

void CWnd::CenterWindow(HWND alternateOwner) const {
    HWND owner = alternateOwner ? alternateOwner : ::GetWindow(m_hWnd, GW_OWNER);
    RECT area{};
    // A hidden or minimised owner gives no useful rectangle, so the desktop work area is used
    // instead.
    if (owner && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
        ::GetWindowRect(owner, &area);
    } else {
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT self{};
    ::GetWindowRect(m_hWnd, &self);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    // Example: a work area spanning 0 to 1920 and a window 800 wide give x = 0 + (1920 - 800) / 2
    // = 560.
    const int x = area.left + ((area.right - area.left) - width) / 2;
    const int y = area.top + ((area.bottom - area.top) - height) / 2;
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CWnd::SubclassDlgItem(int id, CWnd* parent) {
    HWND item = ::GetDlgItem(parent->m_hWnd, id);
    if (!item) return false;
    m_hWnd = item;
    ::SetPropA(item, kAttachedProp, this);
    // The subclass only detaches the object when the control goes away.
    ::SetWindowSubclass(item, &CWnd::SubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
    return true;
}

CWnd* CWnd::FromAttachedHandle(HWND hwnd) {
    return hwnd ? static_cast<CWnd*>(::GetPropA(hwnd, kAttachedProp)) : nullptr;
}

void CWnd::UnsubclassWindow() {
    if (!m_hWnd) return;
    ::RemovePropA(m_hWnd, kAttachedProp);
    ::RemoveWindowSubclass(m_hWnd, &CWnd::SubclassProc, 1);
    m_hWnd = nullptr;
}

LRESULT CALLBACK CWnd::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    if (msg == WM_NCDESTROY) {
        // data is the object pointer given to SetWindowSubclass; detaching at WM_NCDESTROY removes
        // the property and the subclass while the window still exists.
        reinterpret_cast<CWnd*>(data)->UnsubclassWindow();
    }
    return ::DefSubclassProc(hwnd, msg, wp, lp);
}

int AppMessageBox(HWND owner, const std::string& text, UINT type, const char* caption) {
    const std::string name = caption ? std::string(caption) : GetAppName();
    return ::MessageBoxA(owner, text.c_str(), name.c_str(), type);
}
