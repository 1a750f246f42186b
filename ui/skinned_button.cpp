#include "ui/skinned_button.h"

#include "platform/handles.h"

static_assert(kSkinStateSelected == ODS_SELECTED && kSkinStateDisabled == ODS_DISABLED &&
                  kSkinStateFocus == ODS_FOCUS && kSkinStateDefault == ODS_DEFAULT,
              "the pure state bits mirror the window system's");

namespace {

// Room for the caption and its terminating zero; longer captions are cut to 511 characters.
constexpr int kCaptionBuffer = 512;
constexpr UINT kCaptionFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

RECT ToRect(const SkinRect& r) { return {r.left, r.top, r.right, r.bottom}; }
SkinRect ToSkinRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

CSkinnedButton::CSkinnedButton()
    : m_crText(::GetSysColor(COLOR_BTNTEXT)),
      m_crFace(::GetSysColor(COLOR_BTNFACE)),
      m_crDisabledFace(::GetSysColor(COLOR_BTNFACE)),
      m_crInnerHighlight(RGB(255, 187, 87)),
      m_crOuterHighlight(RGB(255, 187, 87)),
      m_crInnerShadow(RGB(184, 110, 0)),
      m_crOuterShadow(RGB(82, 49, 0)) {}

void CSkinnedButton::SetColors(COLORREF text, COLORREF face) {
    m_crText = text;
    m_crFace = face;
    m_crDisabledFace = ::GetSysColor(COLOR_BTNFACE);
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CSkinnedButton::DrawItem(LPDRAWITEMSTRUCT item) {
    HDC dc = item->hDC;
    const UINT state = item->itemState;
    const RECT rect = item->rcItem;
    const RECT focus = ToRect(FocusRectOf(ToSkinRect(rect)));

    char caption[kCaptionBuffer];
    if (::GetWindowTextA(m_hWnd, caption, kCaptionBuffer) <= 0) caption[0] = '\0';

    FillSolid(dc, rect, (state & ODS_DISABLED) ? m_crDisabledFace : m_crFace);
    DrawFrame(dc, rect, ChooseFrameFlags(state));

    if (state & ODS_DISABLED) {
        // Embossed: a white copy one pixel down and right, the grey caption on top.
        RECT shadow = rect;
        ::OffsetRect(&shadow, 1, 1);
        DrawCaption(dc, shadow, caption, RGB(255, 255, 255));
        DrawCaption(dc, rect, caption, RGB(128, 128, 128));
    } else {
        // Centred in the whole item and not moved when pressed.
        DrawCaption(dc, rect, caption, m_crText);
    }

    // Buttons under 9 × 9 pixels have no room for the outline; an inverted rectangle would make
    // DrawFocusRect dot outside the item, so they show focus through the black ring alone.
    if ((state & ODS_FOCUS) && IsDrawableRect(ToSkinRect(focus))) ::DrawFocusRect(dc, &focus);
}

void CSkinnedButton::DrawCaption(HDC dc, RECT rect, const char* text, COLORREF color) {
    const COLORREF previous = ::SetTextColor(dc, color);
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextA(dc, text, -1, &rect, kCaptionFormat);
    ::SetTextColor(dc, previous);
}

void CSkinnedButton::FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    UniqueGdiObject<HBRUSH> brush(::CreateSolidBrush(color));
    ::FillRect(dc, &rect, brush.get());
}

void CSkinnedButton::DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color) {
    UniqueGdiObject<HPEN> pen(::CreatePen(PS_SOLID, 1, color));
    ScopedSelectObject select(dc, pen.get());
    ::MoveToEx(dc, x1, y1, nullptr);
    ::LineTo(dc, x2, y2);
}

void CSkinnedButton::DrawFrame(HDC dc, RECT rect, int flags) {
    for (const BevelLine& line : FrameLines(ToSkinRect(rect), flags, Bevel())) {
        DrawLine(dc, line.x1, line.y1, line.x2, line.y2, line.color);
    }
}

BevelColors CSkinnedButton::Bevel() const {
    return {m_crOuterHighlight, m_crInnerHighlight, m_crOuterShadow, m_crInnerShadow};
}
