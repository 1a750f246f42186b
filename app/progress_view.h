// What the progress window shows, as plain values: its title texts and the geometry of the bar
// it paints itself. No window calls here.
#pragma once

#include <cstdint>
#include <string>

// "Instalator Tarmelo Zabaweko [<text>]" (language "pl"), "Tarmelo Zabaweko Install [<text>]" ("en").
std::string FormatStatusTitle(const std::string& language, const std::string& text);
// The same with the item name and done ÷ 1024 right-aligned in 10 characters.
std::string FormatProgressTitle(const std::string& language, const std::string& name, uint32_t done);

struct BarRect {
    int left, top, right, bottom;
};

// A report's total and done as the bar control keeps them: its range is a signed 32-bit value,
// so an item over 2 GiB has both halved until the total fits, which keeps their ratio.
struct BarValues {
    int upper;
    int position;
};
BarValues ScaleToBar(uint32_t total, uint32_t done);

// The painted part of the bar inside the progress control's rectangle (client coordinates). The
// insets and their thresholds are pixels at 96 DPI, scaled to dpi like the dialog around them.
BarRect BarInnerRect(const BarRect& control, int dpi = 96);
// Where the done part ends: inner left + width × position ÷ (upper − lower), truncated. An empty
// or inverted range paints no done part.
int BarSplit(const BarRect& inner, int lower, int upper, int position);

// The left edge that puts a window of the given width wholly left of the virtual screen (all
// monitors together, whose left edge is virtualScreenLeft, negative when a monitor lies left of
// the main one), so that no monitor shows it.
int OffScreenLeft(int virtualScreenLeft, int windowWidth);
