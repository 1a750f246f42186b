// The skinned controls as the window system shows them: pictures of a real dialog under Wine,
// read back pixel by pixel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "skin_pixels.h"
#include "skin_probe.h"
#include "ui/window_look.h"

using namespace skin;

namespace {

// Rows of `area` holding at least one pixel of `color`.
int RowsWithColor(const driver::Image& image, const RECT& area, COLORREF color) {
    int rows = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (image.Pixel(x, y) == color) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

bool SameRect(const RECT& a, const RECT& b) { return ::EqualRect(&a, &b) != FALSE; }

class SkinnedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_session = std::make_unique<ProbeSession>();
        ASSERT_NE(m_session->window(), nullptr);
        m_session->OnDialogThread([this] {
            CSkinProbe& probe = m_session->probe();
            for (CSkinnedButton* button : {&probe.m_button, &probe.m_other, &probe.m_tiny, &probe.m_wide})
                button->SetColors(kYellow, kFace);
        });
    }

    void Focus(int id) const {
        m_session->OnDialogThread([this, id] { ::SetFocus(m_session->Item(id)); });
    }
    void Press(int id, bool pressed) const {
        m_session->OnDialogThread([this, id, pressed] { ::SendMessageA(m_session->Item(id), BM_SETSTATE, pressed, 0); });
    }
    void SetCaption(int id, const std::string& text) const {
        m_session->OnDialogThread([this, id, text] { ::SetWindowTextA(m_session->Item(id), text.c_str()); });
    }
    driver::Image Picture() const { return driver::CaptureClient(m_session->window()); }
    RECT Rect(int id) const { return ItemRect(m_session->window(), id); }

    std::unique_ptr<ProbeSession> m_session;
};

}  // namespace

TEST_F(SkinnedButtonTest, BevelRingsOfNormalFocusedAndPressedButtons) {
    struct Case {
        const char* name;
        int focus;     // control given the focus
        bool pressed;  // IDC_PROBE_BUTTON held down
        std::vector<Ring> rings;
        bool outline;  // dotted focus rectangle 4 pixels in
    };
    const Case cases[] = {
        {"normal", IDC_PROBE_OTHER, false, {kOuterBevel, kInnerBevel}, false},
        {"focused", IDC_PROBE_BUTTON, false, {kOutline, kOuterBevel, kInnerBevel}, true},
        {"pressed", IDC_PROBE_OTHER, true, {kOuterFlat, kInnerFlat}, false},
        {"pressed and focused", IDC_PROBE_BUTTON, true, {kOuterFlat, kInnerFlat}, true},
    };
    const RECT item = Rect(IDC_PROBE_BUTTON);
    ASSERT_GE(item.right - item.left, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Focus(c.focus);
        Press(IDC_PROBE_BUTTON, c.pressed);
        const driver::Image image = Picture();
        ASSERT_FALSE(image.empty());
        int inset = 0;
        for (const Ring& ring : c.rings) EXPECT_TRUE(RingAt(image, item, inset++, ring));
        // Inside the rings: the face, up to the focus rectangle.
        for (; inset < 4; ++inset) EXPECT_TRUE(RingAt(image, item, inset, {kFace, kFace}));
        EXPECT_EQ(HasFocusOutline(image, item, kFace), c.outline);
        Press(IDC_PROBE_BUTTON, false);
    }
}

TEST_F(SkinnedButtonTest, CaptionStaysCentredWhenPressedAndShowsMnemonics) {
    Focus(IDC_PROBE_OTHER);
    const RECT item = Rect(IDC_PROBE_BUTTON);
    const RECT normal = ColorBounds(Picture(), item, kYellow);
    ASSERT_FALSE(::IsRectEmpty(&normal)) << "no caption drawn";
    // Centred in the whole item, in both directions (one pixel of rounding either way).
    EXPECT_NEAR((normal.left + normal.right) / 2.0, (item.left + item.right) / 2.0, 1.5);
    EXPECT_NEAR((normal.top + normal.bottom) / 2.0, (item.top + item.bottom) / 2.0, 2.5);
    Press(IDC_PROBE_BUTTON, true);
    EXPECT_TRUE(SameRect(ColorBounds(Picture(), item, kYellow), normal)) << "caption moved when pressed";
    Press(IDC_PROBE_BUTTON, false);

    // "&W" shows W underlined; "&&W" shows an ampersand.
    const RECT wide = Rect(IDC_PROBE_WIDE);
    SetCaption(IDC_PROBE_WIDE, "W");
    const RECT plain = ColorBounds(Picture(), wide, kYellow);
    SetCaption(IDC_PROBE_WIDE, "&W");
    const RECT mnemonic = ColorBounds(Picture(), wide, kYellow);
    SetCaption(IDC_PROBE_WIDE, "&&W");
    const RECT ampersand = ColorBounds(Picture(), wide, kYellow);
    EXPECT_EQ(mnemonic.left, plain.left);
    EXPECT_EQ(mnemonic.right, plain.right);
    EXPECT_EQ(mnemonic.top, plain.top);
    EXPECT_GT(mnemonic.bottom, plain.bottom) << "no underline below the W";
    EXPECT_GT(ampersand.right - ampersand.left, plain.right - plain.left + 3) << "no ampersand drawn";
}

TEST_F(SkinnedButtonTest, CaptionIsCutAt511Characters) {
    // Centred text wider than the button shows only its middle. 511 dashes then W's: cut to 511
    // characters the middle is a dash (one or two rows of pixels); whole, it would be W's.
    const RECT wide = Rect(IDC_PROBE_WIDE);
    const RECT inner{wide.left + 3, wide.top + 3, wide.right - 3, wide.bottom - 3};
    SetCaption(IDC_PROBE_WIDE, std::string(511, '-') + std::string(489, 'W'));
    const int cutRows = RowsWithColor(Picture(), inner, kYellow);
    EXPECT_GE(cutRows, 1);
    EXPECT_LE(cutRows, 2);
    // The picture tells the two apart: a caption within the limit with W's in the middle.
    SetCaption(IDC_PROBE_WIDE, std::string(100, '-') + std::string(400, 'W'));
    EXPECT_GT(RowsWithColor(Picture(), inner, kYellow), 5);
}

TEST_F(SkinnedButtonTest, DisabledButtonShowsSystemFaceAndEmbossedCaption) {
    Focus(IDC_PROBE_OTHER);
    m_session->OnDialogThread([this] { ::EnableWindow(m_session->Item(IDC_PROBE_BUTTON), FALSE); });
    const COLORREF systemFace = ::GetSysColor(COLOR_BTNFACE);
    const RECT item = Rect(IDC_PROBE_BUTTON);
    const driver::Image image = Picture();
    EXPECT_TRUE(RingAt(image, item, 0, kOuterBevel));
    EXPECT_TRUE(RingAt(image, item, 1, kInnerBevel));
    EXPECT_TRUE(RingAt(image, item, 2, {systemFace, systemFace}));
    EXPECT_EQ(CountColor(image, item, kYellow), 0);

    // Grey caption on top of a white copy one pixel right and down: every white pixel has the
    // grey glyph's pixel up and to the left of it.
    int grey = 0, white = 0, misplaced = 0;
    for (int y = item.top + 3; y < item.bottom - 3; ++y) {
        for (int x = item.left + 3; x < item.right - 3; ++x) {
            const COLORREF pixel = image.Pixel(x, y);
            grey += pixel == RGB(128, 128, 128);
            if (pixel == RGB(255, 255, 255)) {
                ++white;
                const COLORREF glyph = image.Pixel(x - 1, y - 1);
                misplaced += glyph != RGB(128, 128, 128) && glyph != RGB(255, 255, 255);
            }
        }
    }
    EXPECT_GT(grey, 10);
    EXPECT_GT(white, 5);
    EXPECT_EQ(misplaced, 0);
}

TEST_F(SkinnedButtonTest, SetColorsPicksUpTheCurrentSystemFaceForDisabledButtons) {
    m_session->OnDialogThread([this] { ::EnableWindow(m_session->Item(IDC_PROBE_BUTTON), FALSE); });
    const RECT item = Rect(IDC_PROBE_BUTTON);
    const POINT inside{item.left + 2, item.top + 2};

    INT element = COLOR_BTNFACE;
    const COLORREF original = ::GetSysColor(COLOR_BTNFACE);
    const COLORREF changed = RGB(0, 128, 64);
    ASSERT_TRUE(::SetSysColors(1, &element, &changed));
    // Until SetColors the button keeps the face it read when it was built.
    const COLORREF stale = Picture().Pixel(inside.x, inside.y);
    // SetColors only invalidates; the button repaints in its next paint cycle.
    m_session->OnDialogThread([this] { m_session->probe().m_button.SetColors(kYellow, kFace); });
    ::Sleep(300);
    const COLORREF fresh = GrabAsShown(m_session->window()).Pixel(inside.x, inside.y);
    ::SetSysColors(1, &element, &original);

    EXPECT_EQ(Hex(stale), Hex(original));
    EXPECT_EQ(Hex(fresh), Hex(changed));
}

TEST_F(SkinnedButtonTest, TinyButtonDrawsNothingOutsideItself) {
    const RECT item = Rect(IDC_PROBE_TINY);
    ASSERT_LT(item.right - item.left, 9);
    const RECT around{item.left - 6, item.top - 6, item.right + 6, item.bottom + 6};
    Focus(IDC_PROBE_OTHER);
    const driver::Image before = Picture();
    Focus(IDC_PROBE_TINY);
    const driver::Image after = Picture();
    int changedOutside = 0;
    for (int y = around.top; y < around.bottom; ++y) {
        for (int x = around.left; x < around.right; ++x) {
            const POINT p{x, y};
            if (!::PtInRect(&item, p)) changedOutside += before.Pixel(x, y) != after.Pixel(x, y);
        }
    }
    EXPECT_EQ(changedOutside, 0);
    EXPECT_TRUE(RingAt(after, item, 0, kOutline)) << "a focused tiny button still shows the black ring";
}

TEST(SkinnedEdit, ColoursReachReadOnlyAndEditableEdits) {
    ProbeSession session;
    ASSERT_NE(session.window(), nullptr);
    session.OnDialogThread([&] {
        ::SetWindowTextA(session.Item(IDC_PROBE_READONLY), "C:\\Program Files");
        ::SetWindowTextA(session.Item(IDC_PROBE_EDITABLE), "Zażółć gęślą");
    });
    const COLORREF systemFace = ::GetSysColor(COLOR_BTNFACE);
    for (int id : {IDC_PROBE_READONLY, IDC_PROBE_EDITABLE}) {
        SCOPED_TRACE(id);
        RECT edit = ItemRect(session.window(), id);
        ::InflateRect(&edit, -3, -3);
        // Before any change: the system face with black text.
        driver::Image image = driver::CaptureClient(session.window());
        EXPECT_GT(CountColor(image, edit, systemFace), 0);
        EXPECT_GT(CountColor(image, edit, RGB(0, 0, 0)), 5);
    }

    // Each change repaints at once: the pictures are taken on the dialog's thread right after
    // the call, before its message loop could paint anything.
    driver::Image afterBack, afterFore;
    session.OnDialogThread([&] {
        for (CSkinnedEdit* edit : {&session.probe().m_readOnly, &session.probe().m_editable}) edit->SetBackColor(kFace);
        afterBack = GrabAsShown(session.window());
        for (CSkinnedEdit* edit : {&session.probe().m_readOnly, &session.probe().m_editable}) edit->SetForeColor(kYellow);
        afterFore = GrabAsShown(session.window());
    });
    for (int id : {IDC_PROBE_READONLY, IDC_PROBE_EDITABLE}) {
        SCOPED_TRACE(id);
        RECT edit = ItemRect(session.window(), id);
        ::InflateRect(&edit, -3, -3);
        EXPECT_EQ(CountColor(afterBack, edit, systemFace), 0);
        EXPECT_GT(CountColor(afterBack, edit, kFace), 0);
        EXPECT_GT(CountColor(afterBack, edit, RGB(0, 0, 0)), 5);
        EXPECT_EQ(CountColor(afterFore, edit, RGB(0, 0, 0)), 0);
        EXPECT_GT(CountColor(afterFore, edit, kYellow), 5);
        // Opaque text cells: nothing but the two colours inside the field.
        const driver::Image settled = driver::CaptureClient(session.window());
        const int area = (edit.right - edit.left) * (edit.bottom - edit.top);
        EXPECT_EQ(CountColor(settled, edit, kFace) + CountColor(settled, edit, kYellow), area);
    }
}

// A skinned edit asks to be drawn without the visual style, whose border Windows 10 and 11 would
// draw around the skin's colours. Wine draws the same border either way and ignores the empty
// names (the edit keeps its theme), so the test sees the request itself.
namespace {
struct ThemeRequest {
    HWND window;
    std::wstring subApp, subIdList;
};
std::vector<ThemeRequest> g_themeRequests;
HRESULT WINAPI RecordThemeRequest(HWND window, LPCWSTR subApp, LPCWSTR subIdList) {
    g_themeRequests.push_back({window, subApp ? subApp : L"(null)", subIdList ? subIdList : L"(null)"});
    return S_OK;
}
}  // namespace

TEST(SkinnedEdit, SkinnedEditsAskForNoVisualStyle) {
    ProbeSession session;
    ASSERT_NE(session.window(), nullptr);
    session.OnDialogThread([&] {
        g_pfnSetWindowTheme = &RecordThemeRequest;
        session.probe().m_readOnly.SetBackColor(kFace);
        g_pfnSetWindowTheme = nullptr;
    });
    ASSERT_EQ(g_themeRequests.size(), 1u);
    EXPECT_EQ(g_themeRequests[0].window, session.Item(IDC_PROBE_READONLY));
    EXPECT_TRUE(g_themeRequests[0].subApp.empty());
    EXPECT_TRUE(g_themeRequests[0].subIdList.empty());
}

// The answer to the control-colour request as the dialog hands it back to the system, for both
// kinds of request: the colours in the DC, an opaque background, the background brush.
TEST(SkinnedEdit, ControlColourAnswerThroughTheDialog) {
    ProbeSession session;
    ASSERT_NE(session.window(), nullptr);
    const COLORREF back = RGB(10, 20, 30);
    const COLORREF fore = RGB(200, 100, 50);
    session.OnDialogThread([&] {
        session.probe().m_readOnly.SetBackColor(back);
        session.probe().m_readOnly.SetForeColor(fore);
    });
    struct Case {
        UINT message;
        int id;
    };
    for (const Case& c : {Case{WM_CTLCOLORSTATIC, IDC_PROBE_READONLY}, Case{WM_CTLCOLOREDIT, IDC_PROBE_READONLY}}) {
        SCOPED_TRACE(c.message);
        HDC dc = ::CreateCompatibleDC(nullptr);
        ::SetBkMode(dc, OPAQUE);
        const LRESULT answer = ::SendMessageA(session.window(), c.message, reinterpret_cast<WPARAM>(dc),
                                              reinterpret_cast<LPARAM>(session.Item(c.id)));
        LOGBRUSH brush{};
        ASSERT_EQ(::GetObjectA(reinterpret_cast<HBRUSH>(answer), sizeof brush, &brush), static_cast<int>(sizeof brush));
        EXPECT_EQ(brush.lbStyle, static_cast<UINT>(BS_SOLID));
        EXPECT_EQ(Hex(brush.lbColor), Hex(back));
        EXPECT_EQ(Hex(::GetBkColor(dc)), Hex(back));
        EXPECT_EQ(Hex(::GetTextColor(dc)), Hex(fore));
        EXPECT_EQ(::GetBkMode(dc), OPAQUE);
        ::DeleteDC(dc);
    }
}

TEST(PaintStretchedBitmap, PictureFillsTheClientAreaInBothDirections) {
    ProbeSession session([](CSkinProbe& probe) {
        probe.m_nBackground = IDB_PROBE_QUADRANTS;
        probe.m_nBackgroundWidth = 8;
        probe.m_nBackgroundHeight = 4;
    });
    ASSERT_NE(session.window(), nullptr);
    // Two shapes of client area: the quadrants follow each independently.
    for (int extraWidth : {0, 300}) {
        SCOPED_TRACE(extraWidth);
        RECT window{};
        ::GetWindowRect(session.window(), &window);
        ::SetWindowPos(session.window(), nullptr, 0, 0, window.right - window.left + extraWidth,
                       window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
        const driver::Image image = driver::CaptureClient(session.window());
        const int w = image.width(), h = image.height();
        // Sample along the right and bottom strips and the top-left corner, which no control
        // covers, each in the middle of its quadrant: the edges between quadrants are blended.
        EXPECT_EQ(Hex(image.Pixel(3, 3)), Hex(RGB(255, 0, 0)));
        EXPECT_EQ(Hex(image.Pixel(w - 4, h / 4)), Hex(RGB(0, 255, 0)));
        EXPECT_EQ(Hex(image.Pixel(w - 4, 3 * h / 4)), Hex(RGB(255, 255, 255)));
        EXPECT_EQ(Hex(image.Pixel(w / 4, h - 4)), Hex(RGB(0, 0, 255)));
        EXPECT_EQ(Hex(image.Pixel(3 * w / 4, h - 4)), Hex(RGB(255, 255, 255)));
        EXPECT_EQ(Hex(image.Pixel(w - 1, h - 1)), Hex(RGB(255, 255, 255)));

        // Enlarged with averaging (HALFTONE): from green to white the pixels pass through
        // shades of light green, where the default mode jumps from one colour to the other.
        int blends = 0;
        for (int y = h / 4; y < 3 * h / 4; ++y) {
            const COLORREF pixel = image.Pixel(w - 4, y);
            blends += pixel != RGB(0, 255, 0) && pixel != RGB(255, 255, 255);
        }
        EXPECT_GE(blends, 3) << "the picture is stretched without averaging";
    }
}

TEST(PaintStretchedBitmap, MissingPictureLeavesADarkSurface) {
    ProbeSession session([](CSkinProbe& probe) {
        probe.m_nBackground = 9999;
        probe.m_nBackgroundWidth = 8;
        probe.m_nBackgroundHeight = 4;
    });
    ASSERT_NE(session.window(), nullptr);
    const driver::Image image = driver::CaptureClient(session.window());
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(Hex(image.Pixel(2, 2)), Hex(kFace));
    EXPECT_EQ(Hex(image.Pixel(image.width() - 2, image.height() - 2)), Hex(kFace));
}

