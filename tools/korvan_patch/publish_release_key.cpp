/*
 * Settles the release key and generation for a new manifest head, or refuses with a message. The
 * key argument and any given generation are checked on their own first; then the key is compared
 * with the one in the older manifest, giving three cases: same key, replaced key, or no earlier
 * key. Each case checks or fills in the generation and words the note. Head and note are written
 * only on success, so a refusal leaves both as they were.
 */
#include "publish_release_key.h"

#include "key_files.h"
#include "tool_output.h"

bool ChooseReleaseKey(const ReleaseKeyRequest& request, const std::string& patch_public_hex,
                      const PatchManifest* against, ManifestHead* head, std::string* note,
                      std::string* error) {
  std::string key;
  if (!ReadPublicKeyArgument(request.argument, &key, error)) {
    *error = "--release-public: " + *error;
    return false;
  }
  // Compared as text, so patch_public_hex has to be spelled the way ReadPublicKeyArgument fills
  // key.
  if (key == patch_public_hex) {
    *error = "--release-public is the patch key's own public half; the release key must be a key "
             "of its own (korvan-patch keygen --release), so that the patch key never has to be "
             "on the patch server";
    return false;
  }
  uint64_t generation = 0;
  if (request.generation &&
      !ReadPositiveDecimal(*request.generation, 9, &generation)) {
    *error = "--release-generation must be a whole number from 1 to " +
             std::to_string(kMaxReleaseKeyGeneration) + " (got " + Quoted(*request.generation) + ")";
    return false;
  }
  // An older manifest that names no release key counts the same as no older manifest.
  const bool before = against != nullptr && !against->release_key.empty();
  const uint64_t old_generation = before ? against->release_key_generation : 0;
  const std::string old_text = before ? "release key " + against->release_key.substr(0, 16) +
                                            "... of generation " + std::to_string(old_generation)
                                      : std::string();
  if (before && key == against->release_key) {
    // Repeating the old number is allowed: with 4 before, giving 4 passes and 5 is refused.
    if (request.generation && generation != old_generation) {
      *error = "--release-generation " + std::to_string(generation) + " differs from the " +
               std::to_string(old_generation) + " that --against names for the same release key; "
               "a key keeps its generation (leave the option out)";
      return false;
    }
    generation = old_generation;
    *note = "trusting release key " + key + ", generation " + std::to_string(generation) +
            " (as --against)";
  } else if (before) {
    // With 4 before, giving 4 is refused and 5 passes; leaving the option out gives 5 below.
    if (request.generation && generation <= old_generation) {
      *error = "--release-generation " + std::to_string(generation) + " is not above the " +
               old_text + " that --against trusts: launchers that took a record of that key "
               "would refuse every record of the new one (give " +
               std::to_string(old_generation + 1) + " or more)";
      return false;
    }
    if (!request.generation) {
      // Tested before adding one, so the default cannot go past the largest generation.
      if (old_generation >= kMaxReleaseKeyGeneration) {
        *error = "the " + old_text + " that --against trusts leaves no higher generation";
        return false;
      }
      generation = old_generation + 1;
    }
    *note = "trusting a new release key " + key + ", generation " + std::to_string(generation) +
            " (--against trusts " + old_text + ")";
  } else {
    if (!request.generation) generation = 1;
    *note = "trusting release key " + key + ", generation " + std::to_string(generation);
  }
  head->release_key = key;
  head->release_key_generation = generation;
  return true;
}
