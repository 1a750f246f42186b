// The install-folder page: the one-page install wizard (dialog 129) on which the user sees and
// may change the base folder and chooses the shortcuts and the browser start-page offer.
#pragma once

#include <string>

#include "framework/dialog.h"
#include "ui/skinned_button.h"
#include "ui/skinned_edit.h"

// Built and run modally by the install job on its own thread, a fresh object for each showing.
// After IDOK the members hold what the user left on the page; on "Dalej >" the page has already
// created the install tree and its launcher folder.
class CFolderProposition : public CDialog {
public:
    explicit CFolderProposition(CWnd* parent = nullptr);

    CSkinnedEdit m_editBaseFolder;  // 1001
    CSkinnedEdit m_editSubfolder;   // 1005
    std::string m_strBaseFolder;    // text of 1001
    int m_bDesktopShortcut;         // check box 1006
    int m_bStartMenu;               // check box 1007
    int m_bStartPage;               // check box 1008: set the portal as the browsers' start page
    CSkinnedButton m_btnBrowse;     // 1002 "Przegladaj ..."
    CSkinnedButton m_btnOK;         // IDOK "Dalej >"
    CSkinnedButton m_btnCancel;     // IDCANCEL "Anuluj"

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // "Dalej >" and Enter: makes the install tree and ends the page, or says it cannot.
    void OnOK() override;
    // "Anuluj", Escape and the close box: asks unless the job has finished.
    void OnCancel() override;
    bool OnCommand(int code, int itemId, HWND control) override;
    // "Przegladaj ...".
    bool OnButtonClicked(int buttonId, HWND button) override;
    bool OnClose() override;
    bool OnEraseBackground(HDC dc) override;
    HBRUSH OnCtlColor(HDC dc, HWND control, UINT ctlColorMsg) override;

private:
    void LoadFolderControls();
    void OnBrowse();
    HBRUSH OnLabelColor(HDC dc, HWND label);
};

// The folder the picker opens on; written and read on the page's thread only.
extern std::string g_strBrowseFolder;

// Shows the shell's folder picker on `folder`. 1 when the user chose an existing file-system
// folder (folder = its path), 0 when the picker was cancelled (folder unchanged). A choice that
// is not a folder gets "Wybierz folder." and the picker again.
int BrowseForBaseFolder(std::string& folder);

// Makes the base folder (with its parents) and in it the product folder "Tarmelo Zabaweko" with
// rights only administrators can change (CreateProtectedFolder). A product folder that exists
// keeps its rights; a trace line says so. Nothing is shown to the user: a folder that could not
// be made fails the page's own check afterwards.
void CreateProductFolder(const std::string& baseFolder);
