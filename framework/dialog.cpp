/*
 * Runs modal dialogs and routes their messages to virtual handlers. DoModal hands the object to
 * the dialog manager. DialogProc stores it in the window's DWLP_USER slot at WM_INITDIALOG, sends
 * WM_INITDIALOG to OnInitDialog and every later message through OnMessage. OnMessage calls the
 * handlers or reflects colour and drawing messages to attached control objects. The DDX_ helpers
 * move values in the direction a CDataExchange names; UpdateData drives them, loading in
 * OnInitDialog and saving in OnOK before the dialog ends.
 */
#include "framework/dialog.h"

#include "framework/app.h"

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
    if (pDX->m_bSaveAndValidate) {
        value = pDX->m_pDlgWnd->GetDlgItemText(id);
    } else {
        pDX->m_pDlgWnd->SetDlgItemText(id, value);
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    HWND item = pDX->m_pDlgWnd->GetDlgItem(id);
    if (pDX->m_bSaveAndValidate) {
        // Only BST_CHECKED reads as 1, so an indeterminate box reads as 0; when loading, any value
        // other than 1, such as 2, clears the box.
        value = ::SendMessageA(item, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
    } else {
        ::SendMessageA(item, BM_SETCHECK, value == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    // Attaching only when loading, and only while unattached, keeps a repeated UpdateData(false)
    // from subclassing the item a second time.
    if (!pDX->m_bSaveAndValidate && control.GetSafeHwnd() == nullptr) {
        control.SubclassDlgItem(id, pDX->m_pDlgWnd);
    }
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal() {
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : nullptr;
    // Without a parent, the main window becomes the owner unless it is this dialog itself, since a
    // window cannot own itself.
    if (!owner) {
        CWnd* main = GetMainWnd();
        if (main && main != this) owner = main->GetSafeHwnd();
    }
    return ::DialogBoxParamA(GetResourceHandle(), MAKEINTRESOURCEA(m_nIDTemplate), owner, &CDialog::DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

bool CDialog::UpdateData(bool saveAndValidate) {
    CDataExchange dx{saveAndValidate, this};
    DoDataExchange(&dx);
    return true;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(false);
    return TRUE;
}

void CDialog::OnOK() {
    UpdateData(true);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnCommand(int code, int itemId, HWND control) {
    // Menu and accelerator commands arrive with no control, so Enter and Esc (IDOK, IDCANCEL)
    // reach OnButtonClicked as well.
    if (code == BN_CLICKED || control == nullptr) return OnButtonClicked(itemId, control);
    return false;
}

bool CDialog::OnButtonClicked(int buttonId, HWND) {
    switch (buttonId) {
    case IDOK:
        OnOK();
        return true;
    case IDCANCEL:
        OnCancel();
        return true;
    default:
        return false;
    }
}

bool CDialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(HIWORD(wp), LOWORD(wp), reinterpret_cast<HWND>(lp));
    case WM_TIMER:
        return OnTimer(static_cast<UINT_PTR>(wp));
    case WM_CLOSE:
        return OnClose();
    case WM_ERASEBKGND:
        // A result of 1 tells the system the background was erased, so it is not erased again.
        if (!OnEraseBackground(reinterpret_cast<HDC>(wp))) return false;
        result = 1;
        return true;
    case WM_PAINT:
        return OnPaint();
    case WM_QUERYDRAGICON:
        if (HICON icon = OnQueryDragIcon()) {
            result = reinterpret_cast<LRESULT>(icon);
            return true;
        }
        return false;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    {
        const auto dc = reinterpret_cast<HDC>(wp);
        const auto item = reinterpret_cast<HWND>(lp);
        CWnd* control = CWnd::FromAttachedHandle(item);
        const HBRUSH brush = control ? control->OnReflectedCtlColor(dc, msg) : OnCtlColor(dc, item, msg);
        if (!brush) return false;
        result = reinterpret_cast<LRESULT>(brush);
        return true;
    }
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lp);
        CWnd* control = item ? CWnd::FromAttachedHandle(item->hwndItem) : nullptr;
        if (control && control->OnReflectedDrawItem(item)) {
            result = TRUE;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CDialog* self = nullptr;
    // The object pointer arrives in lp only with WM_INITDIALOG; messages sent before it find
    // DWLP_USER empty, get no object and are left to the dialog manager by returning FALSE.
    if (msg == WM_INITDIALOG) {
        self = reinterpret_cast<CDialog*>(lp);
        self->m_hWnd = hwnd;
        ::SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;
    try {
        if (msg == WM_INITDIALOG) return self->OnInitDialog();
        LRESULT result = 0;
        const bool handled = self->OnMessage(msg, wp, lp, result);
        // After WM_NCDESTROY the window no longer exists, so the slot and the object's handle are
        // cleared and the object stops naming it.
        if (msg == WM_NCDESTROY) {
            ::SetWindowLongPtrA(hwnd, DWLP_USER, 0);
            self->m_hWnd = nullptr;
        }
        if (!handled) return FALSE;
        switch (msg) {
        // These return their result directly instead of through DWLP_MSGRESULT.
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
        case WM_QUERYDRAGICON:
            return static_cast<INT_PTR>(result);
        default:
            ::SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, result);
            return TRUE;
        }
    } catch (...) {
        // Nothing thrown by a handler may unwind through the system's dialog manager.
        return TRUE;
    }
}
