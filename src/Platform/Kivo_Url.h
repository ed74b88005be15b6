#pragma once
// url_open and its forms: a text with a protocol goes to the desktop's URL
// opener as it is; any other text is a file name, and one of the save area or
// the bundle is opened as a file: URL; so is the file a "file:" URL names,
// looked up as such a name (and refused as one).
#include <string>

// Hands a URL to the opener after tidying its slashes; 0 when the opener
// started, 1 (after reporting why) when it did not.
double OpenURL(const char* url);
// The URL as OpenURL hands it on: backslashes turned into slashes and runs of
// slashes cut to one, except the two after a protocol's ':' (three after "file:").
std::string Kivo_TidyUrl(const char* url);

void InitKivoUrlFunctions();
