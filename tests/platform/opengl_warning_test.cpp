#include "platform/opengl_warning.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(IsGenericPixelFormat, WarnsOnlyForADescribedGenericFormat) {
  struct Case {
    bool described;
    std::uint32_t flags;
    bool expected;
  };
  const Case cases[] = {
      {true, 0x40, true},                // PFD_GENERIC_FORMAT alone
      {true, 0x25 | 0x40, true},         // generic with the usual draw/support flags
      {true, 0x1040, true},              // generic accelerated (MCD) still counts as generic
      {true, 0x24, false},               // a driver format as Mesa under Xvfb reports it
      {true, 0, false},
      {true, ~std::uint32_t{0x40}, false},
      {false, 0x40, false},              // no description: nothing held against the machine
      {false, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsGenericPixelFormat(c.described, c.flags), c.expected)
        << "described " << c.described << " flags 0x" << std::hex << c.flags;
  }
}

// The literals reach the program in code page 1250; the expected bytes here are spelled out so
// that a lost -fexec-charset shows up.
TEST(PolishText, LiteralsAreCodePage1250) {
  const std::string e = "ę";
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(static_cast<unsigned char>(e[0]), 0xEA);
  EXPECT_EQ(std::string("Zespół"), "Zesp\xF3\xB3");
}

TEST(OpenGLWarning, TextIsExact) {
  const std::string expected = std::string(6, ' ') + "Aby zagra\xE6 w nasze gry musisz mie\xE6\n"
                               "karte graficzn\xB9 obs\xB3uguj\xB9" "c\xB9 standard OpenGL!\n"
                               "\x8C" "ci\xB9gnij aktualny sterownik ze strony producenta,\n"
                               "lub zmie\xF1 karte graficzn\xB9 na nowsz\xB9.\n"
                               "Je\x9Cli tego nie zrobisz gry mog\xB9 dzia\xB3" "a\xE6 wolno.\n" +
                               std::string(31, ' ') + "Zesp\xF3\xB3 Tarmelo";
  EXPECT_EQ(std::string(kOpenglWarningText), expected);
}

}  // namespace
