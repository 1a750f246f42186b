// Modal dialogs built from dialog resources, with data exchange and a message map.
#pragma once

#include <string>

#include "framework/window.h"

class CDialog;

// Direction and target of one data exchange between a dialog's controls and its members.
struct CDataExchange {
    bool m_bSaveAndValidate;  // true: controls -> members; false: members -> controls
    CDialog* m_pDlgWnd;
};

void DDX_Text(CDataExchange* pDX, int id, std::string& value);
void DDX_Check(CDataExchange* pDX, int id, int& value);
// Attaches a control object to the dialog item (loading direction only).
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);

class CDialog : public CWnd {
public:
    // parent may be nullptr; the dialog is then owned by the application's main window, if any.
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);

    // Runs the dialog modally on the calling thread; returns the value given to EndDialog, or -1
    // when the dialog could not be created.
    virtual INT_PTR DoModal();
    void EndDialog(INT_PTR result) const { ::EndDialog(m_hWnd, result); }

    // Exchanges data in the given direction through DoDataExchange. Always true here.
    bool UpdateData(bool saveAndValidate = true);

protected:
    // Standard initialisation: loads the controls (UpdateData(false)). Return true to let the
    // dialog manager set the focus.
    virtual BOOL OnInitDialog();
    // Enter / IDOK: save the controls and end with IDOK.
    virtual void OnOK();
    // Esc / close box / IDCANCEL: end with IDCANCEL.
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange*) {}

    // The message map. Return true when handled and put the message's result into result.
    // The base handles IDOK and IDCANCEL commands and reflects control colours and drawing.
    virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
};
