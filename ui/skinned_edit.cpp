#include "ui/skinned_edit.h"

#include "ui/window_look.h"

CSkinnedEdit::CSkinnedEdit()
    : m_brBackground(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE))),
      m_crBackground(::GetSysColor(COLOR_BTNFACE)),
      m_crText(RGB(0, 0, 0)) {}

// The brush goes with the object (UniqueGdiObject); nothing else is owned.
CSkinnedEdit::~CSkinnedEdit() = default;

void CSkinnedEdit::SetBackColor(COLORREF color) {
    // With a visual style (Windows 10, 11) the edit would draw the style's border around the
    // skin's colours; the skin is drawn for the plain look.
    if (m_hWnd) DropVisualStyle(m_hWnd);
    m_crBackground = color;
    m_brBackground.reset(::CreateSolidBrush(color));
    RedrawNow();
}

void CSkinnedEdit::SetForeColor(COLORREF color) {
    m_crText = color;
    RedrawNow();
}

HBRUSH CSkinnedEdit::CtlColor(HDC dc, UINT) {
    // Every kind of request takes the same answer: a read-only edit asks with
    // WM_CTLCOLORSTATIC, an editable one with WM_CTLCOLOREDIT.
    ::SetBkColor(dc, m_crBackground);
    ::SetTextColor(dc, m_crText);
    return m_brBackground.get();
}

void CSkinnedEdit::RedrawNow() const {
    if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
