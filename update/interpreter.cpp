#include "update/interpreter.h"

#include <climits>
#include <string_view>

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

class ManifestPass {
public:
    ManifestPass(GameSetHost& host, const GameSetRequest& request, const ManifestPass* includer)
        : m_host(host), m_request(request), m_includer(includer), m_depth(includer ? includer->m_depth + 1 : 0) {}

    int Run(const std::string& manifestName);

private:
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
    std::string PrimaryUrl(std::string_view name) const { return m_request.primaryBaseUrl + std::string(name); }
    std::string SecondaryUrl(std::string_view name) const {
        // Without a secondary server the fetcher must see no secondary URL at all, not the bare
        // relative name, or it would wait for a fallback that cannot exist.
        return m_request.secondaryBaseUrl.empty() ? std::string() : m_request.secondaryBaseUrl + std::string(name);
    }

    // True when name is this pass's manifest or one of those that include it.
    bool IsOnIncludeChain(std::string_view name) const {
        const std::string key = ManifestKey(name);
        for (const ManifestPass* pass = this; pass; pass = pass->m_includer)
            if (pass->m_key == key) return true;
        return false;
    }

    GameSetHost& m_host;
    const GameSetRequest& m_request;
    const ManifestPass* const m_includer;
    const int m_depth;
    std::string m_key;
    ProcessedList m_processed;
    std::size_t m_localStart = 0;
};

int ManifestPass::Run(const std::string& manifestName) {
    const std::string& dest = m_request.destFolder;
    m_key = ManifestKey(manifestName);
    const std::string cfgName = manifestName + ".cfg";
    const ManifestFiles files = GetManifestFiles(dest, manifestName);
    m_host.Trace("UpdateGameSet: destf=" + dest + "   name:" + cfgName + "   sourcef=" + m_request.primaryBaseUrl);

    if (m_host.Fetch(files.fetched, PrimaryUrl(cfgName), SecondaryUrl(cfgName)) != 0) return -1;
    std::unique_ptr<LineSource> manifest = m_host.OpenText(files.fetched);
    if (!manifest) return -2;

    m_host.Trace("--> UpdateGameSet: destf=" + dest + "   name:" + cfgName + "   fn:" + files.history);
    if (!m_host.LoadHistory(files.history, m_processed.Entries())) return -3;
    m_processed.IndexNewEntries();
    m_localStart = m_processed.Size();

    // The last complete manifest plays no part in the pass, but one that is there and cannot be
    // read means the folder is not in a state to be worked on.
    if (m_host.PathExists(files.local) && !m_host.OpenText(files.local)) return -3;

    bool active = true;
    long long lineNumber = 0;
    int result = 0;
    // One line is read ahead and its place in the index fetched from memory while the current
    // line is handled: on big game sets the look-ups, not the reading, are what a pass waits for.
    std::string line;
    std::string ahead;
    bool aheadTooLong = false;
    const auto readAhead = [&] {
        const bool read = manifest->ReadLine(ahead);
        aheadTooLong = read && manifest->LastLineTooLong();
        if (read) {
            PrepareManifestLine(ahead);
            m_processed.Prefetch(ahead);
        }
        return read;
    };
    bool more = readAhead();
    while (result == 0 && more) {
        line.swap(ahead);
        const bool tooLong = aheadTooLong;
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
            if (value <= 0) return 0;
            if (value <= 10 && (threshold == 0 || value < threshold)) return 0;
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

    if (result == 0) m_host.ReplaceFile(files.fetched, files.local);
    // Also after a failed line: what was fetched before it is recorded and not fetched again.
    const int written = m_host.WriteHistory(files.history, m_processed.Entries());
    return written != 0 ? written : result;
}

int ManifestPass::OnFileLine(const std::string& line, const ManifestLine& parsed, long long lineNumber) {
    if (m_processed.Contains(line)) return 0;
    const std::string& dest = m_request.destFolder;
    // The starter's new version is fetched only while the published number differs from the
    // installed one; a skipped line is not recorded, so a later number change is still seen.
    if (parsed.name == StarterNewVersionName(m_request.starterName) &&
        m_host.ReadStarterVersion(dest, m_request.starterName) == parsed.number)
        return 0;
    // Refused like a failed fetch: the line is not recorded, and the pass stops rather than
    // carrying on with a game set that lacks the file.
    if (!IsAcceptedName(parsed.name)) return FileLineFailure(lineNumber);

    const std::string name(parsed.name);
    m_host.Trace("Ściągamy nowy NV: " + dest + name + " -> " + PrimaryUrl(name));
    if (m_host.Fetch(dest + name, PrimaryUrl(name), SecondaryUrl(name)) != 0) return FileLineFailure(lineNumber);
    m_processed.Add(line);
    return 0;
}

int ManifestPass::OnInclude(const ManifestLine& parsed, long long lineNumber) {
    const std::string name(parsed.name);
    if (!IsAcceptedName(name) || !IsAcceptedName(name + std::string(kLongestManifestSuffix)))
        return FileLineFailure(lineNumber);
    // A manifest already open further up would have its ".new" file fetched over and renamed
    // while it is being read; a chain that deep is a cycle or a mistake on the server.
    if (m_depth >= kMaxIncludeDepth || IsOnIncludeChain(name)) return IncludeLineFailure(kIncludeRefused, lineNumber);
    // The nested pass keeps its own files and processed list; only the request is shared.
    const int included = ManifestPass(m_host, m_request, this).Run(name);
    return included < 0 ? IncludeLineFailure(included, lineNumber) : 0;
}

int ManifestPass::OnUnpack(const ManifestLine& parsed, long long lineNumber) {
    if (!IsAcceptedName(parsed.name)) return FileLineFailure(lineNumber);
    const std::string archive = m_request.destFolder + std::string(parsed.name);
    if (!m_host.PathExists(archive)) return 0;
    m_host.Unpack(m_request.destFolder, archive);
    // Whatever the unpacking gave: a damaged archive is fetched again only under a new number.
    m_host.RemoveFile(archive);
    return 0;
}

void ManifestPass::OnDelete(const ManifestLine& parsed) {
    // A refused name deletes nothing; the outcome of a delete is never examined anyway.
    if (!IsAcceptedName(parsed.name)) return;
    m_host.RemoveFile(m_request.destFolder + std::string(parsed.name));
}

}  // namespace

int FileLineFailure(long long lineNumber) { return AsFailureCode(-100 - lineNumber); }

int IncludeLineFailure(int includedResult, long long lineNumber) {
    return AsFailureCode(-static_cast<long long>(includedResult) - 1000 * (lineNumber + 1000));
}

int UpdateGameSetWith(GameSetHost& host, const GameSetRequest& request) {
    return ManifestPass(host, request, nullptr).Run(request.manifestName);
}
