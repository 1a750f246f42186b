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

void Problem(std::vector<std::string>& problems, const std::string& what, const std::string& why) {
    problems.push_back(what + ": " + why);
}

// The output folder: the mirrors' tree, with the staging folder every new file is written in
// first.
struct OutputTree {
    std::string root;  // without a trailing '/'
    CStagingFolder staging;

    std::string Path(const std::string& name) const { return root + "/" + name; }
};

// What a publication reads before it decides anything.
struct PublicationInputs {
    std::vector<SourceFile> sources;
    Plan plan;
    PublishState old;        // the state of the last publication (or what the manifests tell of it)
    CSigningKey signingKey;  // loaded only when signing
    std::string launcher;    // the bytes of --launcher
    bool Signing() const { return signingKey.Loaded(); }
};

// What producing the units made, for the commit.
struct ProducedUnits {
    std::vector<UnitWork> work;                   // [i] for plan.units[i]
    std::map<std::string, HashRecord> newHashes;  // game files read in this run
    std::vector<std::string> inTheWay;            // old files where new folders go
    std::uint32_t serial = 0;
};

// Bytes and files read so far against the totals, handed to options.progress.
struct ReadProgress {
    const PublishOptions& options;
    std::uint64_t bytesDone = 0, bytesTotal = 0;
    std::size_t filesDone = 0, filesTotal = 0;

    void Report() const {
        if (options.progress) options.progress(bytesDone, bytesTotal, filesDone, filesTotal);
    }
};

// The output folder exists (made when missing), and neither it nor the game folder lies inside
// the other.
bool OpenOutputFolder(const PublishOptions& options, OutputTree& out, std::vector<std::string>& problems) {
    out.root = options.outputFolder;
    while (out.root.size() > 1 && out.root.back() == '/') out.root.pop_back();
    std::string error;
    if (!MakeParentFolders(out.Path("x"), error)) {
        Problem(problems, options.outputFolder, error);
        return false;
    }
    const std::string game = RealPath(options.gameFolder), real = RealPath(out.root);
    if (!game.empty() && (Inside(real, game) || Inside(game, real))) {
        Problem(problems, options.outputFolder,
                "the output folder and the game folder " + options.gameFolder + " must not lie inside one another");
        return false;
    }
    return true;
}

// Takes the output folder's lock (flock), held by lock for the whole run.
bool LockOutputFolder(const PublishOptions& options, const OutputTree& out, UniqueFd& lock,
                      std::vector<std::string>& problems) {
    const std::string path = out.Path(kLockFileName);
    lock.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!lock || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        Problem(problems, options.outputFolder,
                !lock ? "cannot be locked: " + ErrnoText(errno) : "another publish is writing into this folder");
        return false;
    }
    return true;
}

// Before anything is made in the output folder.
bool LoadSigningKey(const PublishOptions& options, PublicationInputs& in, std::vector<std::string>& problems) {
    std::string error;
    if (options.signKey.empty() || in.signingKey.Load(options.signKey, error)) return true;
    Problem(problems, "--sign-key", error);
    return false;
}

// The game folder's files, the plan and the launcher's bytes.
bool ReadInputs(const PublishOptions& options, PublicationInputs& in, std::vector<std::string>& problems) {
    in.sources = ScanGameFolder(options.gameFolder, problems);
    for (const auto* list : {&options.packs, &options.includes}) {
        for (const std::string& folder : *list) {
            struct stat info;
            if (::stat((options.gameFolder + "/" + folder).c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                Problem(problems, (list == &options.packs ? "--pack " : "--include ") + folder,
                        "no such folder in " + options.gameFolder);
        }
    }
    MakePlan(in.sources, options, in.plan, problems);
    if (!options.launcherFile.empty()) {
        if (!ReadWholeFile(options.launcherFile, in.launcher))
            Problem(problems, "--launcher " + options.launcherFile, "cannot be read");
        else if (StartsLikeGzip(in.launcher.data(), in.launcher.size()))
            Problem(problems, "--launcher " + options.launcherFile, "starts like gzip; the client would unpack it");
    }
    return problems.empty();
}

// The state of the last publication. Without its state the publisher still must not hand out a
// number a player may already hold for other bytes: it continues above every number of the
// manifests on the mirrors, so every file is fetched once more, and it keeps their "delete
// absolete:" lines.
bool LoadState(const PublishOptions& options, const OutputTree& out, PublicationInputs& in,
               std::vector<std::string>& warnings, std::vector<std::string>& problems) {
    std::string text;
    if (ReadWholeFile(out.Path(kStateFileName), text)) {
        std::string error;
        if (ParseState(text, in.old, error)) return true;
        Problem(problems, out.Path(kStateFileName), error + "; restore it, or move it away to number everything anew");
        return false;
    }
    RecoverStateFromManifests(
        in.plan.manifests[0].name, StarterVersionFile(options.starter),
        [&](const std::string& file, std::string& bytes) { return ReadWholeFile(out.Path(file), bytes); }, in.old);
    if (!in.old.numbers.empty())
        warnings.push_back(std::string(kStateFileName) + " is missing in " + options.outputFolder +
                           ": numbering continues above " + std::to_string(in.old.serial) +
                           ", so players fetch every file once more");
    return true;
}

// A served file is as this publisher left it: same size, stamp and inode as recorded.
bool OutputIntact(const PublishOptions& options, const OutputTree& out, const PublishState& old,
                  const std::string& name) {
    if (options.rehash) return false;
    const auto record = old.outputs.find(name);
    OutputRecord now;
    return record != old.outputs.end() && LstatOutput(out.Path(name), now) && now.size == record->second.size &&
           now.mtimeNs == record->second.mtimeNs && now.inode == record->second.inode;
}

bool UnitIntact(const PublishOptions& options, const OutputTree& out, const PublishState& old, const Unit& unit) {
    return OutputIntact(options, out, old, unit.name) &&
           (!unit.hasVariant || OutputIntact(options, out, old, unit.name + kVariantSuffix));
}

// Feeds source's bytes to consume and records their digest in newHashes, with its stamp when
// that stamp can be trusted next time.
bool ReadSource(const PublishOptions& options, std::int64_t startNs, const SourceFile& source,
                const std::function<bool(const unsigned char*, std::size_t)>& consume, std::string& sha,
                ReadProgress& progress, ProducedUnits& produced, std::vector<std::string>& problems) {
    CSha256 hash;
    std::uint64_t read = 0;
    std::string error;
    const bool ok = ReadFileInPieces(
        source.path,
        [&](const unsigned char* data, std::size_t size) {
            hash.Update(data, size);
            read += size;
            progress.bytesDone += size;
            progress.Report();
            return consume(data, size);
        },
        error);
    if (!ok) {
        // A failed write is the caller's to report; it knows the file written.
        if (!error.empty()) Problem(problems, source.relative, error);
        return false;
    }
    if (read != source.stamp.size) {
        Problem(problems, source.relative, "changed while it was being published; publish again");
        return false;
    }
    sha = CSha256::ToHex(hash.Finish());
    const bool trusted = source.stamp.mtimeNs + options.stampTrustMarginNs < startNs &&
                         source.stamp.ctimeNs + options.stampTrustMarginNs < startNs;
    HashRecord& record = produced.newHashes[source.name];
    record.sha256 = sha;
    record.stamp = source.stamp;
    if (!trusted) record.stamp.mtimeNs = 0;  // hash it again next time
    return true;
}

// Makes unit's served files in the staging folder. A unit whose content turns out to be what the
// mirrors serve already is not staged: the mirrors keep the files they have.
bool ProduceUnit(const PublishOptions& options, std::int64_t startNs, const PublicationInputs& in, OutputTree& out,
                 const Unit& unit, UnitWork& work, ReadProgress& progress, ProducedUnits& produced,
                 std::vector<std::string>& problems) {
    work.plainTemp = out.staging.NewName();
    if (unit.hasVariant) work.variantTemp = out.staging.NewName();
    work.staged = true;
    CServedFileWriter writer(work.plainTemp, work.variantTemp);
    auto consume = [&](const unsigned char* data, std::size_t size) { return writer.Consume(data, size); };
    auto read = [&](const SourceFile& source, std::string& sha) {
        return ReadSource(options, startNs, source, consume, sha, progress, produced, problems);
    };
    bool ok = true;
    if (unit.kind == UnitKind::Pack) {
        std::vector<std::pair<std::string, std::string>> entries;
        ok = consume(&kPackLeadingByte, 1);
        for (std::size_t e = 0; ok && e < unit.entries.size(); ++e) {
            const SourceFile& source = in.sources[unit.entries[e]];
            const std::string header = PackEntryHeader(source.name, static_cast<std::uint32_t>(source.stamp.size));
            std::string sha;
            ok = consume(reinterpret_cast<const unsigned char*>(header.data()), header.size()) && read(source, sha);
            entries.emplace_back(source.name, sha);
        }
        if (ok) work.input = EntryListDigest(entries);
    } else if (unit.source >= 0) {
        ok = read(in.sources[unit.source], work.input);
    } else {
        const std::string text = GeneratedStarterVersion(options.starterVersion);
        ok = consume(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    }
    ++progress.filesDone;
    std::string error;
    if (!ok || !writer.Finish(work.content, error)) {
        if (problems.empty()) Problem(problems, unit.name, ok ? error : writer.Error());
        return false;
    }
    work.contentSize = writer.ContentSize();
    if (writer.PlainSize() > 0xFFFFFFFFull) {
        Problem(problems, unit.name,
                "would be served as " + std::to_string(writer.PlainSize()) +
                    " bytes; the client handles files of at most 4294967295 bytes");
        return false;
    }
    const auto record = in.old.numbers.find(unit.name);
    if (record != in.old.numbers.end() && record->second.content == work.content &&
        UnitIntact(options, out, in.old, unit)) {
        ::unlink(work.plainTemp.c_str());
        if (!work.variantTemp.empty()) ::unlink(work.variantTemp.c_str());
        work.staged = false;
    }
    return true;
}

// Makes every unit that DecideWork marked in the staging folder, made anew for this run.
bool ProduceUnits(const PublishOptions& options, std::int64_t startNs, const PublicationInputs& in, OutputTree& out,
                  ReadProgress& progress, ProducedUnits& produced, std::vector<std::string>& problems) {
    const std::string staging = out.Path(kStagingFolderName);
    if (!out.staging.Create(staging)) {
        Problem(problems, staging, "cannot be created: " + ErrnoText(errno));
        return false;
    }
    for (std::size_t i = 0; i < in.plan.units.size(); ++i) {
        if (produced.work[i].produce &&
            !ProduceUnit(options, startNs, in, out, in.plan.units[i], produced.work[i], progress, produced, problems))
            return false;
    }
    progress.Report();
    return true;
}

// Writes bytes under a staging name and renames the file to target, folders made as needed.
bool WriteStaged(OutputTree& out, const std::string& bytes, const std::string& target,
                 std::vector<std::string>& problems) {
    const std::string temp = out.staging.NewName();
    CFileSink sink;
    std::string error;
    if (!sink.Create(temp, error) || !sink.Write(bytes.data(), bytes.size()) || !sink.Close(true, error) ||
        !MakeParentFolders(target, error) || ::rename(temp.c_str(), target.c_str()) != 0) {
        Problem(problems, target, error.empty() ? "cannot be replaced: " + ErrnoText(errno) : error);
        return false;
    }
    return true;
}

// Writes bytes as the output file name unless the file holds them already; written tells which.
bool WriteIfChanged(OutputTree& out, const std::string& bytes, const std::string& name, bool& written,
                    std::vector<std::string>& problems) {
    std::string existing;
    written = false;
    if (ReadWholeFile(out.Path(name), existing) && existing == bytes) return true;
    if (!WriteStaged(out, bytes, out.Path(name), problems)) return false;
    written = true;
    return true;
}

// Removes a served file no manifest names any more, and the folders it leaves empty.
void RemoveOutput(const OutputTree& out, std::string name, PublishSummary& summary) {
    if (::unlink(out.Path(name).c_str()) == 0) ++summary.removed;
    for (std::size_t slash = name.rfind('/'); slash != std::string::npos; slash = name.rfind('/')) {
        name.erase(slash);
        if (::rmdir(out.Path(name).c_str()) != 0) break;
    }
}

// The staged files go into place; state gets every unit's number and the records of the files
// served for it.
bool PlaceServedFiles(const PublicationInputs& in, const ProducedUnits& produced, OutputTree& out, PublishState& state,
                      PublishSummary& summary, std::vector<std::string>& problems) {
    auto place = [&](const std::string& temp, const std::string& name) {
        std::string error;
        if (!MakeParentFolders(out.Path(name), error) || ::rename(temp.c_str(), out.Path(name).c_str()) != 0) {
            Problem(problems, out.Path(name), error.empty() ? "cannot be replaced: " + ErrnoText(errno) : error);
            return false;
        }
        ++summary.written;
        return true;
    };
    for (std::size_t i = 0; i < in.plan.units.size(); ++i) {
        const Unit& unit = in.plan.units[i];
        const UnitWork& work = produced.work[i];
        if (work.staged && (!place(work.plainTemp, unit.name) ||
                            (unit.hasVariant && !place(work.variantTemp, unit.name + kVariantSuffix))))
            return false;
        std::vector<std::string> served{unit.name};
        if (unit.hasVariant) served.push_back(unit.name + kVariantSuffix);
        for (const std::string& name : served) {
            OutputRecord record;
            if (work.staged && LstatOutput(out.Path(name), record))
                state.outputs[name] = record;
            else if (!work.staged && in.old.outputs.count(name))
                state.outputs[name] = in.old.outputs.at(name);
        }
        state.numbers[unit.name] = {work.number, work.content, work.input};
    }
    return true;
}

std::string LauncherName(const PublishOptions& options) {
    return options.starter + "/" + options.starter + ".exe";
}

// The launcher and its variant (the same bytes: the client keeps what is not gzip as it comes).
bool PlaceLauncher(const PublishOptions& options, const PublicationInputs& in, OutputTree& out, PublishSummary& summary,
                   std::vector<std::string>& problems) {
    if (options.launcherFile.empty()) return true;
    std::string existing;
    for (const std::string& name : {LauncherName(options), LauncherName(options) + kVariantSuffix}) {
        if (ReadWholeFile(out.Path(name), existing) && existing == in.launcher) continue;
        if (!WriteStaged(out, in.launcher, out.Path(name), problems)) return false;
        ++summary.written;
    }
    return true;
}

// What a signed top manifest says before its lines: the serial, which the launcher refuses to
// see go down, and, when this publication carries the launcher, its digest, against which the
// installer checks a launcher it has to download.
std::string SignedPrologue(const PublishOptions& options, const PublicationInputs& in, std::uint32_t serial) {
    std::string prologue = PublicationLineText(serial) + "\n";
    if (!options.launcherFile.empty())
        prologue += "# launcher " + LauncherName(options) + " " +
                    DigestCommentText(CSha256::Hex(in.launcher), in.launcher.size()) + "\n";
    return prologue;
}

// The signature beside the top manifest. One that still verifies against this key for these
// bytes stays as it is; ECDSA signatures differ at every signing.
bool WriteSignature(const PublicationInputs& in, OutputTree& out, const std::string& manifestFile,
                    const std::string& text, std::vector<std::string>& problems) {
    const std::string path = out.Path(manifestFile + kSignatureSuffix);
    std::string existing;
    PublicationSignature signature;
    if (ReadWholeFile(path, existing) && ParseSignatureText(existing, signature) &&
        in.signingKey.Verify(text, signature))
        return true;
    if (!in.signingKey.Sign(text, signature)) {
        Problem(problems, path, "the manifest could not be signed");
        return false;
    }
    return WriteStaged(out, SignatureFileText(signature), path, problems);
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
bool Commit(const PublishOptions& options, const PublicationInputs& in, const ProducedUnits& produced, OutputTree& out,
            PublishSummary& summary, std::vector<std::string>& problems) {
    // Files of an earlier publication that stand where this one needs folders. Players holding
    // the old manifest may miss them for a moment.
    for (const std::string& file : produced.inTheWay) RemoveOutput(out, file, summary);
    PublishState state;
    if (!PlaceServedFiles(in, produced, out, state, summary, problems)) return false;

    state.serial = produced.serial;
    for (const SourceFile& source : in.sources) {
        const auto fresh = produced.newHashes.find(source.name);
        if (fresh != produced.newHashes.end())
            state.hashes[source.name] = fresh->second;
        else if (in.old.hashes.count(source.name))
            state.hashes[source.name] = in.old.hashes.at(source.name);
    }
    std::vector<std::string> deletes;
    GoneNames(in.plan, in.sources, in.old, state.gone, deletes);
    summary.deleteLines = deletes.size();
    for (const ManifestPlan& manifest : in.plan.manifests) state.manifests.insert(manifest.name + ".cfg");
    bool written = false;
    if (!WriteIfChanged(out, FormatState(state), kStateFileName, written, problems)) return false;

    if (!PlaceLauncher(options, in, out, summary, problems)) return false;

    const std::vector<std::string> texts =
        ManifestTexts(in.plan, produced.work, deletes, in.Signing(),
                      in.Signing() ? SignedPrologue(options, in, produced.serial) : std::string());
    for (std::size_t m = texts.size(); m-- > 0;) {
        const std::string fileName = in.plan.manifests[m].name + ".cfg";
        if (!WriteIfChanged(out, texts[m], fileName, written, problems)) return false;
        if (written) ++summary.manifestsWritten;
        // The signature follows its manifest at once; until then the launchers refuse the pair,
        // which is no worse than an unreachable mirror.
        if (m == 0 && in.Signing() && !WriteSignature(in, out, fileName, texts[m], problems)) return false;
    }
    // An unsigned publication leaves no signature of an earlier signed one beside its manifest.
    if (!in.Signing()) ::unlink(out.Path(in.plan.manifests[0].name + ".cfg" + kSignatureSuffix).c_str());

    std::set<std::string> served;
    for (const Unit& unit : in.plan.units) {
        served.insert(unit.name);
        if (unit.hasVariant) served.insert(unit.name + kVariantSuffix);
    }
    for (const auto& [name, record] : in.old.outputs)
        if (!served.count(name)) RemoveOutput(out, name, summary);
    for (const std::string& name : in.old.manifests)
        if (!state.manifests.count(name)) RemoveOutput(out, name, summary);

    summary.units = in.plan.units.size();
    summary.serial = produced.serial;
    return true;
}

}  // namespace

int Publish(const PublishOptions& options, PublishSummary& summary, std::vector<std::string>& problems) {
    summary = PublishSummary();
    const std::int64_t startNs = NowNs();
    UniqueFd lock;
    OutputTree out;  // after lock: its staging folder goes while the lock is still held
    PublicationInputs in;
    if (!LoadSigningKey(options, in, problems) || !OpenOutputFolder(options, out, problems) ||
        !LockOutputFolder(options, out, lock, problems) || !ReadInputs(options, in, problems) ||
        !LoadState(options, out, in, summary.warnings, problems))
        return 1;
    CheckFormerFolders(in.plan, in.sources, in.old, problems);
    if (!problems.empty()) return 1;

    ProducedUnits produced;
    ReadProgress progress{options};
    DecideWork(
        in.plan, in.sources, in.old, options.rehash, options.starterVersion,
        [&](const Unit& unit) { return UnitIntact(options, out, in.old, unit); }, produced.work, progress.bytesTotal,
        progress.filesTotal);
    CheckOutputPaths(
        in.plan, in.old, out.root, [&](const std::string& name) { return KindOf(out.Path(name)); }, produced.inTheWay,
        problems);
    if (!problems.empty() || !ProduceUnits(options, startNs, in, out, progress, produced, problems)) return 1;
    if (!AssignNumbers(in.plan, in.old, options.starterVersion, produced.work, produced.serial, summary.renumbered)) {
        Problem(problems, options.outputFolder,
                "every file number up to 4294967295 has been handed out (" + std::string(kStateFileName) +
                    "); new files cannot get a number players do not hold already");
        return 1;
    }
    return Commit(options, in, produced, out, summary, problems) ? 0 : 1;
}
