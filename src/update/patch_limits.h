#pragma once
// What the launcher takes from a patch server, and what it leaves on a
// player's disk while downloading. The publishing tool refuses patches past
// these limits, so the one definition here keeps the two from drifting:
// a tool with a larger cap would publish patches every launcher refuses.
// No platform headers: the tool builds natively.
#include <cstddef>
#include <string_view>

// The launcher downloads at most this much of manifest.txt, and at most this
// much of manifest.sig; a larger file is treated as the server being offline.
inline constexpr size_t kManifestCapBytes = 4194304;  // 4 MiB
inline constexpr size_t kSignatureCapBytes = 1024;

// Appended to a game file's local name while its download is under way; a
// file so named is one player's leftover, which the tool never publishes.
// The same text as a wide string for local paths and as bytes for manifest
// paths.
#define KORVAN_PARTIAL_SUFFIX ".korpart"
inline constexpr wchar_t kPartialSuffix[] = L"" KORVAN_PARTIAL_SUFFIX;
inline constexpr std::string_view kPartialSuffixUtf8 = KORVAN_PARTIAL_SUFFIX;
#undef KORVAN_PARTIAL_SUFFIX

// Beside a partial file kept to be continued: "DIGEST VALIDATOR". A game
// file of that name ("x.korpart.digest") would be written over by it.
#define KORVAN_RESUME_RECORD_SUFFIX ".digest"
inline constexpr wchar_t kResumeRecordSuffix[] = L"" KORVAN_RESUME_RECORD_SUFFIX;
inline constexpr std::string_view kResumeRecordSuffixUtf8 = KORVAN_RESUME_RECORD_SUFFIX;
#undef KORVAN_RESUME_RECORD_SUFFIX
