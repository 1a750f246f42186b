/*
 * Turns report values into the progress window's title texts and bar geometry, with no window
 * calls. Both title formats choose English for "en" and Polish for any other language, then go
 * through Format, which tries a 512-byte buffer and formats again at the exact length when that is
 * too short. ScaleToBar, BarInnerRect and BarSplit take a report from its byte counts to the pixel
 * where the orange part ends.
 */
#include "app/progress_view.h"

#include <cstdio>

#include "ui/dpi.h"

namespace {
const char* StatusFormat(const std::string& language) {
    return language == "en" ? "Tarmelo Zabaweko Install [%s]" : "Instalator Tarmelo Zabaweko [%s]";
}
const char* ProgressFormat(const std::string& language) {
    return language == "en" ? "Tarmelo Zabaweko Install [%s %10u KB]" : "Instalator Tarmelo Zabaweko [%s %10u KB]";
}

// A null number means the format takes only the %s; otherwise a %s and a %u.
std::string Format(const char* format, const std::string& text, const unsigned* number) {
    char buffer[512];
    const int length = number ? std::snprintf(buffer, sizeof buffer, format, text.c_str(), *number)
                              : std::snprintf(buffer, sizeof buffer, format, text.c_str());
    if (length < 0) return std::string();
    // snprintf returns the full length even when it truncates: a 600-character title returns 600,
    // so the second pass formats into 601 bytes and drops the terminator.
    if (static_cast<size_t>(length) < sizeof buffer) return std::string(buffer, static_cast<size_t>(length));
    // Rare: a long status text. Format again into a buffer of the right size.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    if (number) {
        std::snprintf(&out[0], out.size(), format, text.c_str(), *number);
    } else {
        std::snprintf(&out[0], out.size(), format, text.c_str());
    }
    out.resize(static_cast<size_t>(length));
    return out;
}
}  // namespace

std::string FormatStatusTitle(const std::string& language, const std::string& text) {
    return Format(StatusFormat(language), text, nullptr);
}

std::string FormatProgressTitle(const std::string& language, const std::string& name, uint32_t done) {
    const unsigned kilobytes = done / 1024;
    return Format(ProgressFormat(language), name, &kilobytes);
}

BarRect BarInnerRect(const BarRect& control, int dpi) {
    const int width = control.right - control.left;
    const int height = control.bottom - control.top;
    const int dx = width >= ScaleToDpi(20, dpi) ? ScaleToDpi(2, dpi) : 0;
    // A short control gets a bar about 3 pixels high, centred: height 9 at 96 DPI gives dy 3.
    const int dy = height >= ScaleToDpi(13, dpi) ? ScaleToDpi(5, dpi) : (height - ScaleToDpi(3, dpi)) / 2;
    return {control.left + dx, control.top + dy, control.right - dx, control.bottom - dy};
}

BarValues ScaleToBar(uint32_t total, uint32_t done) {
    // Total 0xC0000000 with done 0x60000000 becomes 0x60000000 and 0x30000000 after one shift.
    while (total > 0x7FFFFFFFu) {
        total >>= 1;
        done >>= 1;
    }
    // A done past the total (never sent by the fetcher) is held at the total, as the control would.
    return {static_cast<int>(total), static_cast<int>(done < total ? done : total)};
}

int BarSplit(const BarRect& inner, int lower, int upper, int position) {
    const long long range = static_cast<long long>(upper) - lower;
    if (range <= 0) return inner.left;
    const long long width = inner.right - inner.left;
    // Inner 2..202, range 0..400, position 100: 2 + 200 × 100 ÷ 400 = 52.
    return inner.left + static_cast<int>(width * position / range);
}

int OffScreenLeft(int virtualScreenLeft, int windowWidth) {
    // A margin keeps the window's shadow off the screen's edge too.
    constexpr int kMargin = 100;
    return virtualScreenLeft - windowWidth - kMargin;
}
