// An edit control with its own background and text colours, for the skinned dialogs.
#pragma once

#include "framework/controls.h"
#include "platform/handles.h"

// Attach it to an existing edit with DDX_Control / SubclassDlgItem; its dialog reflects the
// control-colour requests to it. Main-window thread of its dialog only.
class CSkinnedEdit : public CEdit {
public:
    // Background GetSysColor(COLOR_BTNFACE), text black.
    CSkinnedEdit();
    ~CSkinnedEdit() override;

    // Stores the colour, replaces the background brush and repaints the control at once; the
    // control is drawn without the visual style from then on.
    void SetBackColor(COLORREF color);
    // Stores the text colour and repaints the control at once.
    void SetForeColor(COLORREF color);

    COLORREF GetBackColor() const { return m_crBackground; }
    COLORREF GetForeColor() const { return m_crText; }

protected:
    // The control-colour answer: background and text colour into the DC (the background mode
    // stays opaque, so the text cells get the background colour), the background brush back.
    HBRUSH CtlColor(HDC dc, UINT ctlColorMsg);
    HBRUSH OnReflectedCtlColor(HDC dc, UINT ctlColorMsg) override { return CtlColor(dc, ctlColorMsg); }

private:
    void RedrawNow() const;

    UniqueGdiObject<HBRUSH> m_brBackground;
    COLORREF m_crBackground;
    COLORREF m_crText;
};
