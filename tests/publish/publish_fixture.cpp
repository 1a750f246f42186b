/*
 * Gives each test its own temporary root, holding a game folder it fills and an output folder that
 * Publish writes, and reads back what was served. SetUp has to run first, because every path comes
 * from root, and TearDown deletes the whole root. Publish sets the two folders in options on every
 * run but keeps any other options a test set. Served, Lines and Numbers read single output files.
 * Snapshot and Mtimes use the recursive Walk, keyed by path relative to output.
 */
#include "tests/publish/publish_fixture.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "publish/file_io.h"

namespace {

// relative is empty or ends in "/", so child names join directly. lstat means a link to a folder
// is visited as a file, not followed. A folder that cannot be listed is skipped silently.
void Walk(const std::string& folder, const std::string& relative,
          const std::function<void(const std::string&, const std::string&)>& visit) {
  std::vector<std::string> names;
  std::string error;
  if (!ListFolder(folder + relative, names, error)) return;
  for (const std::string& name : names) {
    const std::string child = relative + name;
    struct stat info;
    lstat((folder + child).c_str(), &info);
    if (S_ISDIR(info.st_mode))
      Walk(folder, child + "/", visit);
    else
      visit(child, folder + child);
  }
}

}  // namespace

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Gunzip(const std::string& gzip) {
  z_stream z{};
  // windowBits 15 plus 16 makes zlib accept only a gzip header and trailer, not a raw zlib stream.
  EXPECT_EQ(inflateInit2(&z, 16 + 15), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
  z.avail_in = static_cast<uInt>(gzip.size());
  std::string out;
  int result;
  // Runs until inflate stops returning Z_OK. Z_STREAM_END ends the first member; truncated input
  // stops with another code and fails the next check.
  do {
    char buffer[4096];
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  } while (result == Z_OK);
  EXPECT_EQ(result, Z_STREAM_END);
  // Anything after the first member's trailer stays unread in avail_in.
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the gzip member";
  inflateEnd(&z);
  return out;
}

void PublishFixture::SetUp() {
  char pattern[] = "/tmp/publish-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in pattern in place, so pattern then holds the created folder's
  // path.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  root = pattern;
  game = root + "/game";
  // The output folder is not created here.
  output = root + "/out";
  ASSERT_EQ(mkdir(game.c_str(), 0755), 0);
}

void PublishFixture::TearDown() {
  const std::string command = "rm -rf '" + root + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

void PublishFixture::Put(const std::string& relative, const std::string& bytes) {
  std::string error;
  const std::string path = game + "/" + relative;
  ASSERT_TRUE(MakeParentFolders(path, error)) << error;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

void PublishFixture::Remove(const std::string& relative) {
  ASSERT_EQ(unlink((game + "/" + relative).c_str()), 0) << relative;
}

PublishSummary PublishFixture::Publish(bool expectSuccess) {
  options.gameFolder = game;
  options.outputFolder = output;
  // Cleared so problems holds only this run's messages.
  problems.clear();
  PublishSummary summary;
  const int result = ::Publish(options, summary, problems);
  if (expectSuccess) {
    EXPECT_EQ(result, 0);
    for (const std::string& problem : problems) ADD_FAILURE() << problem;
  } else {
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(problems.empty());
  }
  return summary;
}

bool PublishFixture::IsServed(const std::string& relative) const {
  struct stat info;
  return stat((output + "/" + relative).c_str(), &info) == 0;
}

std::string PublishFixture::Served(const std::string& relative) const {
  EXPECT_TRUE(IsServed(relative)) << relative;
  return ReadFileBytes(output + "/" + relative);
}

std::vector<std::string> PublishFixture::Lines(const std::string& manifest) const {
  std::istringstream in(Served(manifest));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("#", 0) != 0) lines.push_back(line);
  return lines;
}

std::map<std::string, unsigned> PublishFixture::Numbers(const std::string& manifest) const {
  std::map<std::string, unsigned> numbers;
  for (const std::string& line : Lines(manifest)) {
    unsigned number;
    char name[300];
    // %299s stops at whitespace and leaves room for the terminator. For example "file: 3
    // maps.pack" sets numbers["maps.pack"] to 3, and a repeated name keeps its last number.
    if (std::sscanf(line.c_str(), "file: %u %299s", &number, name) == 2) numbers[name] = number;
  }
  return numbers;
}

std::map<std::string, std::string> PublishFixture::Snapshot() const {
  std::map<std::string, std::string> files;
  Walk(output + "/", "", [&](const std::string& relative, const std::string& path) {
    files[relative] = ReadFileBytes(path);
  });
  return files;
}

std::map<std::string, long long> PublishFixture::Mtimes() const {
  std::map<std::string, long long> times;
  Walk(output + "/", "", [&](const std::string& relative, const std::string& path) {
    struct stat info;
    stat(path.c_str(), &info);
    // Seconds and nanoseconds are merged into one count, so 2 s and 5 ns becomes 2000000005.
    times[relative] = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
  });
  return times;
}
