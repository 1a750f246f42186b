// The manifest language line by line: preparing a line as read, recognising its directive with
// the scanf rules the published manifests are written for, and the "if ext defined" rule. Pure
// text work; nothing here touches a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Cuts the line at its first zero byte (a manifest line is text, so what follows a NUL was never
// part of it), then normalises it (NormaliseManifestLine). An empty result is a line to skip.
void PrepareManifestLine(std::string& line);

// The directives in the order they are tried; Ignored when a line matches none.
enum class ManifestDirective {
    Ignored,
    EndIf,                   // "endif", the whole line
    File,                    // "file: %u %s"
    IncludeCommon,           // "include common: %s"
    DeleteObsolete,          // "delete absolete: %s"
    Unpack,                  // "unpack: %s"
    Ena,                     // "ena: %d"
    IfExtDefined,            // "if ext defined %s"
    IfWasProcessed,          // "if was processed file: %u %s"
    IfWasNotProcessed,       // "if was not processed file: %u %s"
    IfWasLocalProcessed,     // "if was local processed file: %u %s"
    IfWasNotLocalProcessed,  // "if was not local processed file: %u %s"
};

// True for the four "if was ... processed" forms.
bool IsProcessedCondition(ManifestDirective directive);

// What a normalised line says. The views point into the line given to ParseManifestLine.
struct ManifestLine {
    ManifestDirective directive = ManifestDirective::Ignored;
    std::uint32_t number = 0;    // the %u of "file:"
    int value = 0;               // the %d of "ena:"
    std::string_view name;       // the %s token: file, manifest, archive or extension name
    std::string_view condition;  // "if was ... processed": the line without its fixed prefix
};

// Matches a normalised line against the directives in order; the first whose pattern reads
// exactly its number of fields applies. Any input is safe: tokens are views into the line, never
// copied into fixed buffers, however long they are.
ManifestLine ParseManifestLine(std::string_view line);

// The fields one pattern can read: at most one number and one token.
struct ScanFields {
    std::uint32_t unsignedValue = 0;  // %u
    int signedValue = 0;              // %d
    std::string_view token;           // %s
};

// sscanf over a text without NUL: literal characters must follow in order, a blank in the
// pattern matches any run of white space (also none), %u and %d skip white space and read an
// optionally signed decimal number, %s skips white space and reads a run of non-blanks. Returns
// the number of fields read, or -1 when the input ended before the first field. Numbers read as
// the 32-bit target's strtoul/strtol read them: out-of-range values saturate, "-" negates %u.
int ScanManifestPattern(std::string_view input, std::string_view pattern, ScanFields& fields);

// "if ext defined": true when the first occurrence of token in the ";"-separated list starts at
// the list's beginning or after a ";" and ends at its end or before a ";". Only the first
// occurrence is looked at.
bool IsDefinedExtension(std::string_view token, std::string_view extensionList);
