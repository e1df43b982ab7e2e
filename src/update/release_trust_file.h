#pragma once
// launcher_release.txt below the config folder: the release record this
// launcher accepted last (ReleaseTrust), its high-water mark against
// replayed and older releases. Loaded and saved only by the update worker.
#include <string>

#include "update/release_record.h"

std::wstring ReleaseTrustFilePath();  // base_dir\config\launcher_release.txt

// The state as last saved. A missing file is no state (nothing accepted
// yet); a file that is there but cannot be read or does not parse is
// UnreadableReleaseTrust(): only a signed record is taken from then on.
ReleaseTrust LoadReleaseTrust();

// Replaces the file in one move (the whole new text flushed to a temporary
// file first), creating the config folder if needed, so a kill or a power
// cut at any moment leaves the old state or the new one. False when the save
// did not happen; the old file is then untouched.
bool SaveReleaseTrust(const ReleaseTrust& trust);
