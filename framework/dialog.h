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

    // Handlers the message map calls, one per message the program's dialogs act on. Each returns
    // true when it handled the message; false leaves it to the dialog manager.

    // WM_COMMAND: code is the notification, control the sending control (nullptr for a menu or an
    // accelerator). The base passes button clicks and commands without a control to
    // OnButtonClicked.
    virtual bool OnCommand(int code, int itemId, HWND control);
    // A click on a button, or Enter / Esc (which come without a control). The base calls OnOK for
    // IDOK and OnCancel for IDCANCEL.
    virtual bool OnButtonClicked(int buttonId, HWND button);
    // WM_TIMER of a timer set on this window.
    virtual bool OnTimer(UINT_PTR /*timerId*/) { return false; }
    // WM_CLOSE. Left to the dialog manager, it becomes a posted IDCANCEL command.
    virtual bool OnClose() { return false; }
    // WM_ERASEBKGND: true when the handler painted the whole background.
    virtual bool OnEraseBackground(HDC /*dc*/) { return false; }
    // WM_PAINT: true when the handler painted (BeginPaint / EndPaint included).
    virtual bool OnPaint() { return false; }
    // WM_QUERYDRAGICON: the icon shown while the minimised window is dragged, or nullptr.
    virtual HICON OnQueryDragIcon() { return nullptr; }
    // WM_CTLCOLOR* of a control no object is attached to (attached ones colour themselves): the
    // brush to paint it with, or nullptr for the dialog manager's colours.
    virtual HBRUSH OnCtlColor(HDC /*dc*/, HWND /*control*/, UINT /*ctlColorMsg*/) { return nullptr; }

    // The message map: reflects control colours and drawing to attached controls and calls the
    // handlers above. Override it for messages of the program's own (WM_APP and above) and pass
    // every other message on to this one. Return true when handled and put the message's result
    // into result.
    virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);
};
