// Name rules and code page 1250: what a player's client and Windows make of a name.
#include <gtest/gtest.h>

#include "publish/cp1250.h"
#include "publish/name_rules.h"

namespace {

struct Conversion {
  const char* utf8;
  const char* cp1250;  // nullptr: not convertible
  const char* problem;
};

// Accepted cases must give exactly the listed bytes; refused ones name the problem by code point,
// or by byte and offset for broken UTF-8.
TEST(Cp1250, ConvertsPolishAndRefusesWhatTheCodePageLacks) {
  const Conversion cases[] = {
      {"plain/ascii.txt", "plain/ascii.txt", ""},
      {u8"zażółć gęślą jaźń", "za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1", ""},
      {u8"ZAŻÓŁĆ GĘŚLĄ JAŹŃ", "ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1", ""},
      {u8"€ „cytat” – ©", "\x80 \x84" "cytat\x94 \x96 \xA9", ""},
      {u8"Привет", nullptr, "character U+041F"},
      {u8"ñ", nullptr, "character U+00F1 (\"\xC3\xB1\") has no code page 1250 form"},
      {u8"😀", nullptr, "character U+1F600"},
      {"\xC3", nullptr, "byte 0xC3 at offset 0 is not valid UTF-8"},
      {"ab\xC0\xAF", nullptr, "byte 0xC0 at offset 2 is not valid UTF-8"},  // overlong "/"
      {"\xED\xA0\x80", nullptr, "not valid UTF-8"},                          // a surrogate
      {"x\x80", nullptr, "byte 0x80 at offset 1"},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.utf8);
    std::string out, problem;
    const bool converted = Utf8ToCp1250(c.utf8, out, problem);
    // Refusal shows in the return value alone, and out is not checked then.
    EXPECT_EQ(converted, c.cp1250 != nullptr);
    if (c.cp1250) {
      EXPECT_EQ(out, c.cp1250);
    }
    if (!converted) {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
  }
}

TEST(Cp1250, FoldsCaseLikeWindows) {
  // Every Polish capital meets its small letter; the multiplication sign and "ß" stay.
  EXPECT_EQ(FoldCp1250Case("ABC/\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF"), "abc/\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF");
  // Bytes with no small-letter counterpart come back unchanged.
  EXPECT_EQ(FoldCp1250Case("\xD7\xDF\xF7"), "\xD7\xDF\xF7");
  EXPECT_EQ(FoldCp1250Case("already lower \xB9"), "already lower \xB9");
}

struct NameCase {
  const char* name;
  const char* problem;  // "" when the name is fine
};

// As these cases show, a part is a device when its stem before the first dot is a device name in
// any case, COM and LPT taking one digit only: "com10", "con1.txt" and "x.con" pass, "Com3.log"
// does not.
TEST(NameRules, RefusesWhatTheManifestOrWindowsCannotCarry) {
  const NameCase cases[] = {
      {"wejscie/wejscie.exe", ""},
      {"a/b/c.d.e", ""},
      {"con1.txt", ""},
      {"com10", ""},
      {"x.con", ""},
      {"\xBF\xF3\xB3w", ""},
      {"a b", "holds a blank"},
      {"a\tb", "holds a blank or other white space"},
      {"a\rb", "white space"},
      {"a#b", "holds \"#\""},
      {"a\x01z", "the control character 0x01"},
      {"a\x7Fz", "the control character 0x7F"},
      {"a\\b", "folder separator"},
      {"a:b", "holds \":\""},
      {"a*b", "holds \"*\""},
      {"a|b", "holds \"|\""},
      {"a\"b", "holds \"\"\""},
      {"/abs", "an empty folder step"},
      {"a//b", "an empty folder step"},
      {"dir/", "an empty folder step"},
      {"a/../b", "\"..\" step"},
      {"./b", "\".\" or \"..\" step"},
      {".state", "starting with \".\""},
      {"a/.git/x", "starting with \".\" (\".git\")"},
      {"a./b", "ending in \".\" (\"a.\")"},
      {"NUL", "device (\"NUL\")"},
      {"sub/aux.dat", "device (\"aux.dat\")"},
      {"Com3.log", "device"},
      {"lpt9", "device"},
      {"conin$", "device"},
      {"", "is empty"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A substring match lets each case check only the telling part of a longer message.
    const std::string problem = NameProblem(c.name);
    if (*c.problem == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

}  // namespace
