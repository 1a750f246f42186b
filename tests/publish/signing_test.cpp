// Signed publications: the key pair keygen makes, and what a publication signed with it serves.
// The digests are checked against the bytes a player ends up with, read the client's way (its
// own digest-comment parser, gunzip of wrapped files); the signature with libcrypto from the
// public key file alone, r || s turned back into DER.
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "publish/sha256.h"
#include "publish/signing.h"
#include "tests/publish/publish_fixture.h"
#include "update/publication.h"

namespace {

using SignedPublication = PublishFixture;

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Verifies r || s over bytes with the public point in hex, as a launcher would, but with
// libcrypto: nothing of the publisher's key object is used.
bool VerifyWithPublicHex(const std::string& publicHex, const std::string& bytes, const PublicationSignature& rs) {
  PublicationKey point;
  if (!ParsePublicKeyHex(publicHex, point)) return false;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>("prime256v1"), 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()), OSSL_PARAM_construct_end()};
  EVP_PKEY_CTX* fromData = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* key = nullptr;
  const bool made = fromData && EVP_PKEY_fromdata_init(fromData) == 1 &&
                    EVP_PKEY_fromdata(fromData, &key, EVP_PKEY_PUBLIC_KEY, params) == 1;
  EVP_PKEY_CTX_free(fromData);
  if (!made) return false;
  ECDSA_SIG* sig = ECDSA_SIG_new();
  ECDSA_SIG_set0(sig, BN_bin2bn(rs.data(), 32, nullptr), BN_bin2bn(rs.data() + 32, 32, nullptr));
  unsigned char* der = nullptr;
  const int length = i2d_ECDSA_SIG(sig, &der);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool good = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                    EVP_DigestVerify(context, der, static_cast<std::size_t>(length),
                                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
  EVP_MD_CTX_free(context);
  OPENSSL_free(der);
  ECDSA_SIG_free(sig);
  EVP_PKEY_free(key);
  return good;
}

// The bytes a player ends up with for a served file: the client gunzips what starts with 1F 8B.
std::string AsPlayerGetsIt(const std::string& served) {
  if (served.size() >= 2 && static_cast<unsigned char>(served[0]) == 0x1F &&
      static_cast<unsigned char>(served[1]) == 0x8B)
    return Gunzip(served);
  return served;
}

bool Matches(const std::string& bytes, const FileDigest& digest) {
  return bytes.size() == digest.size && CSha256::Hex(bytes) == HexText(digest.sha256.data(), 32);
}

class SignedFixture : public SignedPublication {
 protected:
  void SetUp() override {
    SignedPublication::SetUp();
    privateKey = root + "/key.pem";
    publicKey = root + "/key.pub";
    std::string error;
    ASSERT_TRUE(GenerateKeyPair(privateKey, publicKey, error)) << error;
    publicHex = ReadFileBytes(publicKey);
    ASSERT_EQ(publicHex.size(), 131u);
    publicHex.pop_back();
  }
  std::string privateKey, publicKey, publicHex;
};

TEST_F(SignedFixture, KeygenWritesAPrivatePemAndThePublicPointAndNeverOverwrites) {
  struct stat info;
  ASSERT_EQ(::stat(privateKey.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  {
    // A PEM private key that libcrypto reads back as a P-256 key of its own.
    std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(privateKey.c_str(), "r"), &BIO_free);
    ASSERT_TRUE(file);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pem(PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, nullptr),
                                                           &EVP_PKEY_free);
    ASSERT_TRUE(pem);
    EXPECT_TRUE(EVP_PKEY_is_a(pem.get(), "EC"));
    char group[64] = {};
    EXPECT_EQ(EVP_PKEY_get_utf8_string_param(pem.get(), OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, nullptr), 1);
    EXPECT_STREQ(group, "prime256v1");
  }
  EXPECT_EQ(ReadFileBytes(publicKey).back(), '\n');
  PublicationKey point;
  EXPECT_TRUE(ParsePublicKeyHex(publicHex, point));
  CSigningKey key;
  std::string error;
  ASSERT_TRUE(key.Load(privateKey, error)) << error;
  EXPECT_EQ(key.PublicHex(), publicHex);

  const std::string before = ReadFileBytes(privateKey);
  EXPECT_FALSE(GenerateKeyPair(privateKey, root + "/other.pub", error));
  EXPECT_NE(error.find("exists"), std::string::npos) << error;
  EXPECT_FALSE(GenerateKeyPair(root + "/other.pem", publicKey, error));
  EXPECT_EQ(ReadFileBytes(privateKey), before);
  EXPECT_NE(::access((root + "/other.pem").c_str(), F_OK), 0);
  EXPECT_NE(::access((root + "/other.pub").c_str(), F_OK), 0);
}

TEST_F(SignedFixture, EveryLineCarriesTheDigestOfWhatThePlayerEndsUpWith) {
  Put("wejscie/wejscie.exe", std::string("MZ client") + std::string(5000, 'c'));
  Put("already.gz", std::string("\x1F\x8B\x08 not really gzip", 20));  // served wrapped
  Put("maps/m1.map", "map one");
  Put("sounds/s.ogg", "sound");
  Put("sounds/music/a.ogg", "music");
  const std::string launcher = "MZ the launcher";
  Put("../launcher.exe", launcher);
  options.packs = {"maps"};
  options.includes = {"sounds", "sounds/music"};
  options.hasStarterVersion = true;
  options.starterVersion = 67;
  options.signKey = privateKey;
  options.launcherFile = root + "/launcher.exe";
  const PublishSummary summary = Publish();

  const std::string top = Served("wejscie-g.cfg");
  const std::vector<std::string> lines = SplitLines(top);
  ASSERT_GE(lines.size(), 3u);
  std::uint64_t serial = 0;
  ASSERT_TRUE(ParsePublicationLine(lines[0], serial)) << lines[0];
  EXPECT_EQ(serial, summary.serial);
  FileDigest digest;
  ASSERT_TRUE(ParseLauncherLine(lines[1], "rudedav-e/rudedav-e.exe", digest)) << lines[1];
  EXPECT_TRUE(Matches(launcher, digest));
  EXPECT_EQ(Served("rudedav-e/rudedav-e.exe"), launcher);
  EXPECT_EQ(Served("rudedav-e/rudedav-e.exe.comp"), launcher);

  // Every "file:" and "include common:" line of every manifest, the included ones reached
  // through their lines.
  std::size_t checked = 0;
  std::vector<std::string> manifests{"wejscie-g.cfg"};
  while (!manifests.empty()) {
    const std::string manifest = manifests.back();
    manifests.pop_back();
    for (const std::string& line : SplitLines(Served(manifest))) {
      const bool file = line.rfind("file: ", 0) == 0, include = line.rfind("include common: ", 0) == 0;
      if (!file && !include) continue;
      ASSERT_EQ(ParseDigestComment(line, digest), DigestComment::Valid) << line;
      std::string name = line.substr(0, line.find(" #"));
      name = name.substr(name.rfind(' ') + 1);
      if (include) {
        manifests.push_back(name + ".cfg");
        EXPECT_TRUE(Matches(Served(name + ".cfg"), digest)) << line;
      } else {
        EXPECT_TRUE(Matches(AsPlayerGetsIt(Served(name)), digest)) << line;
      }
      ++checked;
    }
  }
  // Top: maps.pack, already.gz, the .nv, the client, sounds; sounds.cfg: s.ogg, music; music: a.ogg.
  EXPECT_EQ(checked, 8u);
  PublicationSignature signature;
  ASSERT_TRUE(ParseSignatureText(Served("wejscie-g.cfg.sig"), signature));
  EXPECT_EQ(Served("wejscie-g.cfg.sig").size(), 129u);
  EXPECT_TRUE(VerifyWithPublicHex(publicHex, top, signature));
  EXPECT_FALSE(VerifyWithPublicHex(publicHex, top + "\n", signature));
}

// An old launcher drops every comment: a signed publication must read exactly as the unsigned
// one of the same folder, line for line after the comments go.
TEST_F(SignedFixture, WithoutCommentsTheSignedManifestsAreTheUnsignedOnes) {
  Put("a.txt", "a");
  Put("sub/b.txt", "b");
  Put("pack/c.txt", "c");
  options.packs = {"pack"};
  options.includes = {"sub"};
  Publish();
  const std::map<std::string, std::string> unsignedFiles = Snapshot();
  options.signKey = privateKey;
  Publish();
  for (const char* manifest : {"wejscie-g.cfg", "sub.cfg"}) {
    std::string stripped;
    for (const std::string& line : SplitLines(Served(manifest))) {
      if (line.rfind("# publication ", 0) == 0) continue;
      const std::size_t comment = line.find(" # sha256=");
      stripped += line.substr(0, comment) + "\n";
    }
    EXPECT_EQ(stripped, unsignedFiles.at(manifest)) << manifest;
  }
  // The game files are served exactly as before.
  EXPECT_EQ(Served("a.txt"), unsignedFiles.at("a.txt"));
  EXPECT_EQ(Served("pack.pack"), unsignedFiles.at("pack.pack"));
}

TEST_F(SignedFixture, PublishingAgainKeepsTheSignatureAndAnUnsignedRunRemovesIt) {
  Put("a.txt", "a");
  options.signKey = privateKey;
  Publish();
  const std::map<std::string, std::string> first = Snapshot();
  Publish();
  EXPECT_EQ(Snapshot(), first);  // ECDSA signs differently each time: an unchanged one is kept

  // A new key (a rotation): the same manifest, a signature of the new key.
  const std::string newKey = root + "/new.pem";
  std::string error;
  ASSERT_TRUE(GenerateKeyPair(newKey, root + "/new.pub", error)) << error;
  options.signKey = newKey;
  Publish();
  EXPECT_EQ(Served("wejscie-g.cfg"), first.at("wejscie-g.cfg"));
  PublicationSignature signature;
  ASSERT_TRUE(ParseSignatureText(Served("wejscie-g.cfg.sig"), signature));
  std::string newPublic = ReadFileBytes(root + "/new.pub");
  newPublic.pop_back();
  EXPECT_TRUE(VerifyWithPublicHex(newPublic, Served("wejscie-g.cfg"), signature));
  EXPECT_FALSE(VerifyWithPublicHex(publicHex, Served("wejscie-g.cfg"), signature));

  options.signKey.clear();
  Publish();
  EXPECT_FALSE(IsServed("wejscie-g.cfg.sig"));
  EXPECT_EQ(Served("wejscie-g.cfg").rfind("# wejscie-g.cfg: written by publish", 0), 0u);
}

TEST_F(SignedFixture, AKeyThatCannotBeUsedPublishesNothing) {
  Put("a.txt", "a");
  Publish();
  const std::map<std::string, std::string> before = Snapshot();
  for (const std::string& key : {root + "/missing.pem", publicKey}) {
    options.signKey = key;
    Publish(false);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].rfind("--sign-key", 0), 0u) << problems[0];
    EXPECT_EQ(Snapshot(), before);
  }
}

}  // namespace
