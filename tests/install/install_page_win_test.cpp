// The install-folder page as a user meets it: the real program started from the Downloads folder,
// its page read back through its controls and from pictures of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/install/install_harness.h"
#include "tests/support/log_pixels.h"
#include "tests/ui/skin_pixels.h"

using namespace install_test;

namespace {

const char kPageTitle[] = "Instalator Tarmelo Zabaweko";
const char kStartPageLabel[] = "Ustaw portal Vortalo jako stronę startową przeglądarek";
const char kCancelQuestion[] = "Instalacja nie zakończona. Czy na pewno chcesz zakończyć aplikację?";
// The artwork's caption colour, which the start-page label takes too.
constexpr COLORREF kLabelColor = RGB(235, 225, 200);

RECT WindowRect(HWND window) {
    RECT rect{};
    ::GetWindowRect(window, &rect);
    return rect;
}

class InstallPage : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        m_results = std::string(temp) + "install-page-results.txt";
        ::DeleteFileA(m_results.c_str());
        m_run = std::make_unique<InstallerRun>(m_results, InstallerRun::Options{});
        ASSERT_TRUE(m_run->ok());
        m_page = WaitFolderPage(m_run->pid(), kWindowWaitMs);
        ASSERT_NE(m_page, nullptr) << "no install-folder page";
    }
    void TearDown() override {
        m_run.reset();
        ::DeleteFileA(m_results.c_str());
        ::DeleteFileA((DownloadsFolder() + "\\instalator.exe").c_str());
    }

    std::string m_results;
    std::unique_ptr<InstallerRun> m_run;
    HWND m_page = nullptr;
};

}  // namespace

TEST_F(InstallPage, OpensWithTheProgramFilesFolderAndTheOfferUnticked) {
    EXPECT_EQ(driver::WindowTitle(m_page), kPageTitle);
    EXPECT_EQ(driver::ControlText(m_page, IDC_BASE_FOLDER), ProgramFilesFolder());
    EXPECT_EQ(driver::ControlText(m_page, IDC_SUBFOLDER), "\\Tarmelo Zabaweko\\Bazaro");
    EXPECT_EQ(driver::CheckState(m_page, IDC_DESKTOP_SHORTCUT), BST_CHECKED);
    EXPECT_EQ(driver::CheckState(m_page, IDC_START_MENU), BST_CHECKED);
    EXPECT_EQ(driver::CheckState(m_page, IDC_START_PAGE), BST_UNCHECKED);
    EXPECT_EQ(driver::ControlText(m_page, IDC_BROWSE), "Przegladaj ...");
    EXPECT_EQ(driver::ControlText(m_page, IDOK), "Dalej >");
    EXPECT_EQ(driver::ControlText(m_page, IDCANCEL), "Anuluj");

    // The edits: 145 and 95 pixels wide, 20 high less the 5 taken off at initialisation.
    const RECT base = skin::ItemRect(m_page, IDC_BASE_FOLDER);
    const RECT sub = skin::ItemRect(m_page, IDC_SUBFOLDER);
    EXPECT_EQ(base.right - base.left, 145);
    EXPECT_EQ(base.bottom - base.top, 15);
    EXPECT_EQ(sub.right - sub.left, 95);
    EXPECT_EQ(sub.bottom - sub.top, 15);

    // The offer's label: visible, right beside its box and on the same line.
    HWND label = ::GetDlgItem(m_page, IDC_START_PAGE_LABEL);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(::IsWindowVisible(label));
    EXPECT_EQ(driver::ControlText(m_page, IDC_START_PAGE_LABEL), kStartPageLabel);
    const RECT box = skin::ItemRect(m_page, IDC_START_PAGE);
    const RECT text = skin::ItemRect(m_page, IDC_START_PAGE_LABEL);
    EXPECT_GE(text.left, box.right);
    EXPECT_LE(text.left - box.right, 10);
    EXPECT_LE(text.top, box.bottom);
    EXPECT_GE(text.bottom, box.top);

    // Centred on the screen; the progress window waits off screen, disabled, as its owner.
    const RECT window = WindowRect(m_page);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN), screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    EXPECT_NEAR((window.left + window.right) / 2.0, screenWidth / 2.0, 1.0);
    EXPECT_NEAR((window.top + window.bottom) / 2.0, screenHeight / 2.0, 1.0);
    HWND progress = FindProgressWindow(m_run->pid());
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(::GetWindow(m_page, GW_OWNER), progress);
    EXPECT_FALSE(::IsWindowEnabled(progress));
    EXPECT_LE(WindowRect(progress).right, 0) << "the progress window should lie off screen";
}

TEST_F(InstallPage, SkinnedLookOnTheArtwork) {
    // The first look, kept for the documentation: the whole window with the focus in the
    // base-folder field.
    driver::CaptureClient(m_page, 300);
    EXPECT_TRUE(skin::GrabScreen(WindowRect(m_page)).SaveBmp(driver::UnixToWinePath(SCREENSHOT_BMP)));

    // With the focus on a check box no field shows a selection and no button a focus ring.
    ::PostMessageA(m_page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(m_page, IDC_DESKTOP_SHORTCUT)), TRUE);
    const driver::Image image = driver::CaptureClient(m_page, 300);
    ASSERT_FALSE(image.empty());

    // Edits: dark fields with yellow text.
    for (int id : {IDC_BASE_FOLDER, IDC_SUBFOLDER}) {
        RECT field = skin::ItemRect(m_page, id);
        ::InflateRect(&field, -2, -2);
        const int area = (field.right - field.left) * (field.bottom - field.top);
        const int face = skin::CountColor(image, field, skin::kFace);
        const int yellow = skin::CountColor(image, field, skin::kYellow);
        EXPECT_GT(yellow, 20) << id;
        EXPECT_EQ(face + yellow, area) << id;
    }
    // Buttons: the normal bevel on the dark face with a yellow caption.
    for (int id : {IDC_BROWSE, IDOK, IDCANCEL}) {
        const RECT item = skin::ItemRect(m_page, id);
        EXPECT_TRUE(skin::RingAt(image, item, 0, skin::kOuterBevel)) << id;
        EXPECT_TRUE(skin::RingAt(image, item, 1, skin::kInnerBevel)) << id;
        EXPECT_TRUE(skin::RingAt(image, item, 2, {skin::kFace, skin::kFace})) << id;
        EXPECT_GT(skin::CountColor(image, item, skin::kYellow), 20) << id;
    }
    // The label's text lies on the artwork: its colour shows, the system's dialog face does not.
    const RECT label = skin::ItemRect(m_page, IDC_START_PAGE_LABEL);
    EXPECT_GT(skin::CountColor(image, label, kLabelColor), 30);
    EXPECT_EQ(skin::CountColor(image, label, ::GetSysColor(COLOR_BTNFACE)), 0);
    EXPECT_EQ(skin::CountColor(image, label, ::GetSysColor(COLOR_3DFACE)), 0);
}

// The label lies on the artwork with a transparent background. When it repaints on its own (a
// window moved off it, a new text) it must show the artwork under it again, not text over text.
TEST_F(InstallPage, LabelRepaintsOnItsOwnWithoutLeftovers) {
    HWND label = ::GetDlgItem(m_page, IDC_START_PAGE_LABEL);
    const RECT area = skin::ItemRect(m_page, IDC_START_PAGE_LABEL);
    const int before = skin::CountColor(driver::CaptureClient(m_page), area, kLabelColor);
    const std::string other = "Vortalo";
    ::SendMessageA(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(other.c_str()));
    ::Sleep(300);
    const driver::Image alone = skin::GrabAsShown(m_page);
    const driver::Image whole = driver::CaptureClient(m_page, 300);
    int differing = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) differing += alone.Pixel(x, y) != whole.Pixel(x, y);
    EXPECT_EQ(differing, 0) << "the label's own repaint differs from a repaint of the whole page";
    const int after = skin::CountColor(whole, area, kLabelColor);
    EXPECT_GT(after, 5);
    EXPECT_LT(after * 3, before) << "the short text replaced the long one";
}

TEST_F(InstallPage, ButtonRingsFollowFocusAndPress) {
    // Focus moves as the Tab key would move it; the button is held down as a mouse press holds it.
    ::PostMessageA(m_page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(m_page, IDOK)), TRUE);
    ::Sleep(200);
    const RECT ok = skin::ItemRect(m_page, IDOK);
    driver::Image image = driver::CaptureClient(m_page);
    EXPECT_TRUE(skin::RingAt(image, ok, 0, skin::kOutline));
    EXPECT_TRUE(skin::RingAt(image, ok, 1, skin::kOuterBevel));
    EXPECT_TRUE(skin::RingAt(image, ok, 2, skin::kInnerBevel));
    EXPECT_TRUE(skin::RingAt(image, ok, 3, {skin::kFace, skin::kFace}));
    EXPECT_TRUE(skin::HasFocusOutline(image, ok, skin::kFace));

    ::PostMessageA(::GetDlgItem(m_page, IDOK), BM_SETSTATE, TRUE, 0);
    ::Sleep(200);
    image = driver::CaptureClient(m_page);
    EXPECT_TRUE(skin::RingAt(image, ok, 0, skin::kOuterFlat));
    EXPECT_TRUE(skin::RingAt(image, ok, 1, skin::kInnerFlat));
    EXPECT_TRUE(skin::RingAt(image, ok, 2, {skin::kFace, skin::kFace}));
    EXPECT_TRUE(skin::HasFocusOutline(image, ok, skin::kFace));
    ::PostMessageA(::GetDlgItem(m_page, IDOK), BM_SETSTATE, FALSE, 0);

    // The browse button lost the focus: back to the plain bevel.
    const RECT browse = skin::ItemRect(m_page, IDC_BROWSE);
    image = driver::CaptureClient(m_page);
    EXPECT_TRUE(skin::RingAt(image, browse, 0, skin::kOuterBevel));
    EXPECT_FALSE(skin::HasFocusOutline(image, browse, skin::kFace));
}

TEST_F(InstallPage, LabelClickTogglesTheOffer) {
    HWND label = ::GetDlgItem(m_page, IDC_START_PAGE_LABEL);
    ::PostMessageA(m_page, WM_COMMAND, MAKEWPARAM(IDC_START_PAGE_LABEL, STN_CLICKED), reinterpret_cast<LPARAM>(label));
    ::Sleep(200);
    EXPECT_EQ(driver::CheckState(m_page, IDC_START_PAGE), BST_CHECKED);
    ::PostMessageA(m_page, WM_COMMAND, MAKEWPARAM(IDC_START_PAGE_LABEL, STN_CLICKED), reinterpret_cast<LPARAM>(label));
    ::Sleep(200);
    EXPECT_EQ(driver::CheckState(m_page, IDC_START_PAGE), BST_UNCHECKED);
}

namespace {

// The folder picker the page opened: a top-level dialog of the installer with a tree of folders.
struct PickerSearch {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindPicker(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<PickerSearch*>(data);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid != search->pid || !::IsWindowVisible(window)) return TRUE;
    if (!::FindWindowExA(window, nullptr, "SysTreeView32", nullptr)) return TRUE;
    search->found = window;
    return FALSE;
}

HWND WaitPicker(DWORD pid, DWORD timeoutMs) {
    for (const DWORD start = ::GetTickCount();; ::Sleep(20)) {
        PickerSearch search{pid, nullptr};
        ::EnumWindows(&FindPicker, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (::GetTickCount() - start >= timeoutMs) return nullptr;
    }
}

// Texts of a window's children.
std::vector<std::string> ChildTexts(HWND window) {
    std::vector<std::string> texts;
    for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        texts.push_back(driver::WindowText(child));
    return texts;
}

HWND ChildOfClass(HWND window, const char* className) { return ::FindWindowExA(window, nullptr, className, nullptr); }

}  // namespace

TEST_F(InstallPage, BrowseOpensOnTheCurrentFolderAndTakesOnlyFolders) {
    const std::string folder = "C:\\pick-first";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(SetControlText(m_page, IDC_BASE_FOLDER, folder));

    // OK at once: the picker opened on the field's folder and gives it back.
    ASSERT_TRUE(driver::ClickButton(m_page, IDC_BROWSE));
    HWND picker = WaitPicker(m_run->pid(), 10000);
    ASSERT_NE(picker, nullptr);
    const std::vector<std::string> texts = ChildTexts(picker);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Wybierz miejsce gdzie zostanie potem utworzony folder aplikacji."),
              texts.end());
    EXPECT_NE(ChildOfClass(picker, "Edit"), nullptr) << "the picker has an edit box";
    ASSERT_TRUE(driver::ClickButton(picker, IDOK));
    ASSERT_TRUE(driver::WaitGone(picker, 5000));
    EXPECT_EQ(driver::ControlText(m_page, IDC_BASE_FOLDER), folder);

    // Cancelled: the field keeps its text.
    ASSERT_TRUE(SetControlText(m_page, IDC_BASE_FOLDER, "C:\\"));
    ASSERT_TRUE(driver::ClickButton(m_page, IDC_BROWSE));
    picker = WaitPicker(m_run->pid(), 10000);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(driver::ClickButton(picker, IDCANCEL));
    ASSERT_TRUE(driver::WaitGone(picker, 5000));
    EXPECT_EQ(driver::ControlText(m_page, IDC_BASE_FOLDER), "C:\\");

    // The recycle bin is no file-system folder: the user is told and gets the picker again.
    const std::string recycleBin = "::{645FF040-5081-101B-9F08-00AA002F954E}";
    ASSERT_TRUE(SetControlText(m_page, IDC_BASE_FOLDER, recycleBin));
    ASSERT_TRUE(driver::ClickButton(m_page, IDC_BROWSE));
    picker = WaitPicker(m_run->pid(), 10000);
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(driver::ClickButton(picker, IDOK));
    HWND box = WaitBox("instalator", m_run->pid(), 5000);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(driver::MessageBoxText(box), "Wybierz folder.");
    ASSERT_TRUE(driver::AnswerMessageBox(box, IDOK));
    ASSERT_TRUE(driver::WaitGone(picker, 5000));
    picker = WaitPicker(m_run->pid(), 10000);
    ASSERT_NE(picker, nullptr) << "the picker comes back";
    ASSERT_TRUE(driver::ClickButton(picker, IDCANCEL));
    ASSERT_TRUE(driver::WaitGone(picker, 5000));
    EXPECT_EQ(driver::ControlText(m_page, IDC_BASE_FOLDER), recycleBin);
    EXPECT_EQ(driver::ControlText(m_page, IDC_SUBFOLDER), "\\Tarmelo Zabaweko\\Bazaro");
    RemoveAll(folder);
}

namespace {

// Text height (tmHeight) of the page's font as a dialog at `dpi` creates it: 8 points.
int DialogFontHeight(int dpi) {
    LOGFONTA font{};
    font.lfHeight = -::MulDiv(8, dpi, 72);
    lstrcpyA(font.lfFaceName, "Microsoft Sans Serif");
    HFONT handle = ::CreateFontIndirectA(&font);
    HDC dc = ::CreateCompatibleDC(nullptr);
    HGDIOBJ previous = ::SelectObject(dc, handle);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    ::SelectObject(dc, previous);
    ::DeleteDC(dc);
    ::DeleteObject(handle);
    return metrics.tmHeight;
}

// A rectangle of the page's client area in the pixels of its artwork (434 × 322), into which the
// whole client area is stretched.
struct ArtworkRect {
    double left, top, right, bottom;
};
ArtworkRect InArtwork(const RECT& rect, const RECT& client) {
    const double sx = 434.0 / (client.right - client.left), sy = 322.0 / (client.bottom - client.top);
    return {rect.left * sx, rect.top * sy, rect.right * sx, rect.bottom * sy};
}

}  // namespace

// At 150 % (144 DPI) the dialog grows with its font; the two edits must grow with it: tall enough
// for their text and still over the field the artwork paints for them.
TEST(InstallPageDpi, EditsKeepTheirTextAndTheirFieldAt150Percent) {
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    const std::string results = std::string(temp) + "install-page-dpi-results.txt";
    ::DeleteFileA(results.c_str());

    // The places at 96 DPI first, in the artwork's pixels.
    std::vector<ArtworkRect> at96;
    {
        InstallerRun run(results, InstallerRun::Options{});
        ASSERT_TRUE(run.ok());
        HWND page = WaitFolderPage(run.pid(), kWindowWaitMs);
        ASSERT_NE(page, nullptr);
        RECT client{};
        ::GetClientRect(page, &client);
        for (int id : {IDC_BASE_FOLDER, IDC_SUBFOLDER}) at96.push_back(InArtwork(skin::ItemRect(page, id), client));
    }

    test_files::ScopedLogPixels density(144);
    ASSERT_TRUE(density.ok());
    InstallerRun run(results, InstallerRun::Options{});
    ASSERT_TRUE(run.ok());
    HWND page = WaitFolderPage(run.pid(), kWindowWaitMs);
    density.Restore();
    ASSERT_NE(page, nullptr);

    RECT client{};
    ::GetClientRect(page, &client);
    EXPECT_GT(client.right - client.left, 434 * 5 / 4) << "the page did not grow: the density did not take";
    const int textHeight = DialogFontHeight(144);
    // The focus on a check box, so that no field shows a selection.
    ::PostMessageA(page, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(::GetDlgItem(page, IDC_DESKTOP_SHORTCUT)), TRUE);
    const driver::Image image = driver::CaptureClient(page, 300);
    ASSERT_FALSE(image.empty());
    const int ids[] = {IDC_BASE_FOLDER, IDC_SUBFOLDER};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(ids[i]);
        HWND edit = ::GetDlgItem(page, ids[i]);
        RECT inside{};
        ::GetClientRect(edit, &inside);
        EXPECT_GE(inside.bottom - inside.top, textHeight) << "the edit clips its text";

        // Over its field: the same place in the artwork as at 96 DPI, within a pixel or two.
        const RECT item = skin::ItemRect(page, ids[i]);
        const ArtworkRect now = InArtwork(item, client);
        EXPECT_NEAR(now.left, at96[i].left, 2.0);
        EXPECT_NEAR(now.top, at96[i].top, 2.0);
        EXPECT_NEAR(now.right, at96[i].right, 2.0);
        EXPECT_NEAR(now.bottom, at96[i].bottom, 2.0);

        // Painted as a skinned field with its text in it.
        RECT field = item;
        ::InflateRect(&field, -2, -2);
        EXPECT_GT(skin::CountColor(image, field, skin::kYellow), 40);
        const int area = (field.right - field.left) * (field.bottom - field.top);
        EXPECT_EQ(skin::CountColor(image, field, skin::kFace) + skin::CountColor(image, field, skin::kYellow), area);
    }
    // Side by side, neither over the other nor over the browse button.
    const RECT base = skin::ItemRect(page, IDC_BASE_FOLDER), sub = skin::ItemRect(page, IDC_SUBFOLDER);
    const RECT browse = skin::ItemRect(page, IDC_BROWSE);
    EXPECT_LE(base.right, sub.left);
    EXPECT_LE(sub.right, browse.left);
    ::DeleteFileA(results.c_str());
    ::DeleteFileA((DownloadsFolder() + "\\instalator.exe").c_str());
}
