/*
 * Turns the release commands' shared options into checked values and prints the reason when one is
 * refused. FindPatchKey looks for the patch key in the option, then in the link's switch record,
 * then in the launchers the release ships, and passes the first two through TakePublicKey.
 * LockServedLink and TakeRecordSigning also set an exit code, which separates a badly written
 * option from an operation that failed.
 */
#include "release_options.h"

#include <fcntl.h>

#include <climits>
#include <cstdlib>
#include <set>

#include "fd_holder.h"
#include "file_open.h"
#include "launcher_checks.h"
#include "launcher_file.h"
#include "patch_folder.h"
#include "patch_manifest_file.h"
#include "release_issue.h"
#include "tool_output.h"

namespace {

// Follows links, so a key file reached through a link is judged by where it really lies. An empty
// result means the path could not be resolved.
std::string RealPathOf(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// The keys the launchers shipped in a release trust; empty when it ships none.
std::set<std::string> ShippedLauncherKeys(const std::string& release_dir) {
  // Failures are swallowed: an unreadable manifest, folder or launcher simply adds no key. Being a
  // set, it counts several launchers with the same key once.
  std::set<std::string> keys;
  PatchManifest manifest;
  std::string ignored;
  if (!ReadPatchManifest(release_dir, &manifest, &ignored)) return keys;
  FdHolder folder;
  folder.fd = open(release_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (folder.fd < 0) return keys;
  for (const ManifestEntry& entry : manifest.entries) {
    if (!IsLauncherPath(entry.path)) continue;
    FdHolder file;
    file.fd = OpenRegularBeneath(folder.fd, "files/" + entry.path, &ignored);
    LauncherFile launcher;
    if (file.fd >= 0 && ReadLauncherFile(file.fd, &launcher, &ignored)) keys.insert(launcher.record.key_hex);
  }
  return keys;
}

}  // namespace

// With required false, an empty key is a valid outcome: this returns true with *key empty, and the
// caller must cope with having none. An option given with an empty value does not fall back to
// fallback.
bool TakePublicKey(const CommandArgs& args, const std::string& fallback, bool required,
                   std::string* key) {
  if (HasOption(args, "public-key")) {
    *key = OptionValue(args, "public-key");
  } else {
    *key = fallback;
  }
  if (key->empty() && !required) return true;
  if (key->empty()) {
    ToolError("release: --public-key HEX is needed (the 64 hex digits keygen printed)");
    return false;
  }
  if (!IsPublicKeyHex(*key)) {
    ToolError(
        "release: the public key must be exactly 64 lowercase hex digits, as keygen "
        "printed them (got %zu characters)",
        key->size());
    return false;
  }
  return true;
}

// The first source that has a key decides. A malformed option or recorded key is refused by
// TakePublicKey, not passed over for the next source, while a switch record that is absent,
// unreadable or without a key counts as none.
bool FindPatchKey(const CommandArgs& args, const ServedLink& link, const std::string& release_dir,
                  const char* command, std::string* key) {
  if (HasOption(args, "public-key")) return TakePublicKey(args, std::string(), true, key);
  SwitchRecord record;
  bool exists = false;
  std::string ignored;
  if (ReadSwitchRecord(link, &record, &exists, &ignored) && exists && !record.public_key.empty())
    return TakePublicKey(args, record.public_key, true, key);
  const std::set<std::string> keys = ShippedLauncherKeys(release_dir);
  // Two launchers that trust the same key leave one entry and pass; two that trust different keys
  // leave two, and the user has to choose.
  if (keys.size() == 1 && IsPublicKeyHex(*keys.begin())) {
    *key = *keys.begin();
    ToolNote("%s: checking with the patch key %s that the release's launcher trusts (give "
             "--public-key to name it)", command, key->c_str());
    return true;
  }
  ToolError("%s: --public-key HEX is needed (the 64 hex digits keygen printed): nothing was "
            "switched beside %s yet, and the release ships %s", command, Quoted(link.given).c_str(),
            keys.empty() ? "no launcher whose key could stand in" : "launchers that trust different keys");
  return false;
}

bool LockServedLink(const CommandArgs& args, const ServedLink& link, const char* command,
                    FolderLock* lock, int* exit_code) {
  int wait_seconds = kDefaultLockWaitSeconds;
  if (HasOption(args, "wait")) {
    const std::string& text = OptionValue(args, "wait");
    // At most six digits keeps the value within int for atoi, which does not report overflow. The
    // digits-only test also refuses "-1" and "5s", while "0" is accepted.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
      ToolError("%s: --wait needs a number of seconds (0 to 999999)", command);
      *exit_code = kExitUsage;
      return false;
    }
    wait_seconds = std::atoi(text.c_str());
  }
  std::string error;
  if (!TakeServedLinkLock(link, command, wait_seconds, lock, &error)) {
    ToolError("%s: %s", command, error.c_str());
    *exit_code = kExitFailed;
    return false;
  }
  return true;
}

// *exit_code is set ahead of the checks: usage while the options are read, failure from the key
// file on. It therefore holds a failure code even when this returns true, and should be read only
// on false.
bool TakeRecordSigning(const CommandArgs& args, const ServedLink& link, const std::string& release_dir,
                       const char* command, RecordSigning* signing, int* exit_code) {
  *exit_code = kExitUsage;
  if (!HasOption(args, "release-key")) {
    ToolError("%s needs --release-key FILE (release_key.secret from korvan-patch keygen "
              "--release): every release served carries a release record signed with it", command);
    return false;
  }
  signing->valid_for = kDefaultValidForSeconds;
  if (HasOption(args, "valid-for") && !ParseDuration(OptionValue(args, "valid-for"), &signing->valid_for)) {
    ToolError("%s: --valid-for needs a duration such as 90s, 45m, 12h or 30d, at most %lld days "
              "(got %s)", command, static_cast<long long>(kMaxValidForSeconds / 86400),
              Quoted(OptionValue(args, "valid-for")).c_str());
    return false;
  }
  *exit_code = kExitFailed;
  signing->key_path = OptionValue(args, "release-key");
  std::string error;
  if (!LoadSecretKey(signing->key_path, &signing->key, &error)) {
    ToolError("%s: %s", command, error.c_str());
    return false;
  }
  const std::string key_real = RealPathOf(signing->key_path);
  // release_dir is resolved first, so a link to a release is compared as the folder it leads to;
  // if it cannot be resolved, its empty string is skipped and only the link's folder is tested.
  for (const std::string& served : {RealPathOf(release_dir), link.folder}) {
    if (!served.empty() && PathIsWithin(key_real, served)) {
      ToolError("%s: the release key file %s lies inside %s, which a web server may serve; keep "
                "it outside the served folders", command, Quoted(signing->key_path).c_str(),
                Quoted(served).c_str());
      return false;
    }
  }
  return true;
}
