#include "publish/manifest_text.h"

#include <sstream>

#include "publish/name_rules.h"

std::string ManifestText(const std::string& fileName, const std::vector<ManifestLine>& lines,
                         const std::string& prologue) {
  std::string text = prologue + "# " + fileName + ": written by publish; edits here are lost at the next publication\n";
  for (const ManifestLine& line : lines) {
    switch (line.kind) {
      case ManifestLine::Delete: text += "delete absolete: " + line.name; break;
      case ManifestLine::File: text += "file: " + std::to_string(line.number) + " " + line.name; break;
      case ManifestLine::Unpack: text += "unpack: " + line.name; break;
      case ManifestLine::Include: text += "include common: " + line.name; break;
    }
    if (!line.comment.empty()) text += " # " + line.comment;
    text += "\n";
  }
  return text;
}

namespace {

std::string Normalised(std::string line) {
  const std::size_t hash = line.find('#');
  if (hash != std::string::npos) line.erase(hash);
  std::size_t begin = 0, end = line.size();
  while (begin < end && IsManifestBlank(line[begin])) ++begin;
  while (end > begin && IsManifestBlank(line[end - 1])) --end;
  return line.substr(begin, end - begin);
}

// Reads the blank-delimited token at pos (after any white space); false when there is none.
bool Token(const std::string& line, std::size_t& pos, std::string& token) {
  while (pos < line.size() && IsManifestBlank(line[pos])) ++pos;
  const std::size_t begin = pos;
  while (pos < line.size() && !IsManifestBlank(line[pos])) ++pos;
  token = line.substr(begin, pos - begin);
  return !token.empty();
}

}  // namespace

std::vector<ManifestLine> ReadManifestLines(const std::string& text) {
  std::vector<ManifestLine> lines;
  std::istringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string line = Normalised(raw);
    std::size_t pos;
    std::string first, name;
    struct {
      const char* prefix;
      ManifestLine::Kind kind;
    } const directives[] = {{"file:", ManifestLine::File},
                            {"include common:", ManifestLine::Include},
                            {"delete absolete:", ManifestLine::Delete},
                            {"unpack:", ManifestLine::Unpack}};
    for (const auto& directive : directives) {
      const std::string prefix = directive.prefix;
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      pos = prefix.size();
      ManifestLine parsed{directive.kind, {}, 0, {}};
      if (directive.kind == ManifestLine::File) {
        if (!Token(line, pos, first) || first.find_first_not_of("0123456789") != std::string::npos ||
            first.size() > 10 || std::stoull(first) > 0xFFFFFFFFull)
          break;
        parsed.number = static_cast<std::uint32_t>(std::stoull(first));
      }
      if (!Token(line, pos, parsed.name)) break;
      lines.push_back(parsed);
      break;
    }
  }
  return lines;
}
