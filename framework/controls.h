// Edit and button controls attached to existing dialog items (see CWnd::SubclassDlgItem).
#pragma once

#include "framework/window.h"

class CEdit : public CWnd {};

class CButton : public CWnd {
public:
    // Owner-drawn buttons paint themselves here; the parent reflects WM_DRAWITEM.
    virtual void DrawItem(LPDRAWITEMSTRUCT) {}

    bool OnReflectedDrawItem(LPDRAWITEMSTRUCT item) override {
        DrawItem(item);
        return true;
    }
};
