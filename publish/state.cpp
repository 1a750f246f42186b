/*
 * Writes and reads the publisher's state text. FormatState writes the header, the serial, then
 * each record kind in turn; maps and sets iterate sorted by name, so the same state always gives
 * the same text. ParseState rebuilds a PublishState line by line and stops at the first bad line,
 * naming its number. Split and Number are strict, so a stray blank, a sign or an overlong number
 * fails the parse instead of being read some other way.
 */
#include "publish/state.h"

#include <limits>
#include <sstream>
#include <type_traits>

namespace {

constexpr char kHeader[] = "publish-state 1";

// Exactly 64 lower-case hex digits; upper case is refused.
bool IsHexDigest(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Splits off `count` blank-separated fields; the rest of the line (one name) goes to rest.
bool Split(const std::string& line, std::size_t count, std::string* fields, std::string& rest) {
    // Each field ends at one blank; two blanks in a row give an empty field and fail. With count
    // 3, "5 ab cd x" gives 5, ab, cd and the name x.
    std::size_t at = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t blank = line.find(' ', at);
        if (blank == std::string::npos || blank == at) return false;
        fields[i] = line.substr(at, blank - at);
        at = blank + 1;
    }
    rest = line.substr(at);
    return !rest.empty() && rest.find(' ') == std::string::npos;
}

template <typename T>
bool Number(const std::string& text, T& value) {
    // Text longer than 20 characters cannot be a 64-bit number, even with a sign.
    if (text.empty() || text.size() > 20) return false;
    std::size_t start = 0;
    bool negative = false;
    // Only signed types accept a leading '-'; for an unsigned type it fails the digit check.
    if (std::is_signed<T>::value && text[0] == '-') negative = true, start = 1;
    unsigned long long result = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        // Checked before each multiplication, so result never wraps on a long string of digits.
        if (text[i] < '0' || text[i] > '9' || result > std::numeric_limits<unsigned long long>::max() / 10 - 1)
            return false;
        result = result * 10 + static_cast<unsigned>(text[i] - '0');
    }
    // The bound is T's maximum on both sides, so the most negative value of a signed T is refused.
    if (result > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
    value = negative ? static_cast<T>(-static_cast<long long>(result)) : static_cast<T>(result);
    // A lone "-" has no digits: the loop does not run, and this returns false.
    return start < text.size();
}

}  // namespace

std::string FormatState(const PublishState& state) {
    std::ostringstream out;
    out << kHeader << "\nserial " << state.serial << "\n";
    for (const auto& [name, record] : state.numbers)
        out << "n " << record.number << ' ' << record.content << ' ' << record.input << ' ' << name << "\n";
    for (const auto& [name, record] : state.hashes) {
        const FileStamp& s = record.stamp;
        out << "s " << record.sha256 << ' ' << s.size << ' ' << s.mtimeNs << ' ' << s.ctimeNs << ' ' << s.device << ' '
            << s.inode << ' ' << name << "\n";
    }
    for (const std::string& name : state.gone) out << "g " << name << "\n";
    for (const auto& [name, record] : state.outputs)
        out << "o " << record.size << ' ' << record.mtimeNs << ' ' << record.inode << ' ' << name << "\n";
    for (const std::string& name : state.manifests) out << "m " << name << "\n";
    return out.str();
}

bool ParseState(const std::string& text, PublishState& state, std::string& error) {
    // Starts empty; after a failure state holds the records read before the bad line.
    state = PublishState();
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    bool serialSeen = false;
    auto fail = [&](const char* why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    // A trailing newline adds no line, but an empty line in the middle matches no prefix and fails
    // as an unknown record.
    while (std::getline(in, line)) {
        ++lineNumber;
        std::string f[6], name;
        if (lineNumber == 1) {
            if (line != kHeader) return fail("not a publish state (or a newer format)");
        } else if (line.rfind("serial ", 0) == 0) {
            if (!Number(line.substr(7), state.serial)) return fail("bad serial");
            serialSeen = true;
        } else if (line.rfind("n ", 0) == 0) {
            NumberRecord record;
            if (!Split(line.substr(2), 3, f, name) || !Number(f[0], record.number) || !IsHexDigest(f[1]) ||
                !IsHexDigest(f[2]))
                return fail("bad number record");
            record.content = f[1];
            record.input = f[2];
            // A repeated name replaces the earlier record rather than failing.
            state.numbers[name] = record;
        } else if (line.rfind("s ", 0) == 0) {
            HashRecord record;
            FileStamp& s = record.stamp;
            if (!Split(line.substr(2), 6, f, name) || !IsHexDigest(f[0]) || !Number(f[1], s.size) ||
                !Number(f[2], s.mtimeNs) || !Number(f[3], s.ctimeNs) || !Number(f[4], s.device) ||
                !Number(f[5], s.inode))
                return fail("bad hash record");
            record.sha256 = f[0];
            state.hashes[name] = record;
        } else if (line.rfind("g ", 0) == 0) {
            if (!Split(line.substr(2), 0, f, name)) return fail("bad gone record");
            state.gone.insert(name);
        } else if (line.rfind("o ", 0) == 0) {
            OutputRecord record;
            if (!Split(line.substr(2), 3, f, name) || !Number(f[0], record.size) || !Number(f[1], record.mtimeNs) ||
                !Number(f[2], record.inode))
                return fail("bad output record");
            state.outputs[name] = record;
        } else if (line.rfind("m ", 0) == 0) {
            if (!Split(line.substr(2), 0, f, name)) return fail("bad manifest record");
            state.manifests.insert(name);
        } else {
            return fail("unknown record");
        }
    }
    // An empty text is refused, not read as a state without records.
    if (lineNumber == 0) return fail("empty");
    if (!serialSeen) return fail("no serial");
    return true;
}
