// One manifest or history line as the update engine compares it.
#pragma once

#include <string>

// True for the white space of the manifest language: blank, tab, line feed, vertical tab,
// form feed, carriage return.
bool IsManifestWhiteSpace(char c);

// Normalises one manifest or history line in place: leading white space, everything from the
// first "#" and trailing white space are removed.
void NormaliseManifestLine(std::string& line);
