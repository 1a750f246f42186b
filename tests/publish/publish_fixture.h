// A game folder and an output folder in a fresh temporary folder, and helpers to fill, publish
// and read them.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "publish/publisher.h"

class PublishFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes bytes to the game folder's relative path (UTF-8), creating its folders.
  void Put(const std::string& relative, const std::string& bytes);
  void Remove(const std::string& relative);
  // Publishes with options() (folders filled in); EXPECTs success unless told otherwise.
  PublishSummary Publish(bool expectSuccess = true);
  // The bytes of output/relative (relative in CP1250); EXPECT-fails when missing.
  std::string Served(const std::string& relative) const;
  bool IsServed(const std::string& relative) const;
  // The "file:" numbers of a manifest by name, and its other lines as written.
  std::map<std::string, unsigned> Numbers(const std::string& manifest = "wejscie-g.cfg") const;
  std::vector<std::string> Lines(const std::string& manifest = "wejscie-g.cfg") const;
  // Every file below the output folder (dot-names included) with its bytes.
  std::map<std::string, std::string> Snapshot() const;
  // Every file below the output folder with its modification time.
  std::map<std::string, long long> Mtimes() const;

  PublishOptions options;
  std::string root, game, output;
  std::vector<std::string> problems;
};

// zlib's inflate of a gzip member; fails the test on corrupt data.
std::string Gunzip(const std::string& gzip);
std::string ReadFileBytes(const std::string& path);
