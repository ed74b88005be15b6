/*
 * Turns texts and files into MD5 or SHA-1 hex digits, and texts to and from base64. A built-in
 * picks one of three sources (the text's bytes, its UTF-16 form or a file) and passes the hash as
 * a function pointer, so both hashes share the same source code paths. A missing text argument is
 * treated as an empty one. Nothing is kept between calls.
 */
#include "Platform/Kivo_Digest.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Base/Base64.h"
#include "Base/Md5.h"
#include "Base/MemoryManager.h"
#include "Base/Sha1.h"
#include "Base/UTF8.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "IO/LoadSave.h"

namespace {
using Args = ScriptValue*;
using Digest = std::string (*)(const void*, size_t);

std::string Md5Hex(const void* bytes, size_t length)
{
    Md5Context context;
    Md5_Init(&context);
    Md5_Update(&context, bytes, length);
    Md5_Final(&context);
    char hex[33];
    // Size 3 is two digits and a NUL. The next byte's digits overwrite that NUL, and the last one
    // lands in hex[32] and ends the text.
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
    return hex;
}

std::string Sha1Hex(const void* bytes, size_t length)
{
    Sha1Context context;
    Sha1_Init(&context);
    Sha1_Update(&context, bytes, length);
    Sha1_Final(&context);
    char hex[41];
    // The words are printed as numbers, so the machine's byte order plays no part, and leading
    // zeros are kept: 0x0000ABCD gives 0000abcd.
    for (int i = 0; i < 5; ++i) std::snprintf(hex + 8 * i, 9, "%08x", context.H[i]);
    return hex;
}

// Low byte first. The unit must fit in 16 bits, as the second cast drops anything above.
void PutUnit(std::string* out, uint32_t unit)
{
    out->push_back(static_cast<char>(unit & 0xFF));
    out->push_back(static_cast<char>(unit >> 8));
}

const char* TextArg(Args a)
{
    const char* text = Arg_String(a, 0);
    return text ? text : "";
}

void DigestText(ScriptValue* r, Args a, Digest digest)
{
    const char* text = TextArg(a);
    ScriptValue_SetString(r, digest(text, std::strlen(text)).c_str());
}

void DigestUnicode(ScriptValue* r, Args a, Digest digest)
{
    // The length must come from the string, not from strlen: "A" becomes the bytes 41 00, and a
    // zero byte would end the count early.
    const std::string units = Kivo_Utf16Bytes(TextArg(a));
    ScriptValue_SetString(r, digest(units.data(), units.size()).c_str());
}

// The file from the save area when it is there, else from the bundle; a
// file in neither (or unreadable) gives the empty text.
void DigestFile(ScriptValue* r, Args a, Digest digest)
{
    const char* name = TextArg(a);
    uint32_t size = 0;
    uint8_t* data = LoadSave_SaveFileExists(name)     ? LoadSave_ReadSaveFile(name, &size)
                    : LoadSave_BundleFileExists(name) ? LoadSave_ReadBundleFile(name, &size)
                                                      : nullptr;
    // The temporary digest string lives until the end of this statement, so its c_str() is still
    // valid during the call.
    ScriptValue_SetString(r, data ? digest(data, size).c_str() : "");
    MemoryManager::Free(data);
}

QS_BUILTIN(F_Md5Utf8) { DigestText(result, args, Md5Hex); }
QS_BUILTIN(F_Md5Unicode) { DigestUnicode(result, args, Md5Hex); }
QS_BUILTIN(F_Md5File) { DigestFile(result, args, Md5Hex); }
QS_BUILTIN(F_Sha1Utf8) { DigestText(result, args, Sha1Hex); }
QS_BUILTIN(F_Sha1Unicode) { DigestUnicode(result, args, Sha1Hex); }
QS_BUILTIN(F_Sha1File) { DigestFile(result, args, Sha1Hex); }

QS_BUILTIN(F_Base64Encode)
{
    const char* text = TextArg(args);
    char* encoded = Base64_Encode(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    ScriptValue_SetString(result, encoded ? encoded : "");
    MemoryManager::Free(encoded);
}

// The decoded bytes as text: it ends at the first NUL they hold.
QS_BUILTIN(F_Base64Decode)
{
    const char* text = TextArg(args);
    // Three bytes for four characters, with some to spare: "TWFu" gets 3 * 4 / 4 + 4 = 7 bytes.
    // The decoder is told of 6, which leaves room for the NUL.
    std::vector<uint8_t> bytes(3 * std::strlen(text) / 4 + 4, 0);
    const size_t length = Base64_Decode(text, bytes.data(), bytes.size() - 1);
    bytes[length] = 0;
    ScriptValue_SetString(result, reinterpret_cast<const char*>(bytes.data()));
}

const BuiltinRow kFunctions[] = {
    {"base64_encode", F_Base64Encode, 1},       {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_Md5Unicode, 1},    {"md5_string_utf8", F_Md5Utf8, 1},
    {"md5_file", F_Md5File, 1},                 {"sha1_string_unicode", F_Sha1Unicode, 1},
    {"sha1_string_utf8", F_Sha1Utf8, 1},        {"sha1_file", F_Sha1File, 1},
};
}  // namespace

std::string Kivo_Utf16Bytes(const char* utf8)
{
    std::string out;
    const char* cursor = utf8;
    while (const uint32_t c = UTF8_DecodeAdvance(&cursor)) {
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600 after the subtraction: the upper bits give 0xD83D, the low ten
            // bits 0xDE00.
            PutUnit(&out, 0xD800 + ((c - 0x10000) >> 10));
            PutUnit(&out, 0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            PutUnit(&out, c);
        }
    }
    return out;
}

void InitKivoDigestFunctions()
{
    CodeFunction_RegisterTable(kFunctions);
}
