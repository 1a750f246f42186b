#include "install/folder_proposition.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "install/install_layout.h"
#include "platform/folder_rights.h"
#include "platform/folders.h"
#include "platform/registry.h"
#include "product/constants.h"
#include "report/progress_window.h"
#include "report/report_channel.h"
#include "resources/resource.h"
#include "ui/background.h"
#include "ui/dpi.h"
#include "ui/window_look.h"

std::string g_strBrowseFolder;

namespace {

constexpr COLORREF kSkinFace = RGB(20, 20, 20);
constexpr COLORREF kSkinText = RGB(255, 255, 0);
// The artwork's own caption colour, so the start-page option reads like its two neighbours.
constexpr COLORREF kLabelText = RGB(235, 225, 200);

constexpr char kSubfolderText[] = "\\Tarmelo Zabaweko\\Bazaro";

// The sizes are pixels at 96 DPI, where the page's field in the artwork has them. The dialog
// itself grows with the screen's density (its units follow the font), so the edits grow alike:
// unscaled, at 150 % the text would be clipped and the edits would no longer cover the field.
void ResizeKeepingPosition(HWND control, int widthAt96, int heightAt96) {
    const int dpi = WindowDpi(control);
    ::SetWindowPos(control, nullptr, 0, 0, ScaleToDpi(widthAt96, dpi), ScaleToDpi(heightAt96, dpi),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool Exists(const std::string& path) { return ::PathFileExistsA(path.c_str()) != FALSE; }

int CALLBACK BrowseCallback(HWND picker, UINT msg, LPARAM, LPARAM) {
    if (msg == BFFM_INITIALIZED) {
        ::SendMessageA(picker, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(g_strBrowseFolder.c_str()));
    }
    return 0;
}

}  // namespace

CFolderProposition::CFolderProposition(CWnd* parent)
    : CDialog(IDD_FOLDER_PAGE, parent),
      m_bDesktopShortcut(0),
      m_bStartMenu(0),
      // Unticked: nobody's browser changes unless they ask for it on this page.
      m_bStartPage(0) {}

void CFolderProposition::DoDataExchange(CDataExchange* pDX) {
    DDX_Control(pDX, IDC_BASE_FOLDER, m_editBaseFolder);
    DDX_Control(pDX, IDC_SUBFOLDER, m_editSubfolder);
    DDX_Text(pDX, IDC_BASE_FOLDER, m_strBaseFolder);
    if (!pDX->m_bSaveAndValidate) LoadFolderControls();
    DDX_Check(pDX, IDC_DESKTOP_SHORTCUT, m_bDesktopShortcut);
    DDX_Check(pDX, IDC_START_MENU, m_bStartMenu);
    DDX_Check(pDX, IDC_START_PAGE, m_bStartPage);
    DDX_Control(pDX, IDC_BROWSE, m_btnBrowse);
    DDX_Control(pDX, IDOK, m_btnOK);
    DDX_Control(pDX, IDCANCEL, m_btnCancel);
}

// Every showing starts from the Program Files folder, whatever m_strBaseFolder held.
void CFolderProposition::LoadFolderControls() {
    std::string programFiles;
    if (ReadRegistryText(HKEY_LOCAL_MACHINE, kProgramFilesKey, kProgramFilesValue, programFiles)) {
        SetDlgItemText(IDC_BASE_FOLDER, programFiles);
        ResizeKeepingPosition(GetDlgItem(IDC_BASE_FOLDER), 145, 20);
        const std::string title = FolderPageTitle(kLanguageCode);
        if (!title.empty()) SetWindowText(title);
    }
    SetDlgItemText(IDC_SUBFOLDER, kSubfolderText);
    ResizeKeepingPosition(GetDlgItem(IDC_SUBFOLDER), 95, 20);
    CenterWindow(::GetDesktopWindow());
}

BOOL CFolderProposition::OnInitDialog() {
    CDialog::OnInitDialog();
    for (CSkinnedEdit* edit : {&m_editBaseFolder, &m_editSubfolder}) {
        edit->SetBackColor(kSkinFace);
        edit->SetForeColor(kSkinText);
    }
    for (CSkinnedButton* button : {&m_btnBrowse, &m_btnOK, &m_btnCancel}) button->SetColors(kSkinText, kSkinFace);
    // The edits are 5 pixels (at 96 DPI) less tall than the size given above, so the text sits in
    // the middle of the painted field.
    const int shortening = ScaleToDpi(5, WindowDpi(m_hWnd));
    for (CSkinnedEdit* edit : {&m_editBaseFolder, &m_editSubfolder}) {
        RECT rect{};
        ::GetWindowRect(edit->GetSafeHwnd(), &rect);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
        rect.bottom -= shortening;
        ::MoveWindow(edit->GetSafeHwnd(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    }
    return TRUE;
}

void CFolderProposition::OnCancel() {
    if (g_bCloseWithoutPrompt) {
        EndDialog(IDCANCEL);
        return;
    }
    if (AppMessageBox(m_hWnd, kMsgCancelQuestion, MB_YESNO, kFolderPageCaption) == IDYES) EndDialog(IDCANCEL);
}

bool CFolderProposition::OnCommand(int code, int itemId, HWND control) {
    // The label is part of the option: clicking it ticks or unticks the box, as a check box's own
    // caption would.
    if (itemId == IDC_START_PAGE_LABEL && code == STN_CLICKED) {
        ::SendMessageA(GetDlgItem(IDC_START_PAGE), BM_CLICK, 0, 0);
        return true;
    }
    return CDialog::OnCommand(code, itemId, control);
}

bool CFolderProposition::OnButtonClicked(int buttonId, HWND button) {
    if (buttonId != IDC_BROWSE) return CDialog::OnButtonClicked(buttonId, button);
    OnBrowse();
    return true;
}

bool CFolderProposition::OnClose() {
    OnCancel();
    return true;
}

bool CFolderProposition::OnEraseBackground(HDC dc) {
    PaintStretchedBitmap(m_hWnd, dc, IDB_FOLDER_PAGE, FOLDER_PAGE_BITMAP_WIDTH, FOLDER_PAGE_BITMAP_HEIGHT);
    return true;
}

HBRUSH CFolderProposition::OnCtlColor(HDC dc, HWND control, UINT ctlColorMsg) {
    if (ctlColorMsg != WM_CTLCOLORSTATIC || control != GetDlgItem(IDC_START_PAGE_LABEL)) return nullptr;
    return OnLabelColor(dc, control);
}

// The start-page label lies on the artwork. Its own piece of the picture is painted first, then
// its text goes on with a transparent background: repainting the label alone (after another
// window covered it) then draws the same pixels again instead of text over old text.
HBRUSH CFolderProposition::OnLabelColor(HDC dc, HWND label) {
    POINT origin{0, 0};
    ::MapWindowPoints(label, m_hWnd, &origin, 1);
    POINT previous{};
    ::OffsetViewportOrgEx(dc, -origin.x, -origin.y, &previous);
    PaintStretchedBitmap(m_hWnd, dc, IDB_FOLDER_PAGE, FOLDER_PAGE_BITMAP_WIDTH, FOLDER_PAGE_BITMAP_HEIGHT);
    ::SetViewportOrgEx(dc, previous.x, previous.y, nullptr);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, kLabelText);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}

void CFolderProposition::OnBrowse() {
    std::string folder = GetDlgItemText(IDC_BASE_FOLDER);
    if (BrowseForBaseFolder(folder) == 1) SetDlgItemText(IDC_BASE_FOLDER, folder);
}

// The failure message is owned by the page, so "Dalej >" cannot be pressed again while it is up.
void CFolderProposition::OnOK() {
    const std::string base = GetDlgItemText(IDC_BASE_FOLDER);
    std::string tree = base + kProductSubfolder + "\\";
    if (!Exists(tree)) {
        CreateProductFolder(base);
        CreateFolderChain(FolderChainProbe(tree));
    }
    if (!Exists(tree)) {
        AppMessageBox(m_hWnd, kMsgCannotCreateFolder, MB_OK);
        return;
    }
    tree += std::string(kGameSetName) + "\\";
    if (!Exists(tree)) ::CreateDirectoryA(tree.c_str(), nullptr);
    if (!Exists(tree)) {
        AppMessageBox(m_hWnd, kMsgCannotCreateFolder, MB_OK);
        return;
    }
    CDialog::OnOK();
}

void CreateProductFolder(const std::string& baseFolder) {
    // base + "\Tarmelo Zabaweko": the folder the launcher, elevated, runs programs from.
    std::string product = baseFolder + kProductFolder;
    product.pop_back();
    if (Exists(product)) {
        StarterTrace("product folder exists, its rights are left as they are: " + product);
        return;
    }
    CreateFolderChain(FolderChainProbe(baseFolder));
    if (!CreateProtectedFolder(product)) StarterTrace("product folder not created with its rights: " + product);
}

int BrowseForBaseFolder(std::string& folder) {
    g_strBrowseFolder = folder;
    for (;;) {
        BROWSEINFOA info{};
        info.hwndOwner = nullptr;
        info.pidlRoot = nullptr;
        info.pszDisplayName = nullptr;
        info.lpszTitle = kBrowseTitle;
        info.ulFlags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
        info.lpfn = &BrowseCallback;
        info.lParam = 0;
        LPITEMIDLIST item = ::SHBrowseForFolderA(&info);
        if (!item) return 0;

        char path[MAX_PATH];
        const bool isFolder = ::SHGetPathFromIDListA(item, path) && ::PathIsDirectoryA(path);
        ::CoTaskMemFree(item);
        if (isFolder) {
            folder = path;
            return 1;
        }
        AppMessageBox(nullptr, kMsgChooseFolder, MB_OK);
    }
}
