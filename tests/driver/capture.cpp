// Pictures of client areas. PrintWindow does not reproduce what Wine shows, so the picture is
// copied from the window's own DC, which under X reads the displayed pixels of the window.
#include <cstdio>

#include "tests/driver/driver.h"

namespace driver {
namespace {

int StrideOf(int width) { return (width * 3 + 3) & ~3; }

class WindowDC {
 public:
  explicit WindowDC(HWND window) : m_window(window), m_dc(GetDC(window)) {}
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  ~WindowDC() {
    if (m_dc != nullptr) ReleaseDC(m_window, m_dc);
  }
  HDC get() const { return m_dc; }

 private:
  HWND m_window;
  HDC m_dc;
};

class MemoryDC {
 public:
  explicit MemoryDC(HDC compatibleWith) : m_dc(CreateCompatibleDC(compatibleWith)) {}
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  ~MemoryDC() {
    if (m_dc != nullptr) DeleteDC(m_dc);
  }
  HDC get() const { return m_dc; }

 private:
  HDC m_dc;
};

class GdiObject {
 public:
  explicit GdiObject(HGDIOBJ object) : m_object(object) {}
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  ~GdiObject() {
    if (m_object != nullptr) DeleteObject(m_object);
  }
  HGDIOBJ get() const { return m_object; }

 private:
  HGDIOBJ m_object;
};

// Puts the previous object back before the DC or the object is deleted.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;
  ~Selection() { SelectObject(m_dc, m_previous); }

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

const DWORD kFlushWaitMs = 50;

// One copy of what the display shows of the client area now.
Image CopyClient(HWND window) {
  RECT client;
  if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) return Image();
  const int width = client.right;
  const int height = client.bottom;

  WindowDC source(window);
  if (source.get() == nullptr) return Image();
  MemoryDC target(source.get());

  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down, as Image stores it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  GdiObject section(CreateDIBSection(source.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (target.get() == nullptr || section.get() == nullptr || bits == nullptr) return Image();

  {
    Selection selected(target.get(), section.get());
    if (!BitBlt(target.get(), 0, 0, width, height, source.get(), 0, 0, SRCCOPY)) return Image();
  }
  GdiFlush();
  const BYTE* first = static_cast<const BYTE*>(bits);
  std::vector<BYTE> rows(first, first + static_cast<size_t>(StrideOf(width)) * height);
  return Image(width, height, std::move(rows));
}

bool AllBlack(const Image& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.Pixel(x, y) != RGB(0, 0, 0)) return false;
    }
  }
  return true;
}

}  // namespace

Image::Image(int width, int height, std::vector<BYTE> bgrRows)
    : m_width(width), m_height(height), m_stride(StrideOf(width)), m_rows(std::move(bgrRows)) {}

COLORREF Image::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return CLR_INVALID;
  const BYTE* p = &m_rows[static_cast<size_t>(y) * m_stride + static_cast<size_t>(x) * 3];
  return RGB(p[2], p[1], p[0]);
}

bool Image::SaveBmp(const std::string& path) const {
  if (empty()) return false;
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = m_width;
  info.biHeight = m_height;  // positive: rows stored bottom-up, which every viewer reads
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(m_rows.size());

  BITMAPFILEHEADER header = {};
  header.bfType = 0x4D42;  // "BM"
  header.bfOffBits = sizeof header + sizeof info;
  header.bfSize = header.bfOffBits + info.biSizeImage;

  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(&header, sizeof header, 1, file) == 1 &&
                 std::fwrite(&info, sizeof info, 1, file) == 1;
  for (int y = m_height - 1; written && y >= 0; --y) {
    written = std::fwrite(&m_rows[static_cast<size_t>(y) * m_stride], m_stride, 1, file) == 1;
  }
  return std::fclose(file) == 0 && written;
}

Image CaptureClient(HWND window, DWORD timeoutMs) {
  // Wine paints into an off-screen surface and the owner's message loop hands it to X when it
  // next goes idle; until then the window shows black, and a busy machine makes that late. So:
  // repaint, wait for the owner to answer (it has painted), give it a moment to go idle, and
  // copy until two copies in a row agree and show more than black.
  const DWORD start = GetTickCount();
  Image previous;
  for (;;) {
    if (!IsWindow(window)) return Image();
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &ignored);
    Sleep(kFlushWaitMs);
    Image current = CopyClient(window);
    if (!current.empty() && current == previous && !AllBlack(current)) return current;
    if (GetTickCount() - start >= timeoutMs) return current;
    previous = std::move(current);
  }
}

RECT ClientRectOnScreen(HWND window) {
  RECT rect = {};
  if (!GetClientRect(window, &rect)) return RECT{};
  MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace driver
