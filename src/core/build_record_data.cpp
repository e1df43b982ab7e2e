// The record itself, linked straight into the launcher executable (not into
// the library, which only the programs that ask for it would pull it from).
// Built from the same settings as the launcher's built-in key and URL.
#include "core/build_config.h"
#include "core/build_record.h"

static_assert(sizeof(KORVAN_PATCH_PUBLIC_KEY_HEX) - 1 == kBuildRecordKeyChars,
              "the patch public key must be 64 hex digits");
static_assert(sizeof(KORVAN_PATCH_BASE_URL) - 1 <= kMaxBuildRecordUrlBytes,
              "the patch base URL is longer than the build record holds");

extern const BuildRecordImage kLauncherBuildRecord;
__attribute__((section(".korvan"), used)) constinit const BuildRecordImage kLauncherBuildRecord =
    MakeBuildRecord(KORVAN_PATCH_PUBLIC_KEY_HEX, KORVAN_PATCH_BASE_URL);
