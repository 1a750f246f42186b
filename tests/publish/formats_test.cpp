// The byte formats the publisher writes: pack entries, gzip members, manifests, its state file,
// and the progress line.
#include <gtest/gtest.h>

#include "publish/gzip_stream.h"
#include "publish/manifest_text.h"
#include "publish/pack_writer.h"
#include "publish/progress.h"
#include "publish/state.h"
#include "tests/publish/publish_fixture.h"

namespace {

TEST(PackWriter, EntryHeaderAndArchiveSize) {
  // A name length byte, the name, then the size as four bytes low byte first: 7 for "d/x.bin",
  // then 04 03 02 01 for 0x01020304.
  EXPECT_EQ(PackEntryHeader("d/x.bin", 0x01020304), std::string("\x07" "d/x.bin\x04\x03\x02\x01", 12));
  EXPECT_EQ(PackEntryHeader("e", 0), std::string("\x01" "e\0\0\0\0", 6));
  // A 255-byte name still fits the length byte, and the size field starts at offset 256, after 1 +
  // 255 bytes.
  EXPECT_EQ(PackEntryHeader(std::string(255, 'n'), 0xFFFFFFFF).substr(0, 1), "\xFF");
  EXPECT_EQ(PackEntryHeader(std::string(255, 'n'), 0xFFFFFFFF).substr(256), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(PackArchiveSize({}), 1u);
  // One leading byte, then for each entry a length byte, the name, 4 size bytes and the data: 1 +
  // (1 + 2 + 4 + 10) + (1 + 1 + 4) = 24.
  EXPECT_EQ(PackArchiveSize({{"ab", 10}, {"c", 0}}), 1u + (1 + 2 + 4 + 10) + (1 + 1 + 4));
  EXPECT_NE(kPackLeadingByte, 0x1F) << "a pack must never look like gzip to the client";
}

// Feeds the data to the writer in pieces of `piece` bytes, the last one possibly shorter, and
// checks that OutputSize matches what reached the sink.
std::string GzipOf(const std::string& data, std::size_t piece) {
  CStringSink sink;
  CGzipWriter writer(sink);
  for (std::size_t at = 0; at < data.size(); at += piece) EXPECT_TRUE(writer.Write(data.data() + at, std::min(piece, data.size() - at)));
  EXPECT_TRUE(writer.Finish());
  EXPECT_EQ(writer.OutputSize(), sink.Bytes().size());
  return sink.Bytes();
}

TEST(GzipWriter, FixedHeaderTrailerAndBytesIndependentOfPieces) {
  std::string data;
  // Adding i / 9973 shifts the repeated 7-byte pattern by one every 9973 bytes, giving offsets 0
  // to 10 over the 100000 bytes, so the input is not one plain repetition.
  for (int i = 0; i < 100000; ++i) data += static_cast<char>("wejscie"[i % 7] + i / 9973);
  const std::string gzip = GzipOf(data, 100000);
  // ID, deflate, no flags, mtime 0, "maximum compression", OS unknown.
  EXPECT_EQ(gzip.substr(0, 10), std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\xFF", 10));
  EXPECT_EQ(Gunzip(gzip), data);
  const std::string size = gzip.substr(gzip.size() - 4);
  EXPECT_EQ(size, std::string("\xA0\x86\x01\x00", 4)) << "length 100000, little-endian";
  // The output must be byte-identical whether the data arrive in 7-byte pieces, in 64 KiB pieces
  // or all at once.
  EXPECT_EQ(GzipOf(data, 7), gzip);
  EXPECT_EQ(GzipOf(data, 65536), gzip);
  // An empty input still makes a complete member that inflates to nothing.
  EXPECT_EQ(Gunzip(GzipOf("", 1)), "");
}

TEST(ManifestText, WritesLinesAndReadsThemBackAsTheClientDoes) {
  const std::vector<PublishedLine> lines{{PublishedLine::Kind::Delete, "old.txt", 0},
                                         {PublishedLine::Kind::File, "a.pack", 4294967295u},
                                         {PublishedLine::Kind::Unpack, "a.pack", 0},
                                         {PublishedLine::Kind::Include, "sub", 0}};
  const std::string text = ManifestText("m.cfg", lines);
  EXPECT_EQ(text,
            "# m.cfg: written by publish; edits here are lost at the next publication\n"
            "delete absolete: old.txt\n"
            "file: 4294967295 a.pack\n"
            "unpack: a.pack\n"
            "include common: sub\n");
  using namespace std::string_literals;
  // The appended text tests the reader's leniency: leading blanks, extra spaces, a trailing
  // comment and "\r\n"; the "if" and "endif" lines and the non-numeric "file: x y" line give no
  // entries.
  const auto read = ReadManifestLines(text + "  file:   7 spaced.txt  # note\r\nif ext defined lang_pl\nfile: x y\n"
                                             "file: 4294967296 too.big\nendif\nfile: 8 hashed.txt#note\n"
                                             "file: 9 cut\0after.txt\nfile: 10 last.txt"s);
  // The 4 written lines plus spaced.txt, too.big, hashed.txt, cut and last.txt make 9.
  ASSERT_EQ(read.size(), 9u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(read[i].kind, lines[i].kind);
    EXPECT_EQ(read[i].name, lines[i].name);
    EXPECT_EQ(read[i].number, lines[i].number);
  }
  EXPECT_EQ(read[4].name, "spaced.txt");
  EXPECT_EQ(read[4].number, 7u);
  // A number past 32 bits saturates, as the client's strtoul reads it: a player holds this line
  // with the highest number there is.
  EXPECT_EQ(read[5].name, "too.big");
  EXPECT_EQ(read[5].number, 4294967295u);
  // A "#" glued to the name starts the comment, as the client reads it.
  EXPECT_EQ(read[6].name, "hashed.txt");
  EXPECT_EQ(read[6].number, 8u);
  // A zero byte ends the line; a last line without its line end is still a line.
  EXPECT_EQ(read[7].name, "cut");
  EXPECT_EQ(read[8].name, "last.txt");
  EXPECT_EQ(read[8].number, 10u);
}

TEST(State, RoundTripsEveryRecord) {
  PublishState state;
  state.serial = 42;
  const std::string a(64, 'a'), b(64, 'b');
  state.numbers["x/y.exe"] = {7, a, b};
  state.hashes["x/y.exe"] = {a, {100, 1700000000123456789, 1700000000987654321, 65024, 99}};
  state.hashes["z"] = {b, {0, 0, -5, 1, 2}};
  state.gone = {"old", "older/\xB9"};
  state.outputs["x/y.exe.comp"] = {55, 1700000000000000001, 77};
  state.manifests = {"wejscie-g.cfg"};
  PublishState read;
  std::string error;
  // Formatting what was parsed must reproduce the text exactly, so no field is lost or reordered.
  ASSERT_TRUE(ParseState(FormatState(state), read, error)) << error;
  EXPECT_EQ(FormatState(read), FormatState(state));
  EXPECT_EQ(read.serial, 42u);
  EXPECT_EQ(read.numbers.at("x/y.exe").number, 7u);
  EXPECT_EQ(read.hashes.at("x/y.exe").stamp, state.hashes.at("x/y.exe").stamp);
  EXPECT_EQ(read.hashes.at("z").stamp.ctimeNs, -5);
  EXPECT_EQ(read.gone, state.gone);
  EXPECT_EQ(read.outputs.at("x/y.exe.comp").inode, 77u);
}

TEST(State, RefusesWhatItDidNotWrite) {
  const std::string header = "publish-state 1\nserial 1\n";
  const std::string digest(64, 'c');
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"", "empty"},
      {"publish-state 2\nserial 1\n", "line 1: not a publish state"},
      {"publish-state 1\n", "no serial"},
      {header + "serial 4294967296\n", "line 3: bad serial"},
      {header + "n 1 " + digest + " " + digest + "\n", "line 3: bad number record"},
      {header + "n 1 " + digest + " xyz name\n", "bad number record"},
      {header + "n 1 " + digest + " " + digest + " two names\n", "bad number record"},
      {header + "s " + digest + " 1 2 3 4 name\n", "bad hash record"},
      {header + "o 1 2 name\n", "bad output record"},
      {header + "g \n", "bad gone record"},
      {header + "q what\n", "line 3: unknown record"},
  };
  // Going by the round trip, an "n" record holds a number, two 64-character digests and one name;
  // an "s" record a digest, five numbers and a name; an "o" record three numbers and a name; each
  // case breaks one of these shapes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    PublishState state;
    std::string error;
    EXPECT_FALSE(ParseState(c.text, state, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

TEST(ProgressBar, LineShowsBytesFilesAndMebibytes) {
  EXPECT_EQ(CProgressBar::Line(0, 0, 0, 0), "publish [##############################] 100%  0/0 files  0/0 MiB");
  // 512 of 2048 MiB is 25%, and 30 × 0.25 = 7.5 rounds down to 7 "#".
  EXPECT_EQ(CProgressBar::Line(512 << 20, 2048ull << 20, 10, 40),
            "publish [#######.......................]  25%  10/40 files  512/2048 MiB");
  // With no bytes in total the files decide, 1 of 4 being 25%; with nothing at all the bar is full
  // at 100%.
  EXPECT_EQ(CProgressBar::Line(0, 0, 1, 4), "publish [#######.......................]  25%  1/4 files  0/0 MiB");
}

}  // namespace
