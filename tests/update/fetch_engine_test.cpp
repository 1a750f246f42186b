// The fetcher's decisions, natively on memory: a scripted transport plays the servers' answers,
// the local files live in a map, a fake clock counts the pauses. Each row is one fetch: what the
// servers do, which requests the fetch makes, what it returns, what ends up at the local path and
// what the user was shown. The same behaviour against the real WinINet is proven under Wine
// (fetcher_win_test.cpp); this table covers the branches that are awkward to provoke there.
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "tests/update/support/fetch_fixtures.h"
#include "update/fetch_engine.h"
#include "update/fetcher.h"
#include "update/fetcher_rules.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

// A memory-only world for driving FetchEngine: ScriptedTransport replays per-URL queues of
// Answers, MemoryFiles keeps every local file in a map, RecordingObserver logs what the user would
// see, and FakeClock is both the engine's clock and the one the transport advances as it reads.
// FetchEngineTest builds a fresh engine for each fetch over these same objects, so `useSecondary`
// and the fake files carry over from one fetch to the next. The decision table resets the world
// before each row, runs one fetch and compares the requests, result, local file, server choice and
// pauses. SignedFetchTest adds an OpenSSL SHA-256 hash and an expected digest.
const char kPrimary[] = "http://p/g/";
const char kSecondary[] = "http://s/g/";
const char kLocal[] = "C:\\game\\";

using update_test::Bytes;
using update_test::Gzip;

// ---- The scripted world ------------------------------------------------------------------------

class FakeClock : public FetchClock {
public:
    // The time only moves when the transport reads or the engine sleeps, so every elapsed time the
    // engine measures comes from these two places.
    uint32_t NowMs() override { return now; }
    void Sleep(unsigned ms) override {
        // A sleep moves the clock as well as being recorded, so pause limits and pace windows
        // count the engine's own pauses.
        now += ms;
        sleeps.push_back(ms);
    }
    // 100000 ms after the start the value wraps: 0xFFFFFFFF - 100000 + 100001 is 0. So any time
    // the engine measures is right only if it subtracts unsigned tick values instead of comparing
    // them.
    uint32_t now = 0xFFFFFFFFu - 100000;  // runs across the tick count's wrap
    std::vector<unsigned> sleeps;
};

// One step of a body as the transport delivers it.
struct ReadStep {
    // Data delivers bytes. Any other value is returned as it is, once, and the step ends.
    FetchRead read;
    std::size_t bytes;    // for Data: how many bytes of the body arrive
    unsigned takesMs;     // the clock moves on by this much during the read
};

// One answer of a server. A request for a range (rangeFrom > 0) gets 206 and the rest of the
// body, as nginx gives it, unless the answer ignores ranges or names another range.
struct Answer {
    FetchOpen open = FetchOpen::Opened;
    unsigned status = 200;
    bool hasLength = true;
    std::string body;
    // Counted from where this answer's body starts, so for a range answer it counts bytes past
    // rangeFrom. A value at or past the bytes left becomes a normal End.
    std::size_t cutAfter = std::string::npos;  // bytes of this answer before `cut`
    FetchRead cut = FetchRead::Reset;
    // False makes a range request get a plain 200 with the whole body, the way a server without
    // range support answers.
    bool ranges = true;
    std::string contentRange;     // for a range: this instead of the right one
    // When non-empty, Open uses these steps as given and does not add an End, so a script that
    // leaves out End relies on Read returning End once the steps run out.
    std::vector<ReadStep> steps;  // as given, instead of 4000-byte reads and the end or the cut
};

// A 200 with a length that delivers `body` in full.
Answer Serve(const std::string& body) {
    Answer answer;
    answer.body = body;
    return answer;
}

// The body text is only there so that a 404 or 500 is not also an empty answer.
Answer Status(unsigned status) {
    Answer answer;
    answer.status = status;
    answer.body = "status";
    return answer;
}

// Open returns Failed before any status or body, which is how an unreachable server looks.
Answer Unreachable() {
    Answer answer;
    answer.open = FetchOpen::Failed;
    return answer;
}

// The whole length announced, `sent` bytes of this answer delivered, then `how` (Reset, or
// End: a short body). A cut that would come after the last byte is a normal end.
Answer CutAfter(const std::string& body, std::size_t sent, FetchRead how, bool ranges = true) {
    // For example CutAfter(body, 12000, Reset) on a 25000-byte body gives reads of 4000, 4000 and
    // 4000 bytes, then Reset. The announced length stays at 25000.
    Answer answer = Serve(body);
    answer.cutAfter = sent;
    answer.cut = how;
    answer.ranges = ranges;
    return answer;
}

class ScriptedTransport : public FetchTransport {
public:
    // Answers for a URL, in order; the last one repeats. A URL without answers is a 404.
    void Script(const std::string& url, std::vector<Answer> answers) {
        // Replaces the whole queue for the URL, so calling Script again in a later case throws
        // away answers an earlier case did not use.
        m_script[url] = std::deque<Answer>(answers.begin(), answers.end());
    }

    FetchOpen Open(const FetchRequest& request, FetchAnswer& answer) override {
        // The engine has to Close each opened answer before it opens the next one.
        EXPECT_FALSE(m_bOpen) << "a request opened while another was open";
        // The request is logged before the NoSession check, so a fetch refused for lack of a
        // session still shows up in `requests`.
        requests.push_back(request.url + " " + request.hostHeader +
                           (request.rangeFrom ? " from " + std::to_string(request.rangeFrom) : std::string()));
        connectTimeouts.push_back(request.connectTimeoutMs);
        if (noSession) return FetchOpen::NoSession;
        std::deque<Answer>& queue = m_script[request.url];
        // A copy is taken, so building default steps below does not change the queued answer that
        // repeats.
        m_current = queue.empty() ? Status(404) : queue.front();
        // The last answer is never popped. For example {Reset cut, End cut} gives Reset, End, End,
        // End... after the first request.
        if (queue.size() > 1) queue.pop_front();
        // A refused open does not set m_bOpen, so no Read is expected for it.
        if (m_current.open != FetchOpen::Opened) return m_current.open;
        const std::size_t size = m_current.body.size();
        m_nOffset = 0;
        answer.status = m_current.status;
        answer.hasLength = m_current.hasLength;
        answer.length = static_cast<uint32_t>(size);
        // A range is honoured only on a 200 that allows ranges and only if it starts inside the
        // body. For example a 25000-byte body asked from 12000 gets 206, length 13000 and "bytes
        // 12000-24999/25000". If any condition fails the whole body comes with 200 and the full
        // length, and m_nOffset stays 0.
        if (request.rangeFrom > 0 && m_current.status == 200 && m_current.ranges && request.rangeFrom < size) {
            m_nOffset = static_cast<std::size_t>(request.rangeFrom);
            answer.status = 206;
            answer.length = static_cast<uint32_t>(size - m_nOffset);
            answer.contentRange = m_current.contentRange.empty()
                                      ? "bytes " + std::to_string(m_nOffset) + "-" + std::to_string(size - 1) + "/" +
                                            std::to_string(size)
                                      : m_current.contentRange;
        }
        if (m_current.steps.empty()) {
            // Bytes of the body this answer could still deliver: the whole body, or what is left
            // after the range start.
            const std::size_t rest = size - m_nOffset;
            const std::size_t sent = std::min(rest, m_current.cutAfter);
            for (std::size_t at = 0; at < sent; at += 4000) {
                // Each default read takes 1 ms of fake time, so a long body moves the clock by one
                // ms for each 4000 bytes.
                m_current.steps.push_back({FetchRead::Data, std::min<std::size_t>(4000, sent - at), 1});
            }
            // The last step is End when everything left was sent. Otherwise it is the scripted
            // cut.
            m_current.steps.push_back({sent == rest ? FetchRead::End : m_current.cut, 0, 1});
        }
        // A new counter for each opened answer, including answers the engine never reads.
        // AnotherRangeOrTotalIsNotAppended depends on this to see a 0.
        bytesSent.push_back(0);
        m_bOpen = true;
        m_nStep = 0;
        m_nPartial = 0;
        return FetchOpen::Opened;
    }

    FetchRead Read(char* buffer, std::size_t room, std::size_t& got) override {
        got = 0;
        EXPECT_TRUE(m_bOpen) << "a read without an open request";
        EXPECT_GE(room, 1u);
        // When the check above fails the test already fails, but the engine still gets an error
        // here and not a read from a stale answer.
        if (!m_bOpen) return FetchRead::Failed;
        // After the last step the body stays at its end.
        if (m_nStep >= m_current.steps.size()) return FetchRead::End;
        const ReadStep& step = m_current.steps[m_nStep];
        // The clock moves even when a step fails or ends. This is how failed reads and trickles
        // spend fake time.
        clock->now += step.takesMs;
        if (step.read != FetchRead::Data) {
            ++m_nStep;
            return step.read;
        }
        // A step larger than the room is delivered over several reads, as a socket would.
        got = std::min(room, step.bytes - m_nPartial);
        // m_nOffset is both the position of the range start and the read cursor, so the bytes that
        // follow a range come from the right place in the body.
        std::memcpy(buffer, m_current.body.data() + m_nOffset, got);
        bytesSent.back() += got;
        m_nOffset += got;
        m_nPartial += got;
        if (m_nPartial == step.bytes) {
            ++m_nStep;
            m_nPartial = 0;
        }
        return FetchRead::Data;
    }

    void Close() override { m_bOpen = false; }

    FakeClock* clock = nullptr;
    // When set, every Open fails with NoSession after logging the request.
    bool noSession = false;
    std::vector<std::string> requests;  // "url host:<name>", and " from <n>" for a range
    std::vector<unsigned> connectTimeouts;
    // Summed over a fetch, this shows whether any byte was sent twice.
    std::vector<std::size_t> bytesSent;  // per opened answer, the body bytes read

private:
    std::map<std::string, std::deque<Answer>> m_script;
    Answer m_current;
    bool m_bOpen = false;
    std::size_t m_nStep = 0, m_nOffset = 0, m_nPartial = 0;
};

class MemoryFiles : public FetchFiles {
public:
    int CreateFolders(const std::string& path) override {
        // -1 reports that the folders could not be made. Otherwise the result is the position of
        // the last path separator.
        if (!foldersCreatable) return -1;
        return static_cast<int>(path.find_last_of("\\/"));
    }
    bool CreateTransfer(const std::string& path) override {
        // Only one transfer file may be open at a time. CloseTransfer and FinishTransfer both
        // release it.
        EXPECT_TRUE(m_strOpen.empty()) << "a transfer file opened twice";
        if (path == refusedPath) return false;
        // Creating a transfer truncates whatever that path held before.
        files[path].clear();
        m_strOpen = path;
        return true;
    }
    bool Append(const char* data, std::size_t size) override {
        if (m_strOpen.empty()) return false;
        std::string& file = files[m_strOpen];
        // diskRoom limits the size of the open file, not the total of all files. With 15000 and a
        // 30000-byte body, an append fails once the file would pass 15000 bytes.
        if (file.size() + size > diskRoom) return false;
        file.append(data, size);
        return true;
    }
    bool RewindTransfer() override {
        if (m_strOpen.empty()) return false;
        // Only the content is dropped. The file stays open at the same path for the next appends.
        files[m_strOpen].clear();
        ++rewinds;
        return true;
    }
    bool FinishTransfer() override {
        // Reports failure when no transfer was open, and closes it either way.
        const bool ok = !m_strOpen.empty();
        m_strOpen.clear();
        return ok;
    }
    void CloseTransfer() override { m_strOpen.clear(); }
    bool ReadHead(const std::string& path, unsigned char* head, std::size_t room, std::size_t& length) override {
        const auto found = files.find(path);
        if (found == files.end()) return false;
        // Copies at most `room` bytes from the start. A file shorter than that gives a shorter
        // length, not a failure.
        length = std::min(room, found->second.size());
        std::memcpy(head, found->second.data(), length);
        return true;
    }
    int Gunzip(const std::string& source, const std::string& target) override {
        // operator[] creates an empty entry for a missing source. Inflating it then fails with -9.
        const std::string& in = files[source];
        z_stream stream{};
        if (inflateInit2(&stream, 47) != Z_OK) return -10;
        std::string out;
        char buffer[4096];
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        int result = Z_OK;
        // Z_OK means more output may follow. Z_STREAM_END, Z_BUF_ERROR on a truncated stream, or
        // any error ends the loop.
        while (result == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            result = inflate(&stream, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - stream.avail_out);
        }
        inflateEnd(&stream);
        // Anything other than a complete stream leaves the target untouched and returns -9.
        if (result != Z_STREAM_END) return -9;
        files[target] = out;
        return 0;
    }
    // The same inflation, shown to the observer in 4096-byte pieces before they are kept.
    int Gunzip(const std::string& source, const std::string& target, InflatedBytesObserver& observer) override {
        // Inflates the whole target first, so the observer only sees bytes that are already held.
        // Pieces it refuses are removed again below.
        const int result = Gunzip(source, target);
        if (result != 0) return result;
        const std::string out = files[target];
        for (std::size_t at = 0; at < out.size(); at += 4096) {
            if (!observer.Take(out.data() + at, std::min<std::size_t>(4096, out.size() - at))) {
                // A refused piece erases the inflated target. Removing the source is left to the
                // engine.
                files.erase(target);
                return kGunzipStoppedByObserver;
            }
        }
        return 0;
    }
    bool PutInPlace(const std::string& complete, const std::string& target) override {
        // A locked target refuses the replacement and keeps both the old target and the complete
        // file.
        if (target == lockedTarget) return false;
        // Moves the bytes: the complete file disappears, so a later search finds only the final
        // name.
        files[target] = files[complete];
        files.erase(complete);
        return true;
    }
    void Remove(const std::string& path) override { files.erase(path); }

    std::map<std::string, std::string> files;
    bool foldersCreatable = true;
    std::string refusedPath;
    std::string lockedTarget;
    // Effectively no limit.
    std::size_t diskRoom = static_cast<std::size_t>(-1);
    int rewinds = 0;

private:
    std::string m_strOpen;
};

class RecordingObserver : public FetchObserver {
public:
    void Status(const std::string& text) override { shown.push_back("status " + text); }
    void Progress(const StarterProgressInfo& info) override {
        progress.push_back(info);
        shown.push_back("progress");
    }
    void FileDone(const std::string& name, int tag) override {
        shown.push_back("done " + name + " " + std::to_string(tag));
    }
    std::vector<std::string> Statuses() const {
        std::vector<std::string> statuses;
        for (const std::string& line : shown) {
            // Keeps only lines starting with "status " and drops those seven characters.
            if (line.rfind("status ", 0) == 0) statuses.push_back(line.substr(7));
        }
        return statuses;
    }
    // One ordered log of every report, so tests can check the order of statuses, progress and the
    // final done.
    std::vector<std::string> shown;  // "status <text>", "progress", "done <name> <tag>"
    std::vector<StarterProgressInfo> progress;
};

class FetchEngineTest : public ::testing::Test {
protected:
    // Ties the transport's clock to the engine's clock, so time spent reading and time spent
    // sleeping add up on one clock.
    FetchEngineTest() { transport.clock = &clock; }

    // Each call builds a new engine, so nothing but the shared objects passes between fetches.
    // Without withSecondary an empty secondary URL is given, which is what the connect time-out
    // check in the decision table keys on.
    FetchResult Fetch(const std::string& name, bool withSecondary = true, int tag = -1) {
        FetchEngine engine(transport, files, observer, clock, servers, useSecondary);
        return engine.Fetch(Local(name), kPrimary + name, withSecondary ? kSecondary + name : std::string(), tag, 0);
    }
    static std::string Local(const std::string& name) { return kLocal + name; }
    // The names of the local files.
    std::vector<std::string> LocalFiles() const {
        std::vector<std::string> names;
        // Assumes every key starts with kLocal. A file elsewhere would be cut at the wrong place.
        for (const auto& file : files.files) names.push_back(file.first.substr(std::strlen(kLocal)));
        return names;
    }

    // The primary is asked with host mirror-a and the secondary with host mirror-b, as the
    // expected request lines show.
    UpdateServers servers{kPrimary, kSecondary, "mirror-a", "mirror-b"};
    // Passed to each engine, which sets it to 1 when it moves to the secondary for good. Rows set
    // and check it before and after.
    int useSecondary = 0;
    FakeClock clock;
    ScriptedTransport transport;
    MemoryFiles files;
    RecordingObserver observer;
};

// ---- The decision table ------------------------------------------------------------------------

struct Row {
    const char* what;
    const char* name;  // fetched as kPrimary + name into kLocal + name
    bool withSecondary;
    // 1 starts the fetch with the secondary already in use.
    int useSecondaryBefore;
    // URLs not named here answer 404.
    std::map<std::string, std::vector<Answer>> script;  // URL -> answers
    FetchResult result;
    std::vector<std::string> requests;
    std::string local;  // what kLocal + name holds afterwards ("previous" was there before)
    int useSecondaryAfter;
    // Every pause the engine asked the clock for, in order.
    std::vector<unsigned> sleeps;
};

// first, then `more` times then.
std::vector<std::string> Repeated(const std::string& first, const std::string& then, int more) {
    // For example Repeated("a", "b", 2) gives a, b, b.
    std::vector<std::string> lines(1, first);
    lines.insert(lines.end(), static_cast<std::size_t>(more), then);
    return lines;
}

std::vector<Row> Rows() {
    // All three bodies are different, so the expected local content shows which URL and which
    // answer ended up in place.
    const std::string body = Bytes(25000, 1);
    const std::string other = Bytes(25000, 2);
    const std::string variant = Bytes(9000, 3);
    const std::string p = kPrimary, s = kSecondary;
    // The rows mainly check which URL supplies the file, when the engine resumes with a range or
    // starts again, and when the secondary takes over for good.
    std::vector<Row> rows = {
        {"plain file from the primary", "a.bin", true, 0, {{p + "a.bin", {Serve(body)}}}, kFetchOk,
         {kPrimary + std::string("a.bin host:mirror-a")}, body, 0, {}},
        {"variant of a .pack served", "m.pack", true, 0,
         {{p + "m.pack.comp", {Serve(variant)}}, {p + "m.pack", {Serve(body)}}}, kFetchOk,
         {p + "m.pack.comp host:mirror-a"}, variant, 0, {}},
        {"variant of a .exe served gzipped", "x.exe", true, 0, {{p + "x.exe.comp", {Serve(Gzip(body))}}}, kFetchOk,
         {p + "x.exe.comp host:mirror-a"}, body, 0, {}},
        {"upper-case .PACK has no variant", "m.PACK", true, 0, {{p + "m.PACK", {Serve(body)}}}, kFetchOk,
         {p + "m.PACK host:mirror-a"}, body, 0, {}},
        {"missing variant: the secondary for good, plain file", "m.pack", true, 0,
         {{p + "m.pack", {Serve(other)}}, {s + "m.pack", {Serve(body)}}}, kFetchOk,
         {p + "m.pack.comp host:mirror-a", s + "m.pack host:mirror-b"}, body, 1, {}},
        {"secondary in use: the variant attempt asks it for the plain file", "m.pack", true, 1,
         {{s + "m.pack", {Status(404), Serve(body)}}}, kFetchOk,
         {s + "m.pack host:mirror-b", s + "m.pack host:mirror-b"}, body, 1, {}},
        {"500 from the primary", "a.bin", true, 0, {{p + "a.bin", {Status(500)}}, {s + "a.bin", {Serve(body)}}},
         kFetchOk, {p + "a.bin host:mirror-a", s + "a.bin host:mirror-b"}, body, 1, {}},
        {"primary unreachable", "a.bin", true, 0, {{p + "a.bin", {Unreachable()}}, {s + "a.bin", {Serve(body)}}},
         kFetchOk, {p + "a.bin host:mirror-a", s + "a.bin host:mirror-b"}, body, 1, {}},
        {"no secondary, unreachable: no switch", "a.bin", false, 0, {{p + "a.bin", {Unreachable()}}}, kFetchFailed,
         {p + "a.bin host:mirror-a"}, "previous", 0, {}},
        {"no secondary, 404: no switch", "a.bin", false, 0, {}, kFetchFailed, {p + "a.bin host:mirror-a"},
         "previous", 0, {}},
        {"secondary in use answers 404", "a.bin", true, 1, {}, kFetchFailed, {s + "a.bin host:mirror-b"},
         "previous", 1, {}},
        {"short body once: the rest after the pause", "a.bin", true, 0,
         {{p + "a.bin", {CutAfter(body, 12000, FetchRead::End), Serve(body)}}}, kFetchOk,
         {p + "a.bin host:mirror-a", p + "a.bin host:mirror-a from 12000"}, body, 0, {kFetchResetPauseMs}},
        {"reset once: the rest after the pause", "a.bin", true, 0,
         {{p + "a.bin", {CutAfter(body, 12000, FetchRead::Reset), Serve(body)}}}, kFetchOk,
         {p + "a.bin host:mirror-a", p + "a.bin host:mirror-a from 12000"}, body, 0, {kFetchResetPauseMs}},
        {"reset before any byte: the whole fetch again, no range", "a.bin", true, 0,
         {{p + "a.bin", {CutAfter(body, 0, FetchRead::Reset), Serve(body)}}}, kFetchOk,
         {p + "a.bin host:mirror-a", p + "a.bin host:mirror-a"}, body, 0, {kFetchResetPauseMs}},
        {"reset in the variant: the rest of the variant", "m.pack", true, 0,
         {{p + "m.pack.comp", {CutAfter(variant, 4000, FetchRead::Reset), Serve(variant)}}}, kFetchOk,
         {p + "m.pack.comp host:mirror-a", p + "m.pack.comp host:mirror-a from 4000"}, variant, 0,
         {kFetchResetPauseMs}},
        {"reset on the secondary: the rest from the secondary", "a.bin", true, 1,
         {{s + "a.bin", {CutAfter(body, 12000, FetchRead::Reset), Serve(body)}}}, kFetchOk,
         {s + "a.bin host:mirror-b", s + "a.bin host:mirror-b from 12000"}, body, 1, {kFetchResetPauseMs}},
        {"a server that ignores ranges: the whole file again", "a.bin", true, 0,
         {{p + "a.bin", {CutAfter(body, 12000, FetchRead::Reset, false), CutAfter(body, 30000, FetchRead::Reset, false)}}},
         kFetchOk, {p + "a.bin host:mirror-a", p + "a.bin host:mirror-a from 12000"}, body, 0,
         {kFetchResetPauseMs}},
        {"a short body every time: the failure after the bounded restarts, no switch", "a.bin", true, 0,
         {{p + "a.bin", {CutAfter(body, 12000, FetchRead::End, false)}}}, kFetchFailed,
         Repeated(p + "a.bin host:mirror-a", p + "a.bin host:mirror-a from 12000", 1 + kFetchMaxResetRestarts),
         "previous", 0,
         std::vector<unsigned>(1 + kFetchMaxResetRestarts, kFetchResetPauseMs)},
        {"the resumed request is refused: the secondary for good", "a.bin", true, 0,
         {{p + "a.bin", {CutAfter(body, 12000, FetchRead::Reset), Status(503)}}, {s + "a.bin", {Serve(other)}}},
         kFetchOk, {p + "a.bin host:mirror-a", p + "a.bin host:mirror-a from 12000", s + "a.bin host:mirror-b"}, other,
         1, {kFetchResetPauseMs}},
        {"bad gzip: local-file failure, nothing left", "a.bin", true, 0,
         {{p + "a.bin", {Serve(std::string("\x1F\x8B", 2) + "not deflate at all")}}}, kFetchLocalFile,
         {p + "a.bin host:mirror-a"}, "previous", 0, {}},
        {"one 1F byte is no gzip", "a.bin", true, 0, {{p + "a.bin", {Serve("\x1F")}}}, kFetchOk,
         {p + "a.bin host:mirror-a"}, "\x1F", 0, {}},
        {"empty file", "a.bin", true, 0, {{p + "a.bin", {Serve("")}}}, kFetchOk, {p + "a.bin host:mirror-a"}, "",
         0, {}},
    };
    // A gzip body cut in two: the whole of it is inflated once it is complete.
    const std::string gzip = Gzip(Bytes(200000, 11));
    // Half the compressed bytes come in the first answer and the rest through a range. The local
    // file must then hold the inflated 200000 bytes.
    rows.push_back({"gzip body cut and resumed", "g.bin", true, 0,
                    {{p + "g.bin", {CutAfter(gzip, gzip.size() / 2, FetchRead::Reset), Serve(gzip)}}}, kFetchOk,
                    {p + "g.bin host:mirror-a", p + "g.bin host:mirror-a from " + std::to_string(gzip.size() / 2)},
                    Bytes(200000, 11), 0, {kFetchResetPauseMs}});
    // Without a length: a failed query, the fallback.
    Answer noLength = Serve(other);
    // A 200 without a length is treated like a failed answer, so the body `other` is never kept
    // and the secondary takes over for good.
    noLength.hasLength = false;
    rows.push_back({"200 without a length", "a.bin", true, 0, {{p + "a.bin", {noLength}}, {s + "a.bin", {Serve(body)}}},
                    kFetchOk, {p + "a.bin host:mirror-a", s + "a.bin host:mirror-b"}, body, 1, {}});
    return rows;
}

TEST_F(FetchEngineTest, DecisionTable) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        // A fresh transport, files and observer for each row. The clock keeps its time and only
        // its pause log is cleared, so later rows run further past the wrap.
        transport = ScriptedTransport();
        transport.clock = &clock;
        files = MemoryFiles();
        observer = RecordingObserver();
        clock.sleeps.clear();
        for (const auto& entry : row.script) transport.Script(entry.first, entry.second);
        useSecondary = row.useSecondaryBefore;
        // Seeded so that a failed row can show that the previous file survived ("previous" in the
        // expected local).
        files.files[Local(row.name)] = "previous";

        EXPECT_EQ(Fetch(row.name, row.withSecondary), row.result);
        EXPECT_THAT(transport.requests, ElementsAreArray(row.requests));
        // operator[] inserts an empty entry if the file is gone, so a row expecting "previous"
        // fails both when the file is missing and when it was replaced.
        EXPECT_EQ(files.files[Local(row.name)], row.local);
        EXPECT_EQ(useSecondary, row.useSecondaryAfter);
        EXPECT_THAT(clock.sleeps, ElementsAreArray(row.sleeps));
        // No transfer file and no inflated file is left, whatever the outcome.
        EXPECT_THAT(LocalFiles(), ElementsAre(row.name));
        // The connect time-out: short while the secondary can take over.
        for (unsigned timeout : transport.connectTimeouts) {
            // Every open during the fetch, retries included, uses the same time-out, set only by
            // whether a secondary URL was given.
            EXPECT_EQ(timeout, row.withSecondary ? kFetchConnectTimeoutMs : kFetchConnectTimeoutAloneMs);
        }
        // The finished file is reported once, and only on success.
        const bool reportedDone = !observer.shown.empty() && observer.shown.back().rfind("done ", 0) == 0;
        EXPECT_EQ(reportedDone, row.result == kFetchOk);
    }
}

// ---- Reports -----------------------------------------------------------------------------------

TEST_F(FetchEngineTest, ReportsStatusThenOneProgressPerChunkThenTheFile) {
    // Three whole chunks and 77 more bytes give five progress reports: one at the start, three at
    // the chunk boundaries and one at the end.
    const std::string body = Bytes(3 * kFetchChunkBytes + 77, 4);
    transport.Script(kPrimary + std::string("sub/f.bin"), {Serve(body)});
    // The request goes to the secondary, but the status line still shows the primary URL.
    useSecondary = 1;  // the status names the primary URL all the same
    transport.Script(kSecondary + std::string("sub/f.bin"), {Serve(body)});
    EXPECT_EQ(Fetch("sub/f.bin", true, 7), kFetchOk);
    // "sub/" is left out of the done name and of the progress name. Tag 7 reaches both.
    EXPECT_THAT(observer.shown, ElementsAre("status otwieranie http://p/g/sub/f.bin", "progress", "progress",
                                            "progress", "progress", "progress", "done f.bin 7"));
    const std::vector<uint32_t> expected = {0, kFetchChunkBytes, 2 * kFetchChunkBytes, 3 * kFetchChunkBytes,
                                            static_cast<uint32_t>(body.size())};
    ASSERT_EQ(observer.progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(observer.progress[i].done, expected[i]) << i;
        EXPECT_EQ(observer.progress[i].total, body.size());
        EXPECT_STREQ(observer.progress[i].name, "f.bin");
        EXPECT_EQ(observer.progress[i].tag, 7);
    }
}

// ---- Local failures ----------------------------------------------------------------------------

TEST_F(FetchEngineTest, LocalFailuresEndTheFetchWithTheirCodes) {
    const std::string body = Bytes(30000, 5);
    transport.Script(kPrimary + std::string("a.bin"), {Serve(body)});

    // Each local failure is switched on for one fetch and off again, so the next fetch only sees
    // its own fault.
    files.foldersCreatable = false;
    EXPECT_EQ(Fetch("a.bin"), kFetchNoFolders);
    files.foldersCreatable = true;
    // The engine writes to `name + ".part"`. Refusing that path stops the fetch before any
    // request.
    files.refusedPath = Local("a.bin.part");
    EXPECT_EQ(Fetch("a.bin"), kFetchLocalFile);
    files.refusedPath.clear();
    // Neither asked a server.
    EXPECT_TRUE(transport.requests.empty());

    // Fails at the first open, after folders and the transfer file are ready.
    transport.noSession = true;
    EXPECT_EQ(Fetch("a.bin"), kFetchNoSession);
    transport.noSession = false;

    // The 30000-byte body fails to append once it passes 15000 bytes, which is a local failure and
    // not a reason to retry.
    files.diskRoom = 15000;
    EXPECT_EQ(Fetch("a.bin"), kFetchLocalFile);
    files.diskRoom = static_cast<std::size_t>(-1);
    // The download completes, but putting it in place is refused.
    files.lockedTarget = Local("a.bin");
    EXPECT_EQ(Fetch("a.bin"), kFetchLocalFile);
    // No file was seeded and none is left: each failure above removed its transfer file, and
    // nothing reached the target.
    EXPECT_TRUE(files.files.empty());
    // None of the local failures makes the engine move to the secondary.
    EXPECT_EQ(useSecondary, 0);
}

// ---- Bounded retries ---------------------------------------------------------------------------

TEST_F(FetchEngineTest, ResetBeforeAnyByteEveryTimeGivesUpAfterTheBoundedRestarts) {
    const std::string body = Bytes(30000, 6);
    // Every answer resets before its first byte. The last answer repeats, so every restart hits
    // the same failure.
    transport.Script(kPrimary + std::string("a.bin"), {CutAfter(body, 0, FetchRead::Reset)});
    transport.Script(kSecondary + std::string("a.bin"), {Serve(body)});
    EXPECT_EQ(Fetch("a.bin"), kFetchFailed);
    // One first request plus the bounded restarts, each whole with no range, since nothing is
    // held.
    EXPECT_EQ(transport.requests.size(), static_cast<std::size_t>(1 + kFetchMaxResetRestarts));
    EXPECT_EQ(clock.sleeps, std::vector<unsigned>(kFetchMaxResetRestarts, kFetchResetPauseMs));
    // Even though the secondary would serve the file, resets on the primary do not move the fetch
    // there.
    EXPECT_EQ(useSecondary, 0);
    EXPECT_TRUE(files.files.empty());
}

TEST_F(FetchEngineTest, ResumesAfterEveryCutAndReceivesTheFileOnce) {
    const std::string body = Bytes(1000000, 9);
    // Cut after every 90000 bytes, by resets and early ends in turn.
    transport.Script(kPrimary + std::string("big.bin"),
                     {CutAfter(body, 90000, FetchRead::Reset), CutAfter(body, 90000, FetchRead::End)});
    EXPECT_EQ(Fetch("big.bin"), kFetchOk);
    EXPECT_EQ(files.files[Local("big.bin")], body);
    // 12 answers, each asked for where the one before broke off.
    ASSERT_EQ(transport.requests.size(), 12u);
    EXPECT_EQ(transport.requests[0], kPrimary + std::string("big.bin host:mirror-a"));
    for (std::size_t i = 1; i < transport.requests.size(); ++i) {
        // Request i asks from i * 90000, from 90000 for the second up to 990000 for the twelfth.
        EXPECT_EQ(transport.requests[i], kPrimary + std::string("big.bin host:mirror-a from ") + std::to_string(i * 90000));
    }
    std::size_t sent = 0;
    for (std::size_t bytes : transport.bytesSent) sent += bytes;
    // The sum matches the body exactly, so no byte was sent twice.
    EXPECT_EQ(sent, body.size());
    // No restart counted against the bound: every one made progress.
    EXPECT_EQ(clock.sleeps, std::vector<unsigned>(11, kFetchResetPauseMs));
    // The bar never goes back: each answer's first report continues from what is held.
    for (std::size_t i = 1; i < observer.progress.size(); ++i) {
        EXPECT_GE(observer.progress[i].done, observer.progress[i - 1].done) << i;
        EXPECT_EQ(observer.progress[i].total, body.size());
    }
    EXPECT_EQ(observer.progress.back().done, body.size());
    // One status for each request, the first one included.
    EXPECT_EQ(observer.Statuses().size(), 12u);
}

TEST_F(FetchEngineTest, AnotherRangeOrTotalIsNotAppended) {
    const std::string body = Bytes(25000, 10);
    // The start, the total and the end are each off by one from "bytes 12000-24999/25000".
    for (const char* contentRange : {"bytes 12001-24999/25000", "bytes 12000-24999/25001", "bytes 12000-24998/25000"}) {
        SCOPED_TRACE(contentRange);
        // Only the transport is replaced. The files keep the a.bin from the case before, which
        // each fetch writes over.
        transport = ScriptedTransport();
        transport.clock = &clock;
        Answer wrong = Serve(body);
        wrong.contentRange = contentRange;
        // The first answer cuts at 12000, the range request gets the wrong Content-Range, and the
        // third answer is whole.
        transport.Script(kPrimary + std::string("a.bin"), {CutAfter(body, 12000, FetchRead::Reset), wrong, Serve(body)});
        EXPECT_EQ(Fetch("a.bin"), kFetchOk);
        EXPECT_EQ(files.files[Local("a.bin")], body);
        // The wrong answer is left unread; the file comes again from its start, without a range.
        EXPECT_THAT(transport.requests,
                    ElementsAre(kPrimary + std::string("a.bin host:mirror-a"),
                                kPrimary + std::string("a.bin host:mirror-a from 12000"),
                                kPrimary + std::string("a.bin host:mirror-a")));
        // The 0 shows the engine refused the wrong answer without reading it. The whole body then
        // came again.
        EXPECT_THAT(transport.bytesSent, ElementsAre(12000u, 0u, body.size()));
    }
    EXPECT_EQ(useSecondary, 0);
}

TEST_F(FetchEngineTest, FailedReadsAreRetriedWhileTheBodyMayPause) {
    const std::string body = Bytes(20000, 7);
    const unsigned step = 1000;  // each failed read takes this long
    // Each failed read costs `step` ms of transport time plus the engine's retry pause. Dividing
    // the pause limit by that cost gives how many failures fit in it.
    const unsigned failures = kFetchMaxPauseMs / (step + kFetchReadRetryPauseMs);
    const struct {
        const char* what;
        unsigned failedReads;
        FetchResult result;
    } cases[] = {
        {"silent for less than the pause limit", failures - 1, kFetchOk},
        {"silent for longer", failures + 2, kFetchFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Answer answer = Serve(body);
        // 5000 bytes arrive, then the failed reads, then the other 15000 and the end.
        answer.steps = {{FetchRead::Data, 5000, 1}};
        for (unsigned i = 0; i < c.failedReads; ++i) answer.steps.push_back({FetchRead::Failed, 0, step});
        answer.steps.push_back({FetchRead::Data, 15000, 1});
        answer.steps.push_back({FetchRead::End, 0, 1});
        // Replaces the queue for the URL in each case. The requests log is not cleared between
        // cases.
        transport.Script(kPrimary + std::string("a.bin"), {answer});
        EXPECT_EQ(Fetch("a.bin"), c.result);
        // A body that stays silent too long fails on the primary without moving to the secondary.
        EXPECT_EQ(useSecondary, 0);
    }
}

TEST_F(FetchEngineTest, ATrickleFailsAfterOnePaceWindow) {
    Answer trickle = Serve(Bytes(4000, 8));
    // One byte per 1000 ms: the body keeps arriving, but far too slowly for the pace window.
    for (int i = 0; i < 4000; ++i) trickle.steps.push_back({FetchRead::Data, 1, 1000});
    transport.Script(kPrimary + std::string("a.bin"), {trickle});
    const uint32_t start = clock.now;
    EXPECT_EQ(Fetch("a.bin"), kFetchFailed);
    EXPECT_GE(clock.now - start, kFetchPaceWindowMs);
    // Fails within the pace window plus two of these slow reads.
    EXPECT_LE(clock.now - start, kFetchPaceWindowMs + 2000);
    // Only the report of the answer: no chunk was complete.
    EXPECT_EQ(observer.progress.size(), 1u);
    EXPECT_EQ(useSecondary, 0);
}

// ---- Files of a signed publication -----------------------------------------------------------

class OpenSslHash : public FetchHash {
public:
    // The context comes from the member initializer, so each OpenSslHash owns exactly one.
    ~OpenSslHash() override { EVP_MD_CTX_free(m_context); }
    bool Start() override {
        // Counts restarts of the digest. The resume tests use it to tell a hash continued from one
        // started again.
        ++starts;
        return EVP_DigestInit_ex(m_context, EVP_sha256(), nullptr) == 1;
    }
    bool Add(const void* data, std::size_t size) override {
        // Counts bytes offered for hashing, so a test can tell whether any byte was hashed twice
        // or none at all.
        hashed += size;
        return EVP_DigestUpdate(m_context, data, size) == 1;
    }
    bool Finish(Sha256Digest& digest) override {
        unsigned int length = 0;
        // Success also needs the digest length to match the size of Sha256Digest.
        return EVP_DigestFinal_ex(m_context, digest.data(), &length) == 1 && length == digest.size();
    }
    int starts = 0;
    std::size_t hashed = 0;

private:
    EVP_MD_CTX* m_context = EVP_MD_CTX_new();
};

FileDigest DigestOf(const std::string& bytes) {
    FileDigest digest;
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.sha256.data());
    // The expected size is part of the digest, so the engine can reject a wrong length without
    // hashing.
    digest.size = bytes.size();
    return digest;
}

class SignedFetchTest : public FetchEngineTest {
protected:
    FetchResult FetchSigned(const std::string& name, const FileDigest& expected, bool withHash = true) {
        // Seeded so a refused file can be seen to leave the old one in place.
        files.files[Local(name)] = "previous";
        FetchEngine engine(transport, files, observer, clock, servers, useSecondary);
        // Without VerifyWith the engine has no hash to check the expected digest with.
        if (withHash) engine.VerifyWith(hash);
        // Passing &expected makes this a signed fetch. The secondary URL is always given.
        return engine.Fetch(Local(name), kPrimary + name, kSecondary + name, -1, 0, &expected);
    }
    OpenSslHash hash;
};

TEST_F(SignedFetchTest, TheSignedBytesArePutInPlaceHashedOnceAsTheyArrive) {
    const std::string body = Bytes(25000, 1);
    transport.Script(kPrimary + std::string("a.bin"), {Serve(body)});
    EXPECT_EQ(FetchSigned("a.bin", DigestOf(body)), kFetchOk);
    EXPECT_EQ(files.files[Local("a.bin")], body);
    // Equal to the body size: each byte was hashed once, as it arrived, and the finished file was
    // not read again.
    EXPECT_EQ(hash.hashed, body.size());  // no second read
    EXPECT_EQ(LocalFiles(), std::vector<std::string>{"a.bin"});
}

TEST_F(SignedFetchTest, OtherBytesOrAnotherSizeLeaveThePreviousFile) {
    const std::string body = Bytes(25000, 1);
    std::string tampered = body;
    tampered[20000] ^= 1;
    const struct {
        const char* what;
        std::string served;
    } cases[] = {{"same length, one bit", tampered}, {"one byte short", body.substr(1)}, {"empty", ""}};
    for (const auto& c : cases) {
        // A fresh transport for each case. The observer and the hash carry over, which this test
        // does not check.
        ScriptedTransport fresh;
        fresh.clock = &clock;
        fresh.Script(kPrimary + std::string("a.bin"), {Serve(c.served)});
        // The secondary serves the same wrong bytes, so the result does not depend on whether it
        // is asked.
        fresh.Script(kSecondary + std::string("a.bin"), {Serve(c.served)});
        files.files.clear();
        files.files[Local("a.bin")] = "previous";
        useSecondary = 0;
        FetchEngine engine(fresh, files, observer, clock, servers, useSecondary);
        engine.VerifyWith(hash);
        const FileDigest expected = DigestOf(body);
        EXPECT_EQ(engine.Fetch(Local("a.bin"), kPrimary + std::string("a.bin"), kSecondary + std::string("a.bin"), -1,
                               0, &expected),
                  kFetchFailed)
            << c.what;
        EXPECT_EQ(files.files[Local("a.bin")], "previous") << c.what;
        EXPECT_EQ(LocalFiles(), std::vector<std::string>{"a.bin"}) << c.what;
        // A mismatch is no reason to leave the primary.
        EXPECT_EQ(useSecondary, 0) << c.what;
    }
}

TEST_F(SignedFetchTest, ABodyLongerThanSignedStopsAtTheFirstChunkPastTheSize) {
    const std::string body = Bytes(200000, 1);
    transport.Script(kPrimary + std::string("a.bin"), {Serve(body)});
    // The signed size is 100 bytes and the body is 200000, so the first chunk that passes the size
    // stops the fetch.
    EXPECT_EQ(FetchSigned("a.bin", DigestOf(body.substr(0, 100))), kFetchFailed);
    EXPECT_EQ(observer.progress.size(), 1u);  // the start only: no chunk was written
    // Nothing was hashed, so the size check comes before any hashing.
    EXPECT_EQ(hash.hashed, 0u);
    EXPECT_EQ(files.files[Local("a.bin")], "previous");
}

TEST_F(SignedFetchTest, AGzipBodyIsCheckedAsItInflatesAndABombStopsEarly) {
    const std::string content = Bytes(30000, 4);
    transport.Script(kPrimary + std::string("x.exe.comp"), {Serve(Gzip(content))});
    // x.exe is fetched through its .comp variant, and the inflated bytes are what the digest is
    // checked against.
    EXPECT_EQ(FetchSigned("x.exe", DigestOf(content)), kFetchOk);
    EXPECT_EQ(files.files[Local("x.exe")], content);
    // Only inflated bytes are hashed, each once.
    EXPECT_EQ(hash.hashed, content.size());

    // Inflates far past the signed size: refused at the first piece that passes it.
    hash.hashed = 0;
    // The content followed by 1 MiB of zeros inflates far past the signed size.
    transport.Script(kPrimary + std::string("y.exe.comp"), {Serve(Gzip(content + std::string(1 << 20, '\0')))});
    // With the plain file missing on both servers, a refused variant has nothing to fall back on.
    transport.Script(kPrimary + std::string("y.exe"), {Status(404)});
    transport.Script(kSecondary + std::string("y.exe"), {Status(404)});
    EXPECT_EQ(FetchSigned("y.exe", DigestOf(content)), kFetchFailed);
    // Inflation stops at the first 4096-byte piece that would pass the signed size, so no more
    // than the content is hashed.
    EXPECT_LE(hash.hashed, content.size());
    EXPECT_EQ(files.files[Local("y.exe")], "previous");
    // Neither the transfer file nor a partly inflated file of y.exe is left.
    for (const std::string& name : LocalFiles()) EXPECT_TRUE(name == "x.exe" || name == "y.exe") << name;
}

TEST_F(SignedFetchTest, AVariantThatFailsItsCheckLeavesThePlainFileToMatch) {
    const std::string body = Bytes(25000, 1);
    // The variant is well formed but inflates to other bytes, so its hash does not match.
    transport.Script(kPrimary + std::string("m.pack.comp"), {Serve(Gzip(Bytes(25000, 9)))});
    transport.Script(kPrimary + std::string("m.pack"), {Serve(body)});
    EXPECT_EQ(FetchSigned("m.pack", DigestOf(body)), kFetchOk);
    EXPECT_EQ(files.files[Local("m.pack")], body);
    // After the variant fails its check, the plain file is asked from the same primary, without
    // moving to the secondary.
    EXPECT_EQ(transport.requests, (std::vector<std::string>{kPrimary + std::string("m.pack.comp host:mirror-a"),
                                                            kPrimary + std::string("m.pack host:mirror-a")}));
}

// A body cut short and resumed with a range is hashed on from where it broke off; one that a
// server sends whole again (no ranges) is hashed anew from its start.
TEST_F(SignedFetchTest, AResumedOrRestartedBodyIsHashedOnceInOrder) {
    const std::string body = Bytes(25000, 1);
    // The range answer continues the same hash: one start and 25000 bytes.
    transport.Script(kPrimary + std::string("a.bin"), {CutAfter(body, 12000, FetchRead::Reset), Serve(body)});
    EXPECT_EQ(FetchSigned("a.bin", DigestOf(body)), kFetchOk);
    EXPECT_EQ(files.files[Local("a.bin")], body);
    EXPECT_EQ(hash.hashed, body.size());
    EXPECT_EQ(hash.starts, 1);

    hash.hashed = 0;
    hash.starts = 0;
    // The restart ignores the range and sends the whole body. The bytes held so far are dropped
    // and the hash starts again from zero.
    transport.Script(kPrimary + std::string("b.bin"), {CutAfter(body, 12000, FetchRead::Reset, false), [&] {
                                                           Answer whole = Serve(body);
                                                           whole.ranges = false;
                                                           return whole;
                                                       }()});
    EXPECT_EQ(FetchSigned("b.bin", DigestOf(body)), kFetchOk);
    EXPECT_EQ(files.files[Local("b.bin")], body);
    EXPECT_EQ(hash.starts, 2);  // the first 12000 bytes were hashed, then the whole body anew

    // Resumed, but the rest is not the signed rest: refused.
    std::string tampered = body;
    tampered[20000] ^= 1;
    // The first 12000 bytes match. The tampered byte at 20000 comes in the range part, so the
    // final digest does not match.
    transport.Script(kPrimary + std::string("c.bin"), {CutAfter(body, 12000, FetchRead::Reset), Serve(tampered)});
    // The secondary serves the same tampered body, so it cannot rescue the fetch either.
    transport.Script(kSecondary + std::string("c.bin"), {Serve(tampered)});
    EXPECT_EQ(FetchSigned("c.bin", DigestOf(body)), kFetchFailed);
    EXPECT_EQ(files.files[Local("c.bin")], "previous");
}

TEST_F(SignedFetchTest, WithoutAHashNoSignedFileIsTaken) {
    const std::string body = Bytes(100, 1);
    transport.Script(kPrimary + std::string("a.bin"), {Serve(body)});
    // A signed fetch without a hash is refused before any server is asked.
    EXPECT_EQ(FetchSigned("a.bin", DigestOf(body), false), kFetchFailed);
    EXPECT_TRUE(transport.requests.empty());
    EXPECT_EQ(files.files[Local("a.bin")], "previous");
}

}  // namespace
