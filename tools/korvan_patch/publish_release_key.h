#pragma once
// Which release key a new release trusts, and its generation: the
// release-key line publish writes into the manifest. The release key signs
// release records on the patch server; the patch key vouches for it by
// signing the manifest that names it.
#include <optional>
#include <string>

#include "manifest_writer.h"
#include "update/manifest.h"

struct ReleaseKeyRequest {
  std::string argument;                   // --release-public: 64 hex digits or a public key file
  std::optional<std::string> generation;  // --release-generation, as given
};

// Fills head->release_key and head->release_key_generation. The generation
// is the one given, else the one OLD_PATCH (against, when given) names for
// the same key, else one more than OLD_PATCH's for another key, else 1.
// Refuses the patch key itself, a secret key file, and a generation that
// would leave launchers trusting the key OLD_PATCH names: a new key must
// have a higher generation than the one it replaces, and the same key keeps
// its generation. *note says what was chosen and why.
bool ChooseReleaseKey(const ReleaseKeyRequest& request, const std::string& patch_public_hex,
                      const PatchManifest* against, ManifestHead* head, std::string* note,
                      std::string* error);
