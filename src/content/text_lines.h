#pragma once
// The bytes of a small UTF-8 text file as trimmed wide lines, and the UTF-8
// to UTF-16 decoder under it (with its way back). Platform-free, so the rules that every news and
// links file goes through are tested and fuzzed natively too; text_file.h
// reads the files.
#include <string>
#include <string_view>
#include <vector>

// UTF-8 to UTF-16 code units (surrogate pairs above U+FFFF, also where
// wchar_t is wider). Every maximal part of an ill-formed sequence, a stray
// byte, an overlong form, an encoded surrogate or a value past U+10FFFF
// becomes one U+FFFD, and decoding goes on after it.
std::wstring Utf8ToWide(std::string_view bytes);

// UTF-16 code units back to UTF-8 (where wchar_t is wider, a unit may also
// hold a whole code point). A surrogate that is not half of a pair, or a
// value past U+10FFFF, becomes U+FFFD, so the result is always well-formed.
std::string WideToUtf8(std::wstring_view wide);

// One wide string per line, split at LF and trimmed of spaces, tabs, CR and
// LF at both ends; blank lines stay as empty strings so line numbers hold. A
// leading UTF-8 byte-order mark is dropped; a final LF adds no empty line.
std::vector<std::wstring> SplitTextLines(std::string_view bytes);
