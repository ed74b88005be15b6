#pragma once
// The digest and base64 built-ins: md5_ and sha1_ of texts (as UTF-8 bytes or
// as UTF-16 units) and of files, base64_encode and base64_decode.
#include <string>

// The text as UTF-16 little-endian byte pairs; characters beyond U+FFFF
// become surrogate pairs.
std::string Kivo_Utf16Bytes(const char* utf8);

void InitKivoDigestFunctions();
