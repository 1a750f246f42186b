#include "update/interpreter.h"

#include <climits>
#include <map>
#include <set>
#include <string_view>

#include "update/fetcher.h"
#include "update/manifest_directive.h"
#include "update/manifest_processed.h"
#include "update/safe_name.h"
#include "update/state_files.h"

namespace {

int AsFailureCode(long long value) {
    // Composed include results grow with every level and with the line number; one that left
    // the negative int range would otherwise wrap, possibly to 0 (success) or to a positive
    // value that the including manifest reads as "go on".
    return value <= -1 && value >= INT_MIN ? static_cast<int>(value) : INT_MIN;
}

// Longest name the pass derives from an included manifest's name.
constexpr std::string_view kLongestManifestSuffix = ".cfg.his.tmp";

// The same manifest name as Windows sees it: case and separator kind do not matter.
std::string ManifestKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c == '\\') c = '/';
    }
    return key;
}

std::string PrimaryUrlOf(const GameSetRequest& request, std::string_view name) {
    return request.primaryBaseUrl + std::string(name);
}

std::string SecondaryUrlOf(const GameSetRequest& request, std::string_view name) {
    // Without a secondary server the fetcher must see no secondary URL at all, not the bare
    // relative name, or it would wait for a fallback that cannot exist.
    return request.secondaryBaseUrl.empty() ? std::string() : request.secondaryBaseUrl + std::string(name);
}

// Fetches the signature of the manifest cfgName, already fetched to manifestPath, to sigPath and
// checks it against key. The signature file is removed again whatever the outcome: it is needed
// only for this check.
bool HasGoodSignature(GameSetHost& host, const GameSetRequest& request, const PublicationKey& key,
                      const std::string& cfgName, const std::string& manifestPath, const std::string& sigPath) {
    const std::string sigName = cfgName + kSignatureSuffix;
    std::string text;
    PublicationSignature signature;
    const bool good = host.Fetch(sigPath, PrimaryUrlOf(request, sigName), SecondaryUrlOf(request, sigName)) == 0 &&
                      host.ReadSmallFile(sigPath, kLongestSignatureFile, text) &&
                      ParseSignatureText(text, signature) && host.VerifySignature(manifestPath, key, signature);
    host.RemoveFile(sigPath);
    return good;
}

class ManifestPass {
public:
    ManifestPass(GameSetHost& host, const GameSetRequest& request, const ManifestPass* includer,
                 const PublicationKey* key)
        : m_host(host),
          m_request(request),
          m_includer(includer),
          m_depth(includer ? includer->m_depth + 1 : 0),
          m_key(key) {}

    // expected: the digest the manifest must match (an include of a signed publication).
    int Run(const std::string& manifestName, const FileDigest* expected = nullptr);

private:
    // Signed top manifest: the signature, then the serial against the installation's state.
    // 0 when the publication is taken; -1 (as if not fetched) or -3 (state unreadable or not
    // writable) otherwise.
    int AcceptPublication(const std::string& cfgName, const ManifestFiles& files);
    int OnFileLine(const std::string& line, const ManifestLine& parsed, long long lineNumber);
    int OnInclude(const ManifestLine& parsed, long long lineNumber);
    int OnUnpack(const ManifestLine& parsed, long long lineNumber);
    void OnDelete(const ManifestLine& parsed);

    // A name from the server becomes a local path only when it stays inside the game set's
    // folder: no UNC or device path, drive, stream, "..", device name, nothing over the path
    // limit.
    bool IsAcceptedName(std::string_view name) const {
        return IsSafeRelativeName(name, m_request.destFolder.size(), m_request.ansiCodePage);
    }
    std::string PrimaryUrl(std::string_view name) const { return PrimaryUrlOf(m_request, name); }
    std::string SecondaryUrl(std::string_view name) const { return SecondaryUrlOf(m_request, name); }

    // True when name is this pass's manifest or one of those that include it.
    bool IsOnIncludeChain(std::string_view name) const {
        const std::string key = ManifestKey(name);
        for (const ManifestPass* pass = this; pass; pass = pass->m_includer)
            if (pass->m_manifestKey == key) return true;
        return false;
    }

    GameSetHost& m_host;
    const GameSetRequest& m_request;
    const ManifestPass* const m_includer;
    const int m_depth;
    const PublicationKey* const m_key;  // null: an unsigned publication
    std::string m_manifestKey;
    ProcessedList m_processed;
    std::size_t m_localStart = 0;
    // Signed only: the digest comment of the line being handled, the digest of every "file:"
    // name met so far, and the names this pass put in place after checking them.
    DigestComment m_comment = DigestComment::None;
    FileDigest m_digest;
    std::map<std::string, FileDigest, std::less<>> m_lineDigests;
    std::set<std::string, std::less<>> m_verifiedHere;
};

int ManifestPass::AcceptPublication(const std::string& cfgName, const ManifestFiles& files) {
    // Bytes that fail the check are nobody's manifest: they do not stay as the ".new" copy.
    if (!HasGoodSignature(m_host, m_request, *m_key, cfgName, files.fetched, files.fetched + kSignatureSuffix)) {
        m_host.RemoveFile(files.fetched);
        return kPassNotFetched;
    }
    std::uint64_t serial = 0;
    {
        std::unique_ptr<LineSource> manifest = m_host.OpenText(files.fetched);
        std::string first;
        if (!manifest || !manifest->ReadLine(first) || !ParsePublicationLine(first, serial)) {
            m_host.RemoveFile(files.fetched);
            return kPassNotFetched;
        }
    }
    const std::string statePath = files.local + kSerialStateSuffix;
    std::string state;
    std::uint64_t last = 0;
    const bool haveLast = m_host.PathExists(statePath);
    // A state that is there but unreadable is not taken as "none": that would open the door to
    // every old publication.
    if (haveLast && !(m_host.ReadSmallFile(statePath, kLongestSerialState, state) && ParseSerialState(state, last)))
        return kPassStateUnreadable;
    if (!IsSerialAccepted(serial, haveLast, last)) {
        m_host.Trace("UpdateGameSet: publication " + std::to_string(serial) + " is older than " +
                     std::to_string(last) + "; refused");
        m_host.RemoveFile(files.fetched);
        return kPassNotFetched;
    }
    if ((!haveLast || serial != last) && !m_host.WriteSmallFile(statePath, SerialStateText(serial)))
        return kPassStateUnreadable;
    return kPassOk;
}

int ManifestPass::Run(const std::string& manifestName, const FileDigest* expected) {
    const std::string& dest = m_request.destFolder;
    m_manifestKey = ManifestKey(manifestName);
    const std::string cfgName = manifestName + ".cfg";
    const ManifestFiles files = GetManifestFiles(dest, manifestName);
    m_host.Trace("UpdateGameSet: destf=" + dest + "   name:" + cfgName + "   sourcef=" + m_request.primaryBaseUrl);

    if (expected) {
        if (m_host.FetchVerified(files.fetched, PrimaryUrl(cfgName), SecondaryUrl(cfgName), *expected) != kFetchOk)
            return kPassNotFetched;
    } else {
        if (m_host.Fetch(files.fetched, PrimaryUrl(cfgName), SecondaryUrl(cfgName)) != kFetchOk) return kPassNotFetched;
        if (m_key) {
            const int accepted = AcceptPublication(cfgName, files);
            if (accepted != kPassOk) return accepted;
        }
    }
    std::unique_ptr<LineSource> manifest = m_host.OpenText(files.fetched);
    if (!manifest) return kPassUnreadable;

    m_host.Trace("--> UpdateGameSet: destf=" + dest + "   name:" + cfgName + "   fn:" + files.history);
    if (!m_host.LoadHistory(files.history, m_processed.Entries())) return kPassStateUnreadable;
    m_processed.IndexNewEntries();
    m_localStart = m_processed.Size();

    // The last complete manifest plays no part in the pass, but one that is there and cannot be
    // read means the folder is not in a state to be worked on.
    if (m_host.PathExists(files.local) && !m_host.OpenText(files.local)) return kPassStateUnreadable;

    bool active = true;
    long long lineNumber = 0;
    int result = kPassOk;
    // One line is read ahead and its place in the index fetched from memory while the current
    // line is handled: on big game sets the look-ups, not the reading, are what a pass waits for.
    std::string line;
    std::string ahead;
    bool aheadTooLong = false;
    DigestComment aheadComment = DigestComment::None;
    FileDigest aheadDigest;
    const auto readAhead = [&] {
        const bool read = manifest->ReadLine(ahead);
        aheadTooLong = read && manifest->LastLineTooLong();
        if (read) {
            // The comment goes with normalisation; a signed pass reads its digest first.
            if (m_key) aheadComment = ParseDigestComment(ahead, aheadDigest);
            PrepareManifestLine(ahead);
            m_processed.Prefetch(ahead);
        }
        return read;
    };
    bool more = readAhead();
    while (result == kPassOk && more) {
        line.swap(ahead);
        const bool tooLong = aheadTooLong;
        m_comment = aheadComment;
        m_digest = aheadDigest;
        more = readAhead();
        ++lineNumber;
        if (line.empty()) continue;
        // Judged by its first kLongestTextLine bytes, which show any directive.
        const ManifestLine parsed = ParseManifestLine(line);
        if (parsed.directive == ManifestDirective::EndIf) {
            active = true;
            continue;
        }
        if (!active) continue;
        if (tooLong) {
            // A line that cannot be held is outside the language and is skipped, like any line
            // the pass does not know, unless it asks for a file or a manifest: carrying on
            // without that would leave a game set that looks complete and is not.
            if (parsed.directive == ManifestDirective::File || parsed.directive == ManifestDirective::IncludeCommon ||
                parsed.directive == ManifestDirective::Unpack) {
                result = FileLineFailure(lineNumber);
                break;
            }
            continue;
        }

        switch (parsed.directive) {
        case ManifestDirective::File:
            result = OnFileLine(line, parsed, lineNumber);
            break;
        case ManifestDirective::IncludeCommon:
            result = OnInclude(parsed, lineNumber);
            break;
        case ManifestDirective::DeleteObsolete:
            OnDelete(parsed);
            break;
        case ManifestDirective::Unpack:
            result = OnUnpack(parsed, lineNumber);
            break;
        case ManifestDirective::Ena: {
            m_host.ReportEna(m_request.reportTag, parsed.value);
            const int value = parsed.value;
            const int threshold = m_request.gateThreshold;
            // Returning here leaves the manifest and the history as they were: the servers use
            // "ena:" to end a pass early without it counting as a complete one.
            if (value <= 0) return kPassOk;
            if (value <= 10 && (threshold == 0 || value < threshold)) return kPassOk;
            break;
        }
        case ManifestDirective::IfExtDefined:
            active = IsDefinedExtension(parsed.name, m_request.extensions);
            break;
        case ManifestDirective::IfWasProcessed:
            active = m_processed.Contains(parsed.condition);
            break;
        case ManifestDirective::IfWasNotProcessed:
            active = !m_processed.Contains(parsed.condition);
            break;
        case ManifestDirective::IfWasLocalProcessed:
            active = m_processed.ContainsFrom(parsed.condition, m_localStart);
            break;
        case ManifestDirective::IfWasNotLocalProcessed:
            active = !m_processed.ContainsFrom(parsed.condition, m_localStart);
            break;
        case ManifestDirective::Ignored:
        case ManifestDirective::EndIf:
            break;
        }
    }
    // Closed before it is renamed: Windows does not rename a file that is open.
    manifest.reset();

    if (result == kPassOk) m_host.PutFileInPlace(files.fetched, files.local);
    // Also after a failed line: what was fetched before it is recorded and not fetched again.
    switch (m_host.WriteHistory(files.history, m_processed.Entries())) {
    case kHistoryNotCreated:
        return kPassStateUnreadable;
    case kHistoryNotWritten:
        return kPassUnreadable;
    case kHistoryWritten:
        break;
    }
    return result;
}

int ManifestPass::OnFileLine(const std::string& line, const ManifestLine& parsed, long long lineNumber) {
    // Remembered even for a line already processed: an "unpack:" of a pack left on the disk by an
    // earlier run is checked against it.
    if (m_key && m_comment == DigestComment::Valid) m_lineDigests[std::string(parsed.name)] = m_digest;
    if (m_processed.Contains(line)) return kPassOk;
    const std::string& dest = m_request.destFolder;
    // The starter's new version is fetched only while the published number differs from the
    // installed one; a skipped line is not recorded, so a later number change is still seen.
    if (parsed.name == StarterNewVersionName(m_request.starterName) &&
        m_host.ReadStarterVersion(dest, m_request.starterName) == parsed.number)
        return kPassOk;
    // Refused like a failed fetch: the line is not recorded, and the pass stops rather than
    // carrying on with a game set that lacks the file.
    if (!IsAcceptedName(parsed.name)) return FileLineFailure(lineNumber);

    const std::string name(parsed.name);
    m_host.Trace("Ściągamy nowy NV: " + dest + name + " -> " + PrimaryUrl(name));
    if (m_key) {
        // A line of a signed publication without its digest is as good as a failed fetch.
        if (m_comment != DigestComment::Valid) return FileLineFailure(lineNumber);
        if (m_host.FetchVerified(dest + name, PrimaryUrl(name), SecondaryUrl(name), m_digest) != kFetchOk)
            return FileLineFailure(lineNumber);
        m_verifiedHere.insert(name);
    } else if (m_host.Fetch(dest + name, PrimaryUrl(name), SecondaryUrl(name)) != kFetchOk) {
        return FileLineFailure(lineNumber);
    }
    m_processed.Add(line);
    return kPassOk;
}

int ManifestPass::OnInclude(const ManifestLine& parsed, long long lineNumber) {
    const std::string name(parsed.name);
    if (!IsAcceptedName(name) || !IsAcceptedName(name + std::string(kLongestManifestSuffix)))
        return FileLineFailure(lineNumber);
    // A manifest already open further up would have its ".new" file fetched over and renamed
    // while it is being read; a chain that deep is a cycle or a mistake on the server.
    if (m_depth >= kMaxIncludeDepth || IsOnIncludeChain(name))
        return IncludeLineFailure(kPassIncludeRefused, lineNumber);
    // Signed: the included manifest is taken only as the digest on this line says.
    if (m_key && m_comment != DigestComment::Valid) return FileLineFailure(lineNumber);
    const FileDigest expected = m_digest;
    // The nested pass keeps its own files and processed list; only the request is shared.
    const int included = ManifestPass(m_host, m_request, this, m_key).Run(name, m_key ? &expected : nullptr);
    return included < 0 ? IncludeLineFailure(included, lineNumber) : kPassOk;
}

int ManifestPass::OnUnpack(const ManifestLine& parsed, long long lineNumber) {
    if (!IsAcceptedName(parsed.name)) return FileLineFailure(lineNumber);
    const std::string archive = m_request.destFolder + std::string(parsed.name);
    if (!m_host.PathExists(archive)) return kPassOk;
    if (m_key && !m_verifiedHere.count(parsed.name)) {
        // Not put in place by this pass after its check (left by an earlier run, or by someone
        // else): read only when it matches the digest of its "file:" line. Bytes that do not are
        // removed unread.
        const auto digest = m_lineDigests.find(parsed.name);
        if (digest == m_lineDigests.end() || !m_host.FileMatches(archive, digest->second)) {
            m_host.RemoveFile(archive);
            return FileLineFailure(lineNumber);
        }
    }
    m_host.Unpack(m_request.destFolder, archive);
    // Whatever the unpacking gave: a damaged archive is fetched again only under a new number.
    m_host.RemoveFile(archive);
    return kPassOk;
}

void ManifestPass::OnDelete(const ManifestLine& parsed) {
    // A refused name deletes nothing; the outcome of a delete is never examined anyway.
    if (!IsAcceptedName(parsed.name)) return;
    m_host.RemoveFile(m_request.destFolder + std::string(parsed.name));
}

}  // namespace

int FileLineFailure(long long lineNumber) { return AsFailureCode(kPassFileLineBase - lineNumber); }

int IncludeLineFailure(int includedResult, long long lineNumber) {
    return AsFailureCode(-static_cast<long long>(includedResult) -
                         kPassIncludeFactor * (lineNumber + kPassIncludeFactor));
}

int UpdateGameSetWith(GameSetHost& host, const GameSetRequest& request) {
    PublicationKey key;
    if (request.publicKey.empty()) return ManifestPass(host, request, nullptr, nullptr).Run(request.manifestName);
    // A key that is not one verifies nothing: no publication can be taken.
    if (!ParsePublicKeyHex(request.publicKey, key)) return kPassNotFetched;
    return ManifestPass(host, request, nullptr, &key).Run(request.manifestName);
}

int FetchLauncherWith(GameSetHost& host, const GameSetRequest& request, const std::string& launcherName,
                      const std::string& localPath) {
    // Unsigned: the download exactly as it always was, URLs included.
    if (request.publicKey.empty())
        return host.Fetch(localPath, request.primaryBaseUrl + launcherName, request.secondaryBaseUrl + launcherName);
    const std::string primary = PrimaryUrlOf(request, launcherName);
    const std::string secondary = SecondaryUrlOf(request, launcherName);
    PublicationKey key;
    if (!ParsePublicKeyHex(request.publicKey, key)) return kLauncherRefused;

    // The manifest and its signature go beside the launcher for the check, and away after it.
    const std::string cfgName = request.manifestName + ".cfg";
    const std::string manifestPath = localPath + ".cfg";
    if (host.Fetch(manifestPath, PrimaryUrlOf(request, cfgName), SecondaryUrlOf(request, cfgName)) != kFetchOk)
        return kLauncherRefused;
    bool found = false;
    FileDigest digest;
    if (HasGoodSignature(host, request, key, cfgName, manifestPath, manifestPath + kSignatureSuffix)) {
        if (std::unique_ptr<LineSource> manifest = host.OpenText(manifestPath)) {
            std::string line;
            while (!found && manifest->ReadLine(line)) found = ParseLauncherLine(line, launcherName, digest);
        }
    }
    host.RemoveFile(manifestPath);
    if (!found) return kLauncherRefused;
    return host.FetchVerified(localPath, primary, secondary, digest);
}
