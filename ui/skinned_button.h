// The skinned push button: a flat plate in the face colour with a four-colour bevel, painted by
// the button itself (owner-drawn style in the dialog template).
#pragma once

#include "framework/controls.h"
#include "ui/bevel.h"

// Attach it to an owner-drawn button with DDX_Control / SubclassDlgItem; its dialog reflects
// WM_DRAWITEM to DrawItem. Main-window thread of its dialog only.
class CSkinnedButton : public CButton {
public:
    // Text and faces from the system colours, the amber bevel of the skin.
    CSkinnedButton();

    // Stores text and face colour, re-reads the disabled face from the system's button face and
    // has the button repainted at the next paint cycle (no erase).
    void SetColors(COLORREF text, COLORREF face);

    // Paints the whole button for one owner-draw request.
    void DrawItem(LPDRAWITEMSTRUCT item) override;

protected:
    // Fills the rectangle with a temporary solid brush.
    void FillSolid(HDC dc, const RECT& rect, COLORREF color);
    // A one-pixel line from (x1, y1) to (x2, y2), the end point excluded, in a temporary pen.
    void DrawLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);
    // Up to three one-pixel rings inside `rect` (a copy) for FRAME_* flags.
    void DrawFrame(HDC dc, RECT rect, int flags);

private:
    void DrawCaption(HDC dc, RECT rect, const char* text, COLORREF color);
    BevelColors Bevel() const;

    COLORREF m_crText;
    COLORREF m_crFace;
    COLORREF m_crDisabledFace;
    const COLORREF m_crInnerHighlight;
    const COLORREF m_crOuterHighlight;
    const COLORREF m_crInnerShadow;
    const COLORREF m_crOuterShadow;
};
