#include "publish/publisher.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <set>

#include "publish/file_io.h"
#include "publish/gzip_stream.h"
#include "publish/pack_writer.h"
#include "publish/publication_steps.h"
#include "publish/sha256.h"
#include "publish/signing.h"
#include "publish/state.h"
#include "update/gzip.h"

namespace {

std::int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

bool LstatOutput(const std::string& path, OutputRecord& record) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  record.size = static_cast<std::uint64_t>(info.st_size);
  record.mtimeNs = std::int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  record.inode = info.st_ino;
  return true;
}

OutputKind KindOf(const std::string& path) {
  struct stat info;
  if (::lstat(path.c_str(), &info) != 0) return OutputKind::Missing;
  return S_ISDIR(info.st_mode) ? OutputKind::Folder : OutputKind::Other;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

bool Inside(const std::string& inner, const std::string& outer) {
  return inner == outer || inner.compare(0, outer.size() + 1, outer + "/") == 0;
}

// The staging folder: every file is written there first and renamed into place, so the mirrors
// never serve a half-written one. It goes, with what is left in it, when the run ends.
class CStagingFolder {
 public:
  CStagingFolder() = default;
  ~CStagingFolder() {
    if (!m_path.empty()) Remove(m_path);
  }
  CStagingFolder(const CStagingFolder&) = delete;
  CStagingFolder& operator=(const CStagingFolder&) = delete;

  // Removes what a run that was killed left at path and creates the folder anew; false (errno
  // set) when it cannot be created.
  bool Create(const std::string& path) {
    Remove(path);
    if (::mkdir(path.c_str(), 0755) != 0) return false;
    m_path = path;
    return true;
  }
  // A path in the folder no file has had yet.
  std::string NewName() { return m_path + "/" + std::to_string(m_count++); }

 private:
  // The folder holds only files.
  static void Remove(const std::string& path) {
    std::vector<std::string> files;
    std::string error;
    if (ListFolder(path, files, error))
      for (const std::string& file : files) ::unlink((path + "/" + file).c_str());
    ::rmdir(path.c_str());
  }

  std::string m_path;
  std::size_t m_count = 0;
};

// Turns the bytes a player must end up with into the staged plain file and, when the client
// asks for one, the staged ".comp" variant.
class CServedFileWriter {
 public:
  CServedFileWriter(std::string plainPath, std::string variantPath)
      : m_plainPath(std::move(plainPath)), m_variantPath(std::move(variantPath)) {}

  bool Consume(const unsigned char* data, std::size_t size) {
    m_content.Update(data, size);
    m_contentSize += size;
    if (!m_started) {
      // Whether to wrap depends on the first two bytes; hold them back until they are known.
      const std::size_t take = std::min<std::size_t>(2 - m_pending.size(), size);
      m_pending.append(reinterpret_cast<const char*>(data), take);
      data += take;
      size -= take;
      if (m_pending.size() < 2) return true;
      if (!Start()) return false;
    }
    return Emit(data, size);
  }

  // Ends both files. On success content holds the SHA-256 of the bytes consumed and
  // variantIsCopy tells that the variant is a hard link to the plain file.
  bool Finish(std::string& content, std::string& error) {
    if (!m_started && !Start()) return Failed(error);
    if (m_plainGzip && !m_plainGzip->Finish()) return Failed(error);
    if (m_variantGzip && !m_variantGzip->Finish()) return Failed(error);
    if (!m_plain.Close(false, error)) return Failed(error);
    if (m_variantGzip && !m_variant.Close(false, error)) return Failed(error);
    content = CSha256::ToHex(m_content.Finish());
    if (!m_variantPath.empty() && (!m_variantGzip || m_variant.Size() >= m_plain.Size())) {
      // A variant no smaller than the file is served as the file itself: the client keeps
      // non-gzip bytes as they come, and a ".comp" the primary mirror lacked would move the
      // client to the secondary mirror for the rest of its run.
      if (m_variantGzip) ::unlink(m_variantPath.c_str());
      if (::link(m_plainPath.c_str(), m_variantPath.c_str()) != 0) {
        error = m_variantPath + ": cannot be linked: " + ErrnoText(errno);
        return false;
      }
    }
    return true;
  }

  std::uint64_t PlainSize() const { return m_plain.Size(); }
  // Bytes a player ends up with (those consumed, before any gzip layer).
  std::uint64_t ContentSize() const { return m_contentSize; }
  // Why Consume or Finish failed.
  std::string Error() const { return m_error.empty() ? "cannot be written" : m_error; }

 private:
  bool Failed(std::string& error) {
    if (error.empty()) error = Error();
    return false;
  }

  bool Start() {
    m_started = true;
    if (!m_plain.Create(m_plainPath, m_error)) return false;
    // The client gunzips every download that starts with 1F 8B; such a file travels wrapped in
    // one more gzip layer, so what the client unwraps is the file itself.
    const bool wrap = m_pending.size() == 2 && StartsLikeGzip(m_pending.data(), m_pending.size());
    if (wrap) m_plainGzip.reset(new CGzipWriter(m_plain));
    if (!m_variantPath.empty() && !wrap) {
      if (!m_variant.Create(m_variantPath, m_error)) return false;
      m_variantGzip.reset(new CGzipWriter(m_variant));
    }
    return Emit(reinterpret_cast<const unsigned char*>(m_pending.data()), m_pending.size());
  }

  bool Emit(const unsigned char* data, std::size_t size) {
    if (size == 0) return true;
    const bool written = (m_plainGzip ? m_plainGzip->Write(data, size) : m_plain.Write(data, size)) &&
                         (!m_variantGzip || m_variantGzip->Write(data, size));
    if (!written) m_error = "cannot be written to the staging folder: " + ErrnoText(errno);
    return written;
  }

  std::string m_plainPath, m_variantPath, m_pending, m_error;
  bool m_started = false;
  std::uint64_t m_contentSize = 0;
  CSha256 m_content;
  CFileSink m_plain, m_variant;
  std::unique_ptr<CGzipWriter> m_plainGzip, m_variantGzip;
};

class CPublication {
 public:
  CPublication(const PublishOptions& options, PublishSummary& summary, std::vector<std::string>& problems)
      : m_options(options), m_summary(summary), m_problems(problems) {}

  int Run() {
    m_startNs = NowNs();
    if (!LoadSigningKey() || !CheckFolders() || !Lock() || !ReadInputs() || !LoadState() || !CheckFormerFolders() || !Decide() ||
        !CheckOutputPaths() || !Produce())
      return 1;
    m_serial = AssignNumbers(m_plan, m_old, m_options.starterVersion, m_work, m_summary.renumbered);
    return Commit() ? 0 : 1;
  }

 private:
  void Problem(const std::string& what, const std::string& why) { m_problems.push_back(what + ": " + why); }

  bool LoadSigningKey() {
    if (m_options.signKey.empty()) return true;
    std::string error;
    if (!m_signingKey.Load(m_options.signKey, error)) {
      Problem("--sign-key", error);
      return false;
    }
    return true;
  }
  bool Signing() const { return m_signingKey.Loaded(); }

  std::string Out(const std::string& name) const { return m_out + "/" + name; }

  bool CheckFolders() {
    m_out = m_options.outputFolder;
    while (m_out.size() > 1 && m_out.back() == '/') m_out.pop_back();
    std::string error;
    if (!MakeParentFolders(m_out + "/x", error)) {
      Problem(m_options.outputFolder, error);
      return false;
    }
    const std::string game = RealPath(m_options.gameFolder), out = RealPath(m_out);
    if (!game.empty() && (Inside(out, game) || Inside(game, out))) {
      Problem(m_options.outputFolder, "the output folder and the game folder " + m_options.gameFolder +
                                          " must not lie inside one another");
      return false;
    }
    return true;
  }

  bool Lock() {
    const std::string path = Out(kLockFileName);
    m_lock.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!m_lock || ::flock(m_lock.get(), LOCK_EX | LOCK_NB) != 0) {
      Problem(m_options.outputFolder, !m_lock ? "cannot be locked: " + ErrnoText(errno)
                                              : "another publish is writing into this folder");
      return false;
    }
    return true;
  }

  bool ReadInputs() {
    m_sources = ScanGameFolder(m_options.gameFolder, m_problems);
    for (const auto* list : {&m_options.packs, &m_options.includes}) {
      for (const std::string& folder : *list) {
        struct stat info;
        if (::stat((m_options.gameFolder + "/" + folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
          Problem((list == &m_options.packs ? "--pack " : "--include ") + folder,
                  "no such folder in " + m_options.gameFolder);
      }
    }
    MakePlan(m_sources, m_options, m_plan, m_problems);
    if (!m_options.launcherFile.empty()) {
      if (!ReadWholeFile(m_options.launcherFile, m_launcher))
        Problem("--launcher " + m_options.launcherFile, "cannot be read");
      else if (StartsLikeGzip(m_launcher.data(), m_launcher.size()))
        Problem("--launcher " + m_options.launcherFile, "starts like gzip; the client would unpack it");
    }
    return m_problems.empty();
  }

  bool LoadState() {
    std::string text;
    if (ReadWholeFile(Out(kStateFileName), text)) {
      std::string error;
      if (!ParseState(text, m_old, error)) {
        Problem(Out(kStateFileName), error + "; restore it, or move it away to number everything anew");
        return false;
      }
      return true;
    }
    RecoverFromManifests();
    return true;
  }

  // Without its state the publisher still must not hand out a number a player may already hold
  // for other bytes: it continues above every number of the manifests on the mirrors, so every
  // file is fetched once more, and it keeps their "delete absolete:" lines.
  void RecoverFromManifests() {
    RecoverStateFromManifests(m_plan.manifests[0].name, StarterVersionFile(m_options.starter),
                              [&](const std::string& file, std::string& text) { return ReadWholeFile(Out(file), text); },
                              m_old);
    if (!m_old.numbers.empty())
      m_summary.warnings.push_back(std::string(kStateFileName) + " is missing in " + m_options.outputFolder +
                                   ": numbering continues above " + std::to_string(m_old.serial) +
                                   ", so players fetch every file once more");
  }

  bool CheckFormerFolders() {
    ::CheckFormerFolders(m_plan, m_sources, m_old, m_problems);
    return m_problems.empty();
  }

  bool OutputIntact(const std::string& name) const {
    if (m_options.rehash) return false;
    const auto record = m_old.outputs.find(name);
    OutputRecord now;
    return record != m_old.outputs.end() && LstatOutput(Out(name), now) && now.size == record->second.size &&
           now.mtimeNs == record->second.mtimeNs && now.inode == record->second.inode;
  }

  bool UnitIntact(const Unit& unit) const {
    return OutputIntact(unit.name) && (!unit.hasVariant || OutputIntact(unit.name + kVariantSuffix));
  }

  bool Decide() {
    DecideWork(m_plan, m_sources, m_old, m_options.rehash, m_options.starterVersion,
               [&](const Unit& unit) { return UnitIntact(unit); }, m_work, m_bytesTotal, m_filesTotal);
    return true;
  }

  bool CheckOutputPaths() {
    ::CheckOutputPaths(m_plan, m_old, m_out, [&](const std::string& name) { return KindOf(Out(name)); }, m_inTheWay,
                       m_problems);
    return m_problems.empty();
  }

  void Progress() {
    if (m_options.progress) m_options.progress(m_bytesDone, m_bytesTotal, m_filesDone, m_filesTotal);
  }

  bool ReadSource(const SourceFile& source, const std::function<bool(const unsigned char*, std::size_t)>& consume,
                  std::string& sha) {
    CSha256 hash;
    std::uint64_t read = 0;
    std::string error;
    const bool ok = ReadFileInPieces(
        source.path,
        [&](const unsigned char* data, std::size_t size) {
          hash.Update(data, size);
          read += size;
          m_bytesDone += size;
          Progress();
          return consume(data, size);
        },
        error);
    if (!ok) {
      // A failed write is the caller's to report; it knows the file written.
      if (!error.empty()) Problem(source.relative, error);
      return false;
    }
    if (read != source.stamp.size) {
      Problem(source.relative, "changed while it was being published; publish again");
      return false;
    }
    sha = CSha256::ToHex(hash.Finish());
    const bool trusted = source.stamp.mtimeNs + m_options.stampTrustMarginNs < m_startNs &&
                         source.stamp.ctimeNs + m_options.stampTrustMarginNs < m_startNs;
    HashRecord& record = m_newHashes[source.name];
    record.sha256 = sha;
    record.stamp = source.stamp;
    if (!trusted) record.stamp.mtimeNs = 0;  // hash it again next time
    return true;
  }

  bool Produce() {
    const std::string staging = Out(kStagingFolderName);
    if (!m_staging.Create(staging)) {
      Problem(staging, "cannot be created: " + ErrnoText(errno));
      return false;
    }
    for (std::size_t i = 0; i < m_plan.units.size(); ++i) {
      if (m_work[i].produce && !ProduceUnit(m_plan.units[i], m_work[i])) return false;
    }
    Progress();
    return true;
  }

  bool ProduceUnit(const Unit& unit, UnitWork& work) {
    work.plainTemp = m_staging.NewName();
    if (unit.hasVariant) work.variantTemp = m_staging.NewName();
    work.staged = true;
    CServedFileWriter writer(work.plainTemp, work.variantTemp);
    auto consume = [&](const unsigned char* data, std::size_t size) { return writer.Consume(data, size); };
    bool ok = true;
    if (unit.kind == UnitKind::Pack) {
      std::vector<std::pair<std::string, std::string>> entries;
      ok = consume(&kPackLeadingByte, 1);
      for (std::size_t e = 0; ok && e < unit.entries.size(); ++e) {
        const SourceFile& source = m_sources[unit.entries[e]];
        const std::string header = PackEntryHeader(source.name, static_cast<std::uint32_t>(source.stamp.size));
        std::string sha;
        ok = consume(reinterpret_cast<const unsigned char*>(header.data()), header.size()) &&
             ReadSource(source, consume, sha);
        entries.emplace_back(source.name, sha);
      }
      if (ok) work.input = EntryListDigest(entries);
    } else if (unit.source >= 0) {
      ok = ReadSource(m_sources[unit.source], consume, work.input);
    } else {
      const std::string text = GeneratedStarterVersion(m_options.starterVersion);
      ok = consume(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    ++m_filesDone;
    std::string error;
    if (!ok || !writer.Finish(work.content, error)) {
      if (m_problems.empty()) Problem(unit.name, ok ? error : writer.Error());
      return false;
    }
    work.contentSize = writer.ContentSize();
    if (writer.PlainSize() > 0xFFFFFFFFull) {
      Problem(unit.name, "would be served as " + std::to_string(writer.PlainSize()) +
                             " bytes; the client handles files of at most 4294967295 bytes");
      return false;
    }
    // Touched but unchanged: the mirrors keep the files they have.
    const auto record = m_old.numbers.find(unit.name);
    if (record != m_old.numbers.end() && record->second.content == work.content && UnitIntact(unit)) {
      ::unlink(work.plainTemp.c_str());
      if (!work.variantTemp.empty()) ::unlink(work.variantTemp.c_str());
      work.staged = false;
    }
    return true;
  }

  // What a signed top manifest says before its lines: the serial, which the launcher refuses to
  // see go down, and, when this publication carries the launcher, its digest, against which the
  // installer checks a launcher it has to download.
  std::string SignedPrologue() const {
    std::string prologue = PublicationLineText(m_serial) + "\n";
    if (!m_options.launcherFile.empty())
      prologue += "# launcher " + LauncherName() + " " + DigestCommentText(CSha256::Hex(m_launcher), m_launcher.size()) + "\n";
    return prologue;
  }

  std::string LauncherName() const { return m_options.starter + "/" + m_options.starter + ".exe"; }

  // The launcher and its variant (the same bytes: the client keeps what is not gzip as it comes),
  // in place before any manifest names its digest.
  bool PlaceLauncher() {
    if (m_options.launcherFile.empty()) return true;
    std::string existing;
    for (const std::string& name : {LauncherName(), LauncherName() + kVariantSuffix}) {
      if (ReadWholeFile(Out(name), existing) && existing == m_launcher) continue;
      if (!WriteStaged(m_launcher, Out(name))) return false;
      ++m_summary.written;
    }
    return true;
  }

  // The signature beside the top manifest. One that still verifies against this key for these
  // bytes stays as it is; ECDSA signatures differ at every signing.
  bool WriteSignature(const std::string& manifestFile, const std::string& text) {
    const std::string path = Out(manifestFile + kSignatureSuffix);
    std::string existing;
    PublicationSignature signature;
    if (ReadWholeFile(path, existing) && ParseSignatureText(existing, signature) &&
        m_signingKey.Verify(text, signature))
      return true;
    if (!m_signingKey.Sign(text, signature)) {
      Problem(path, "the manifest could not be signed");
      return false;
    }
    return WriteStaged(SignatureFileText(signature), path);
  }

  bool WriteStaged(const std::string& bytes, const std::string& target) {
    const std::string temp = m_staging.NewName();
    CFileSink sink;
    std::string error;
    if (!sink.Create(temp, error) || !sink.Write(bytes.data(), bytes.size()) || !sink.Close(true, error) ||
        !MakeParentFolders(target, error) || ::rename(temp.c_str(), target.c_str()) != 0) {
      Problem(target, error.empty() ? "cannot be replaced: " + ErrnoText(errno) : error);
      return false;
    }
    return true;
  }

  bool Place(const std::string& temp, const std::string& name) {
    std::string error;
    if (!MakeParentFolders(Out(name), error) || ::rename(temp.c_str(), Out(name).c_str()) != 0) {
      Problem(Out(name), error.empty() ? "cannot be replaced: " + ErrnoText(errno) : error);
      return false;
    }
    ++m_summary.written;
    return true;
  }

  void RemoveEmptyFolders(std::string name) {
    for (std::size_t slash = name.rfind('/'); slash != std::string::npos; slash = name.rfind('/')) {
      name.erase(slash);
      if (::rmdir(Out(name).c_str()) != 0) break;
    }
  }

  void RemoveOutput(const std::string& name) {
    if (::unlink(Out(name).c_str()) == 0) ++m_summary.removed;
    RemoveEmptyFolders(name);
  }

  // Puts the publication on the mirrors. The order is what keeps a player safe when the run dies
  // at any point, and it lives here only:
  //  1. the served files, under names no manifest on the mirrors gives them yet (a name that
  //     stays keeps its bytes until its new file is renamed over it, whole);
  //  2. the state, so a next run knows every number handed out and never hands one out twice for
  //     other bytes, even if this run dies before the manifests;
  //  3. the launcher, before a manifest names its digest;
  //  4. the manifests, included ones before the one naming them and the top manifest last, so no
  //     manifest names one that is not there yet (with its signature right after it);
  //  5. only then the files of earlier publications, when no manifest names them any more.
  bool Commit() {
    // Files of an earlier publication that stand where this one needs folders. Players holding
    // the old manifest may miss them for a moment.
    for (const std::string& file : m_inTheWay) RemoveOutput(file);
    PublishState state;
    if (!PlaceServedFiles(state)) return false;

    state.serial = m_serial;
    for (const SourceFile& source : m_sources) {
      const auto fresh = m_newHashes.find(source.name);
      if (fresh != m_newHashes.end())
        state.hashes[source.name] = fresh->second;
      else if (m_old.hashes.count(source.name))
        state.hashes[source.name] = m_old.hashes.at(source.name);
    }
    std::vector<std::string> deletes;
    GoneNames(m_plan, m_sources, m_old, state.gone, deletes);
    m_summary.deleteLines = deletes.size();
    for (const ManifestPlan& manifest : m_plan.manifests) state.manifests.insert(manifest.name + ".cfg");
    if (!WriteIfChanged(FormatState(state), kStateFileName)) return false;

    if (!PlaceLauncher()) return false;

    const std::vector<std::string> texts =
        ManifestTexts(m_plan, m_work, deletes, Signing(), Signing() ? SignedPrologue() : std::string());
    for (std::size_t m = texts.size(); m-- > 0;) {
      const std::string fileName = m_plan.manifests[m].name + ".cfg";
      bool written = false;
      if (!WriteIfChanged(texts[m], fileName, &written)) return false;
      if (written) ++m_summary.manifestsWritten;
      // The signature follows its manifest at once; until then the launchers refuse the pair,
      // which is no worse than an unreachable mirror.
      if (m == 0 && Signing() && !WriteSignature(fileName, texts[m])) return false;
    }
    // An unsigned publication leaves no signature of an earlier signed one beside its manifest.
    if (!Signing()) ::unlink(Out(m_plan.manifests[0].name + ".cfg" + kSignatureSuffix).c_str());

    std::set<std::string> served;
    for (const Unit& unit : m_plan.units) {
      served.insert(unit.name);
      if (unit.hasVariant) served.insert(unit.name + kVariantSuffix);
    }
    for (const auto& [name, record] : m_old.outputs)
      if (!served.count(name)) RemoveOutput(name);
    for (const std::string& name : m_old.manifests)
      if (!state.manifests.count(name)) RemoveOutput(name);

    m_summary.units = m_plan.units.size();
    m_summary.serial = m_serial;
    return true;
  }

  // Step 1 of Commit: the staged files go into place; state gets every unit's number and the
  // records of the files served for it.
  bool PlaceServedFiles(PublishState& state) {
    for (std::size_t i = 0; i < m_plan.units.size(); ++i) {
      const Unit& unit = m_plan.units[i];
      const UnitWork& work = m_work[i];
      if (work.staged && (!Place(work.plainTemp, unit.name) ||
                          (unit.hasVariant && !Place(work.variantTemp, unit.name + kVariantSuffix))))
        return false;
      std::vector<std::string> served{unit.name};
      if (unit.hasVariant) served.push_back(unit.name + kVariantSuffix);
      for (const std::string& name : served) {
        OutputRecord record;
        if (work.staged && LstatOutput(Out(name), record))
          state.outputs[name] = record;
        else if (!work.staged && m_old.outputs.count(name))
          state.outputs[name] = m_old.outputs.at(name);
      }
      state.numbers[unit.name] = {work.number, work.content, work.input};
    }
    return true;
  }

  // Writes bytes as output/name unless the file holds them already.
  bool WriteIfChanged(const std::string& bytes, const std::string& name, bool* written = nullptr) {
    std::string existing;
    if (ReadWholeFile(Out(name), existing) && existing == bytes) return true;
    if (!WriteStaged(bytes, Out(name))) return false;
    if (written) *written = true;
    return true;
  }

  const PublishOptions& m_options;
  PublishSummary& m_summary;
  std::vector<std::string>& m_problems;
  std::string m_out;
  UniqueFd m_lock;  // held (flock) for the whole run
  CStagingFolder m_staging;  // after m_lock: it goes while the lock is still held
  std::int64_t m_startNs = 0;
  std::vector<SourceFile> m_sources;
  Plan m_plan;
  PublishState m_old;
  std::vector<UnitWork> m_work;
  std::map<std::string, HashRecord> m_newHashes;
  std::vector<std::string> m_inTheWay;
  std::uint64_t m_bytesDone = 0, m_bytesTotal = 0;
  std::size_t m_filesDone = 0, m_filesTotal = 0;
  std::uint32_t m_serial = 0;
  CSigningKey m_signingKey;
  std::string m_launcher;  // the bytes of --launcher
};

}  // namespace

int Publish(const PublishOptions& options, PublishSummary& summary, std::vector<std::string>& problems) {
  summary = PublishSummary();
  return CPublication(options, summary, problems).Run();
}
