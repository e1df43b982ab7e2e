/*
 * Produces the exact bytes of manifest.txt and manifest.sig, and foretells the manifest's length
 * before the hashes are known. ManifestText and ManifestTextLength describe the same layout, one
 * as text and one as a sum, so a change to a line has to be made in both. SignatureFileText must
 * be given the very string that is written to disk, since one differing byte makes the signature
 * fail.
 */
#include "manifest_writer.h"

#include "update/chunk_list.h"
#include "update/content_hash.h"

namespace {

// Starts at 1 so that 0 counts as one digit, as std::to_string writes it; 1234 is divided three
// times and gives 4.
size_t DecimalDigits(uint64_t value) {
  size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// Whether bytes form well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    // The lowest code point that needs this many bytes. E0 80 80 decodes to 0, below 0x800, and is
    // refused as overlong; ED A0 80 decodes to 0xD800, a surrogate.
    unsigned min = 0;
    unsigned value = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1, min = 0x80, value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2, min = 0x800, value = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3, min = 0x10000, value = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= text.size()) return false;  // truncated sequence
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Used for both the text and the length, so the two cannot disagree about this line.
std::string ReleaseKeyLine(const ManifestHead& head) {
  if (head.release_key.empty()) return std::string();
  return std::string(kReleaseKeyPrefix) + head.release_key + " " +
         std::to_string(head.release_key_generation) + "\n";
}

}  // namespace

std::string ManifestText(const ManifestHead& head, const std::vector<ManifestEntry>& entries) {
  std::string text(kManifestHeader);
  text += '\n';
  if (head.version) text += "version " + *head.version + "\n";
  text += ReleaseKeyLine(head);
  for (const ManifestEntry& entry : entries) {
    text += "file ";
    text += entry.hash;
    text += ' ';
    text += std::to_string(entry.size);
    text += ' ';
    text += entry.path;
    text += '\n';
    if (!entry.chunks_hash.empty()) {
      text += kChunksLinePrefix;
      text += entry.chunks_hash;
      text += ' ';
      text += std::to_string(entry.chunks_size);
      text += '\n';
    }
  }
  return text;
}

size_t ManifestTextLength(const ManifestHead& head, const std::vector<std::string>& paths,
                          const std::vector<uint64_t>& sizes) {
  size_t length = kManifestHeader.size() + 1;
  if (head.version) length += 8 + head.version->size() + 1;
  length += ReleaseKeyLine(head).size();
  for (size_t i = 0; i < paths.size(); ++i) {
    // The terms follow the file line: "file ", hash, space, size, space, path, line end. For a.txt
    // with 1234 bytes that is 5 + 64 + 1 + 4 + 1 + 5 + 1 = 81.
    length += 5 + 64 + 1 + DecimalDigits(sizes[i]) + 1 + paths[i].size() + 1;
    // Its chunks line, with the longest index size there can be.
    if (sizes[i] >= kChunkedFileMinBytes)
      length += kChunksLinePrefix.size() + 64 + 1 + DecimalDigits(kChunkIndexCapBytes) + 1;
  }
  return length;
}

std::string SignatureFileText(const std::string& manifest, const SecretKey& key) {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(manifest.data()),
                       manifest.size(), key.bytes);
  return ToHex(signature, sizeof signature) + "\n";
}

std::string VersionTextProblem(const std::string& version) {
  for (const char c : version) {
    // Where char is signed, the bytes of a UTF-8 sequence are negative and would pass for control
    // characters without this cast.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte == '\n' || byte == '\r') return "contains a line end";
    if (byte < 0x20 || byte == 0x7F) return "contains a control character";
  }
  if (!IsUtf8(version)) return "is not valid UTF-8";
  return std::string();
}
