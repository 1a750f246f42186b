// Non-owning wrapper of a window handle, the base of every window class of the program.
#pragma once

#include <windows.h>

#include <string>

class CWnd {
public:
    CWnd() = default;
    explicit CWnd(HWND hwnd) : m_hWnd(hwnd) {}
    virtual ~CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // The window this object names, or nullptr before it is created or attached and after it is
    // destroyed.
    HWND GetSafeHwnd() const { return m_hWnd; }
    // Names an existing window without taking it over: nothing here destroys it.
    void Attach(HWND hwnd) { m_hWnd = hwnd; }

    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::SendMessageA(m_hWnd, msg, wp, lp); }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const { return ::PostMessageA(m_hWnd, msg, wp, lp); }

    void SetWindowText(const std::string& text) const { ::SetWindowTextA(m_hWnd, text.c_str()); }
    // The whole window text (any length).
    std::string GetWindowText() const;

    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    std::string GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const std::string& text) const { ::SetDlgItemTextA(m_hWnd, id, text.c_str()); }

    // Centres the window on its owner, or on the desktop when given nullptr or when it has none.
    void CenterWindow(HWND alternateOwner = nullptr) const;

    // Reflected control messages: a parent dialog forwards WM_CTLCOLOR* and WM_DRAWITEM of a
    // subclassed child to the child's object. Return nullptr / false to let the dialog decide.
    virtual HBRUSH OnReflectedCtlColor(HDC, UINT /*ctlColorMsg*/) { return nullptr; }
    virtual bool OnReflectedDrawItem(LPDRAWITEMSTRUCT) { return false; }

    // Attaches this object to an existing dialog item so that its parent reflects messages to it.
    bool SubclassDlgItem(int id, CWnd* parent);
    // The object attached to a child window by SubclassDlgItem, or nullptr.
    static CWnd* FromAttachedHandle(HWND hwnd);
    void UnsubclassWindow();

protected:
    // Set by whoever makes or attaches the window (the dialog procedure, SubclassDlgItem, Attach).
    HWND m_hWnd = nullptr;

private:
    static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
};

// A message box whose caption is the application's name (the executable's file stem) unless one
// is given. Returns what MessageBoxA returns.
int AppMessageBox(HWND owner, const std::string& text, UINT type, const char* caption = nullptr);
