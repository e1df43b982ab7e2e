// korvan-patch publish GAME_DIR PATCH_DIR --key SECRET_FILE [--version TEXT] [--replace]
//
// Order of work, chosen so that a refusal never leaves anything on disk and
// a failure never leaves anything under PATCH_DIR's name:
//   1. arguments, key, folders: all checked before anything is created;
//   2. walk GAME_DIR and check every path against the launcher's rules and
//      the publisher's own (devices, ".korpart", letter case);
//   3. copy every file into a staging folder beside PATCH_DIR, hashing the
//      bytes as they are copied;
//   4. write manifest.txt and manifest.sig, parse and verify them again with
//      the launcher's own code, link the objects and write entry.txt
//      (object_store.h), flush everything to disk;
//   5. rename the staging folder into place (see InstallPatchFolder).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chunk_objects.h"
#include "command_args.h"
#include "content_checks.h"
#include "commands.h"
#include "fd_holder.h"
#include "file_digest.h"
#include "file_open.h"
#include "file_write.h"
#include "game_tree.h"
#include "interrupts.h"
#include "key_copy_scan.h"
#include "key_files.h"
#include "launcher_checks.h"
#include "launcher_file.h"
#include "manifest_writer.h"
#include "object_store.h"
#include "patch_diff.h"
#include "patch_folder.h"
#include "patch_manifest_file.h"
#include "progress_meter.h"
#include "publish_release_key.h"
#include "publish_rules.h"
#include "tool_output.h"
#include "update/entry_object.h"
#include "update/manifest.h"
#include "update/patch_limits.h"
#include "update/signature.h"

namespace {

const char kPublishHelp[] =
    "usage: korvan-patch publish GAME_DIR PATCH_DIR --key SECRET_FILE [--version TEXT] "
    "[--replace]\n"
    "                            [--release-public HEX_OR_FILE [--release-generation N]]\n"
    "\n"
    "Publishes every regular file below GAME_DIR as a signed patch in PATCH_DIR:\n"
    "  PATCH_DIR/manifest.txt   the file list the launcher reads\n"
    "  PATCH_DIR/manifest.sig   its Ed25519 signature, made with SECRET_FILE\n"
    "  PATCH_DIR/files/...      a copy of every file at its manifest path\n"
    "  PATCH_DIR/objects/SHA256 every file, manifest.txt and manifest.sig again under\n"
    "                           its SHA-256 (hard links: no second copy), for caches\n"
    "  PATCH_DIR/entry.txt      names the manifest and signature by their SHA-256\n"
    "\n"
    "The patch is built in a staging folder beside PATCH_DIR (folders above it are\n"
    "made as needed) and renamed into place only when it is complete and on disk.\n"
    "Nothing is written when a file name cannot be published (not printable ASCII,\n"
    "one of \\ : \" * < > ? | # %, a trailing dot or space, over 240 bytes, a Windows\n"
    "device or console name such as nul.txt, COM0 or CONIN$, a \".korpart\" leftover or\n"
    "\".korpart.digest\" record, a short-name form such as PROGRA~1, two names that\n"
    "differ only in letter case) or when GAME_DIR holds a symbolic link or a special\n"
    "file; every such file is named. Nothing is published when a file holds the\n"
    "secret key in any form (raw, hex, base64); every such file is named.\n"
    "\n"
    "Nothing is written either when GAME_DIR holds a file that belongs to each\n"
    "player (config/launcher_log.txt, launcher_cache.txt, launcher_lang.txt,\n"
    "valdor.cfg, locale.cfg, a \".old\" file beside the launcher), or a\n"
    "KorvanLauncher.exe (any folder, any letter case) that players could not use:\n"
    "one without a build record, one that trusts another key than SECRET_FILE's,\n"
    "one that trusts the development key of tests/keys, or one whose patch URL is a\n"
    "loopback, private or other non-public address. publish names the key and URL\n"
    "each shipped launcher will use.\n"
    "\n"
    "options:\n"
    "  --key SECRET_FILE  secret key file written by korvan-patch keygen\n"
    "  --version TEXT     text of the manifest's version line (UTF-8, one line)\n"
    "  --release-public HEX_OR_FILE  the release key this release trusts (its public\n"
    "                     half, or release_key.public of keygen --release): only\n"
    "                     release records it signs can make players install this\n"
    "                     release, and release switch needs it\n"
    "  --release-generation N  the release key's generation (1 to 999999999): the\n"
    "                     one --against names for the same key, one more for a new\n"
    "                     key, 1 without --against\n"
    "  --replace          replace a PATCH_DIR that already holds something; it takes\n"
    "                     turns with other commands replacing PATCH_DIR (the lock file\n"
    "                     .NAME.lock beside it, waiting up to 600 s) and gives up,\n"
    "                     publishing nothing, when PATCH_DIR was replaced meanwhile\n"
    "  --against OLD_PATCH  hard-link the files whose bytes OLD_PATCH already has\n"
    "                     instead of copying them (same file system), and at the end\n"
    "                     print what players of OLD_PATCH will download (as\n"
    "                     korvan-patch diff OLD_PATCH PATCH_DIR does)\n"
    "  --allow-development  accept launchers with the development key or a\n"
    "                     non-public URL: for test servers and the demo only\n"
    "  -h, --help         show this text\n";

// Removes the staging folder on every path that does not install it, still
// holding it (the lock is released after the removal).
struct StagingHolder {
  std::string path;
  FolderLock lock;
  StagingHolder() = default;
  StagingHolder(const StagingHolder&) = delete;
  StagingHolder& operator=(const StagingHolder&) = delete;
  ~StagingHolder() {
    if (!path.empty() && !RemoveFolderTree(path)) {
      ToolError("could not remove the staging folder %s; delete it by hand",
                Quoted(path).c_str());
    }
  }
};

struct PublishRequest {
  std::string game_dir;
  PatchTarget target;
  std::optional<std::string> version;
  bool replace = false;
  bool allow_development = false;  // ship launchers with the test key or a local server
  std::string against;  // OLD_PATCH for the closing summary, empty without one
  std::optional<ReleaseKeyRequest> release_key;  // --release-public, with --release-generation
};

// What stands at PATCH_DIR, to tell whether another command replaced it
// meanwhile: every publish puts a new folder there.
struct TargetIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const TargetIdentity&) const = default;
};

TargetIdentity IdentityOf(const PatchTarget& target) {
  struct stat info;
  if (lstat(target.path.c_str(), &info) != 0) return TargetIdentity();
  return TargetIdentity{true, info.st_dev, info.st_ino};
}

bool TargetUnchanged(const PatchTarget& target, const TargetIdentity& at_start) {
  if (IdentityOf(target) == at_start) return true;
  ToolError("PATCH_DIR %s was replaced by another command since this publish started; it is not "
            "replaced again: nothing was published (publish again to replace what is there now)",
            Quoted(target.given).c_str());
  return false;
}

// publish --replace takes turns with every command that replaces what is
// served there: it holds the lock file ".NAME.lock" beside PATCH_DIR, the
// one the release commands hold beside a served link, from its copying to
// its end. One that waited, or that finds PATCH_DIR replaced since it
// started, gives up: replacing that patch now would undo another
// operator's publish without a word.
bool TakeReplaceTurn(const PatchTarget& target, const TargetIdentity& at_start, FolderLock* lock) {
  const ServedLink beside{target.given, target.parent, target.name, target.path};
  std::string error;
  if (!TakeServedLinkLock(beside, "publish --replace", kDefaultLockWaitSeconds, lock, &error)) {
    ToolError("%s", error.c_str());
    return false;
  }
  return TargetUnchanged(target, at_start);
}

bool IsSameFile(const GameFile& file, const SecretKey& key) {
  return file.device == key.file_device && file.inode == key.file_inode;
}

// Step 2: everything that makes the patch impossible, all at once.
std::vector<std::string> CheckGameFiles(const std::vector<GameFile>& files, const SecretKey& key) {
  std::vector<std::string> problems;
  std::vector<std::string> paths;
  for (const GameFile& file : files) {
    if (IsSameFile(file, key)) {
      problems.push_back(Quoted(file.path) +
                         " is the secret key file itself; keep the key outside GAME_DIR");
    }
    const std::string problem = PublishPathProblem(file.path);
    if (!problem.empty()) problems.push_back(Quoted(file.path) + " " + problem);
    const std::string player_problem = PerPlayerFileProblem(file.path);
    if (!player_problem.empty()) problems.push_back(Quoted(file.path) + " " + player_problem);
    paths.push_back(file.path);
  }
  for (const std::string& clash : LetterCaseClashes(paths)) problems.push_back(clash);
  return problems;
}

// Still step 2: the launchers that would be shipped, read and judged before
// anything is written. What was judged is remembered by digest, so the copy
// can make sure it ships those very bytes.
struct CheckedLauncher {
  std::string path;
  LauncherFile file;
};

std::vector<std::string> CheckLaunchers(int game_fd, const std::vector<GameFile>& files,
                                        const std::string& public_hex, bool allow_development,
                                        std::vector<CheckedLauncher>* launchers) {
  std::vector<std::string> problems;
  for (const GameFile& file : files) {
    if (!IsLauncherPath(file.path)) continue;
    CheckedLauncher launcher{file.path, {}};
    FdHolder fd;
    fd.fd = OpenBeneath(game_fd, file.path);
    std::string problem;
    if (fd.fd < 0) {
      problems.push_back("cannot open " + Quoted(file.path) + " in GAME_DIR: " + ErrnoText(errno));
    } else if (!ReadLauncherFile(fd.fd, &launcher.file, &problem)) {
      problems.push_back(UnreadableLauncherProblem(file.path, problem, public_hex));
    } else {
      for (const std::string& refusal :
           LauncherProblems(file.path, launcher.file, public_hex, allow_development)) {
        problems.push_back(refusal);
      }
      launchers->push_back(std::move(launcher));
    }
  }
  return problems;
}

// The news and links files as the players' launchers will read them. Their
// faults are warnings: the launcher falls back to its defaults, it is not
// harmed, and an operator may mean to publish the rest anyway.
ContentReport CheckGameContent(int game_fd, const std::vector<GameFile>& files) {
  std::vector<PatchFileInfo> infos;
  for (const GameFile& file : files) infos.push_back({file.path, file.size});
  std::optional<ContentFile> found[2];
  const char* const wanted[2] = {kNewsPath, kLinksPath};
  ContentReport read_faults;
  for (int i = 0; i < 2; ++i) {
    const std::string path = FindContentPath(infos, wanted[i]);
    if (path.empty()) continue;
    FdHolder fd;
    fd.fd = OpenBeneath(game_fd, path);
    ContentFile file{path, std::string()};
    std::string error = fd.fd < 0 ? ErrnoText(errno) : std::string();
    if (fd.fd >= 0 && ReadContentBytes(fd.fd, &file.bytes, &error)) {
      found[i] = std::move(file);
    } else {
      read_faults.warnings.push_back(Quoted(path) + " cannot be read: " + error);
      found[i] = ContentFile{path, std::string()};
    }
  }
  ContentReport report = CheckContentFiles(infos, found[0], found[1]);
  for (std::string& fault : read_faults.warnings) report.warnings.push_back(std::move(fault));
  return report;
}

bool WriteWholeFile(int folder_fd, const char* name, const std::string& text,
                    std::string* error) {
  FdHolder file;
  file.fd = CreateWithBytes(folder_fd, name, text);
  if (file.fd < 0 || fsync(file.fd) != 0) {
    *error = std::string("cannot write ") + name + ": " + ErrnoText(errno);
    return false;
  }
  return true;
}

// Creates the folders of a path below files/, remembering which exist.
bool MakeParentFolders(int files_fd, const std::string& path, std::set<std::string>* made,
                       std::string* error) {
  for (size_t slash = path.find('/'); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (made->count(folder) != 0) continue;
    if (mkdirat(files_fd, folder.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = "cannot create folder files/" + Quoted(folder) + ": " + ErrnoText(errno);
      return false;
    }
    made->insert(folder);
  }
  return true;
}

// Step 3: copy and hash. The entries come out in the order of files.
// A file whose bytes the previous release already has is hard-linked from
// there instead (hashed first, read back after linking), so a release costs
// the disk of what changed and an unchanged file keeps its object's name.
// Every file of at least kChunkedFileMinBytes is cut into its chunk list in
// the same pass, and its list and index go into objects/ (objects_fd) at once,
// so memory holds one file's list at a time. Every file's bytes are searched
// for the secret key as they are read; the files that hold it are all named,
// and nothing is published.
struct ChunkTally {
  size_t files = 0;
  size_t objects_linked = 0;  // from the previous release
};

bool CopyGameFiles(int game_fd, int files_fd, int objects_fd, const std::vector<GameFile>& files,
                   const KeyCopyPatterns& key_forms, const std::vector<CheckedLauncher>& launchers,
                   PreviousRelease* previous, ProgressMeter* meter, std::set<std::string>* folders,
                   std::vector<ManifestEntry>* entries, size_t* linked, ChunkTally* chunked,
                   std::string* error) {
  std::map<std::string, std::string> checked;  // launcher path -> digest of what was checked
  for (const CheckedLauncher& launcher : launchers) {
    checked[launcher.path] = launcher.file.sha256_hex;
  }
  BlockBuffer buffer;
  size_t key_copies = 0;
  for (const GameFile& file : files) {
    if (!MakeParentFolders(files_fd, file.path, folders, error)) return false;
    FdHolder source;
    source.fd = OpenBeneath(game_fd, file.path);
    struct stat info;
    if (source.fd < 0 || fstat(source.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      *error = "cannot open " + Quoted(file.path) + " in GAME_DIR" +
               (source.fd < 0 ? ": " + ErrnoText(errno) : std::string(": not a regular file"));
      return false;
    }
    FileDigest digest;
    std::string copy_error;
    bool shared = false;
    // The scan of the pass whose bytes are published: the copy, or the
    // first reading of a file that is then shared (its object's digest is
    // that reading's).
    KeyCopyScan scan{&key_forms};
    ChunkList chunks;
    ChunkList* wanted = static_cast<uint64_t>(info.st_size) >= kChunkedFileMinBytes ? &chunks : nullptr;
    if (previous->sizes.count(static_cast<uint64_t>(info.st_size)) != 0 &&
        !previous->links_refused) {
      FileDigest first;
      if (!DigestFile(source.fd, -1, &buffer, nullptr, &first, &copy_error, nullptr, nullptr,
                      &scan)) {
        *error = "reading " + Quoted(file.path) + ": " + copy_error;
        return false;
      }
      shared = LinkFromPrevious(previous, first.sha256_hex, first.size, files_fd, file.path,
                                &buffer, &digest, wanted);
      if (shared) {
        AddProgressBytes(meter, digest.size);
        *linked += 1;
      } else if (lseek(source.fd, 0, SEEK_SET) != 0) {
        *error = "cannot read " + Quoted(file.path) + " again: " + ErrnoText(errno);
        return false;
      }
      if (!shared) scan = KeyCopyScan{&key_forms};
    }
    if (!shared) {
      FdHolder copy;
      copy.fd = openat(files_fd, file.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (copy.fd < 0) {
        *error = "cannot create files/" + Quoted(file.path) + ": " + ErrnoText(errno);
        return false;
      }
      if (!DigestFile(source.fd, copy.fd, &buffer, meter, &digest, &copy_error, wanted, nullptr,
                      &scan)) {
        *error = "copying " + Quoted(file.path) + ": " + copy_error;
        return false;
      }
      // Start writing the copy out now, while the next files are hashed; the
      // single syncfs after the copy waits for all of it (see FlushStaging).
      sync_file_range(copy.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    if (scan.found) {
      BreakProgressLine(meter);
      ToolError("%s is or holds a copy of the secret key file (its secret half, %s); it is not published",
                Quoted(file.path).c_str(), scan.found);
      ++key_copies;
    }
    auto launcher = checked.find(file.path);
    if (launcher != checked.end() && launcher->second != digest.sha256_hex) {
      *error = Quoted(file.path) + " changed after its key and URL were checked";
      return false;
    }
    ChunkIndexName index;
    if (wanted != nullptr && digest.size >= kChunkedFileMinBytes) {
      if (!StoreChunkObjects(objects_fd, previous->objects_fd, chunks, &index, &chunked->objects_linked,
                             &copy_error)) {
        *error = "the chunk list of " + Quoted(file.path) + ": " + copy_error;
        return false;
      }
      chunked->files += 1;
    }
    entries->push_back({digest.sha256_hex, digest.size, file.path, index.hash, index.size});
    AddProgressFile(meter);
  }
  if (key_copies > 0) {
    *error = std::to_string(key_copies) + " file(s) in GAME_DIR hold the secret key";
    return false;
  }
  return true;
}

// Step 4's proof: the launcher's own parser and signature check accept what
// was written, and read back exactly the entries and release key that were meant.
bool LauncherAccepts(const std::string& manifest, const std::string& signature,
                     const std::string& public_hex, const ManifestHead& head,
                     const std::vector<ManifestEntry>& entries) {
  if (!VerifyManifestSignatureWithKey(manifest, signature, public_hex)) return false;
  PatchManifest parsed;
  if (!ParseManifest(manifest, &parsed)) return false;
  if (parsed.version != head.version.value_or(std::string())) return false;
  if (parsed.release_key != head.release_key ||
      parsed.release_key_generation != head.release_key_generation)
    return false;
  if (parsed.entries.size() != entries.size()) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const ManifestEntry& a = parsed.entries[i];
    const ManifestEntry& b = entries[i];
    if (a.hash != b.hash || a.size != b.size || a.path != b.path || a.chunks_hash != b.chunks_hash ||
        a.chunks_size != b.chunks_size)
      return false;
  }
  return true;
}

// One fsync per copied file made publishing 20,000 small files three times
// slower than hashing them. syncfs on the staging folder, opened before the
// first copy, flushes the whole file system once and, since Linux 5.8,
// reports any write-back error that happened after that opening.
bool FlushStaging(int staging_fd, const std::string& files_root,
                  const std::set<std::string>& folders, std::string* error) {
  if (syncfs(staging_fd) != 0) {
    *error = "cannot flush the copied files to disk: " + ErrnoText(errno);
    return false;
  }
  for (const std::string& folder : folders) {
    if (!SyncPath(files_root + "/" + folder)) {
      *error = "cannot flush folder files/" + Quoted(folder) + " to disk: " + ErrnoText(errno);
      return false;
    }
  }
  if (!SyncPath(files_root)) {
    *error = "cannot flush folder files to disk: " + ErrnoText(errno);
    return false;
  }
  return true;
}

bool ParseRequest(int argc, char** argv, PublishRequest* request, std::string* key_path,
                  int* exit_code) {
  CommandArgs args;
  if (const std::optional<int> done = ReadCommandLine("publish", argc, argv, 2,
                                                      {{"key", true},
                                                       {"version", true, true},
                                                       {"replace", false},
                                                       {"against", true},
                                                       {"release-public", true},
                                                       {"release-generation", true},
                                                       {"allow-development", false}},
                                                      kPublishHelp, &args)) {
    *exit_code = *done;
    return false;
  }
  if (args.positionals.size() != 2) {
    ToolError("publish needs GAME_DIR and PATCH_DIR (got %zu folder arguments); see "
              "korvan-patch publish --help",
              args.positionals.size());
    *exit_code = kExitUsage;
    return false;
  }
  if (!HasOption(args, "key")) {
    ToolError("publish needs --key SECRET_FILE (the secret key file from korvan-patch keygen)");
    *exit_code = kExitUsage;
    return false;
  }
  if (HasOption(args, "version")) {
    const std::string problem = VersionTextProblem(OptionValue(args, "version"));
    if (!problem.empty()) {
      ToolError("the --version text %s; it must be one line of UTF-8 text", problem.c_str());
      *exit_code = kExitUsage;
      return false;
    }
    request->version = OptionValue(args, "version");
  }
  request->game_dir = args.positionals[0];
  request->replace = HasOption(args, "replace");
  request->allow_development = HasOption(args, "allow-development");
  request->against = OptionValue(args, "against");
  if (HasOption(args, "release-public")) {
    request->release_key = ReleaseKeyRequest{OptionValue(args, "release-public"), std::nullopt};
    if (HasOption(args, "release-generation"))
      request->release_key->generation = OptionValue(args, "release-generation");
  } else if (HasOption(args, "release-generation")) {
    ToolError("--release-generation goes with --release-public (the release key it numbers)");
    *exit_code = kExitUsage;
    return false;
  }
  *key_path = OptionValue(args, "key");
  std::string error;
  if (!ResolvePatchTarget(args.positionals[1], &request->target, &error)) {
    ToolError("%s", error.c_str());
    *exit_code = kExitFailed;
    return false;
  }
  return true;
}

std::string RealPathOf(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::string();
  std::string out = resolved;
  free(resolved);
  return out;
}

}  // namespace

int RunPublish(int argc, char** argv) {
  PublishRequest request;
  std::string key_path;
  int exit_code = kExitFailed;
  if (!ParseRequest(argc, argv, &request, &key_path, &exit_code)) return exit_code;
  const PatchTarget& target = request.target;

  // Step 1.
  SecretKey key;
  std::string error;
  if (!LoadSecretKey(key_path, &key, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  const std::string public_hex = PublicKeyHex(key);
  KeyCopyPatterns key_forms;
  {
    unsigned char seed[crypto_sign_SEEDBYTES];
    crypto_sign_ed25519_sk_to_seed(seed, key.bytes);
    MakeKeyCopyPatterns(seed, &key_forms);
    sodium_memzero(seed, sizeof seed);
  }
  // Read now: OLD_PATCH may be PATCH_DIR itself, replaced below.
  PatchManifest against;
  if (!request.against.empty() && !ReadPatchManifest(request.against, &against, &error)) {
    struct stat info;
    const bool nothing_there = lstat(request.against.c_str(), &info) != 0 && errno == ENOENT;
    ToolError("--against: %s%s", error.c_str(),
              nothing_there ? " (nothing is served there yet: leave --against out for the "
                              "first release)"
                            : "");
    return kExitFailed;
  }
  // Opened now for the same reason: its files are shared, not copied, where
  // the bytes are the same.
  FdHolder against_dir;
  FdHolder against_objects;
  PreviousRelease previous;
  if (!request.against.empty()) {
    against_dir.fd = open(request.against.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (against_dir.fd < 0) {
      ToolError("--against: cannot open %s: %s", Quoted(request.against).c_str(),
                ErrnoText(errno).c_str());
      return kExitFailed;
    }
    previous.root_fd = against_dir.fd;
    IndexPreviousRelease(against, &previous);
    against_objects.fd = openat(against_dir.fd, std::string(kObjectsFolder).c_str(),
                                O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    previous.objects_fd = against_objects.fd;  // -1 for a release without objects/
  }
  ManifestHead head;
  head.version = request.version;
  std::string release_key_note;
  if (request.release_key &&
      !ChooseReleaseKey(*request.release_key, public_hex, request.against.empty() ? nullptr : &against,
                        &head, &release_key_note, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }

  FdHolder game;
  game.fd = open(request.game_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (game.fd < 0) {
    ToolError("cannot open GAME_DIR %s: %s", Quoted(request.game_dir).c_str(),
              ErrnoText(errno).c_str());
    return kExitFailed;
  }
  const std::string game_real = RealPathOf(request.game_dir);
  if (game_real.empty() || PathIsWithin(target.path, game_real) ||
      PathIsWithin(game_real, target.path)) {
    ToolError("PATCH_DIR %s and GAME_DIR %s must be separate folders, neither inside the other",
              Quoted(target.given).c_str(), Quoted(request.game_dir).c_str());
    return kExitFailed;
  }
  if (PathIsWithin(RealPathOf(key_path), target.path)) {
    ToolError("the secret key file lies inside PATCH_DIR %s; keep it outside the patch server's "
              "folders", Quoted(target.given).c_str());
    return kExitFailed;
  }
  TargetState state;
  if (!InspectPatchTarget(target, &state, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  if (state == TargetState::kFullFolder && !request.replace) {
    ToolError("PATCH_DIR %s already holds files; give --replace to replace that patch, or "
              "publish into a new folder (see docs/publishing.md)", Quoted(target.given).c_str());
    return kExitFailed;
  }
  const TargetIdentity target_at_start = IdentityOf(target);

  // Step 2.
  std::vector<GameFile> files;
  std::vector<std::string> problems;
  WalkGameTree(game.fd, &files, &problems);
  // Byte order of the whole path, the order of the manifest's file lines.
  std::sort(files.begin(), files.end(),
            [](const GameFile& a, const GameFile& b) { return a.path < b.path; });
  for (const std::string& problem : CheckGameFiles(files, key)) problems.push_back(problem);
  std::vector<CheckedLauncher> launchers;
  for (const std::string& problem :
       CheckLaunchers(game.fd, files, public_hex, request.allow_development, &launchers)) {
    problems.push_back(problem);
  }
  if (!problems.empty()) {
    for (const std::string& problem : problems) ToolError("%s", problem.c_str());
    ToolError("%zu problem(s) in GAME_DIR %s; nothing was written", problems.size(),
              Quoted(request.game_dir).c_str());
    return kExitFailed;
  }
  if (files.empty()) {
    ToolError("GAME_DIR %s holds no files; the launcher refuses a manifest without files",
              Quoted(request.game_dir).c_str());
    return kExitFailed;
  }
  std::vector<std::string> paths;
  std::vector<uint64_t> sizes;
  uint64_t total_bytes = 0;
  for (const GameFile& file : files) {
    paths.push_back(file.path);
    sizes.push_back(file.size);
    total_bytes += file.size;
  }
  const size_t manifest_length = ManifestTextLength(head, paths, sizes);
  if (manifest_length > kManifestCapBytes) {
    ToolError("the manifest would be %zu bytes, more than the %zu the launcher downloads; "
              "publish fewer files or shorter paths", manifest_length, kManifestCapBytes);
    return kExitFailed;
  }

  // Step 3.
  CatchInterrupts();
  if (!CreateMissingParents(target, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  FolderLock replace_turn;
  if (request.replace && !TakeReplaceTurn(target, target_at_start, &replace_turn)) return kExitFailed;
  StagingHolder staging;
  if (!MakeStagingFolder(target, &staging.path, &staging.lock, &error)) {
    ToolError("%s", error.c_str());
    return kExitFailed;
  }
  FdHolder staging_dir;
  staging_dir.fd = open(staging.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FdHolder files_dir;
  if (staging_dir.fd >= 0 && mkdirat(staging_dir.fd, "files", 0755) == 0) {
    files_dir.fd = openat(staging_dir.fd, "files", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  FdHolder objects_dir;
  const std::string objects_name(kObjectsFolder);
  if (staging_dir.fd >= 0 && mkdirat(staging_dir.fd, objects_name.c_str(), 0755) == 0) {
    objects_dir.fd = openat(staging_dir.fd, objects_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (files_dir.fd < 0 || objects_dir.fd < 0) {
    ToolError("cannot prepare the staging folder %s: %s", Quoted(staging.path).c_str(),
              ErrnoText(errno).c_str());
    return kExitFailed;
  }
  ToolNote("publishing %zu files (%s) from %s, signed by public key %s", files.size(),
           ByteCountText(total_bytes).c_str(), Quoted(request.game_dir).c_str(),
           public_hex.c_str());
  const ContentReport content = CheckGameContent(game.fd, files);
  for (const std::string& note : content.notes) ToolNote("%s", note.c_str());
  for (const std::string& warning : content.warnings) ToolNote("warning: %s", warning.c_str());
  for (const CheckedLauncher& launcher : launchers) {
    ToolNote("shipping launcher %s: key %s, url %s", Quoted(launcher.path).c_str(),
             launcher.file.record.key_hex.c_str(), Quoted(launcher.file.record.base_url).c_str());
  }
  if (launchers.empty()) {
    ToolNote("no launcher (%s) in this patch", std::string(kLauncherFileName).c_str());
  }
  if (!release_key_note.empty()) {
    ToolNote("%s", release_key_note.c_str());
  } else {
    ToolNote("warning: no --release-public: this release trusts no release key, so release "
             "switch refuses it, and launchers that ever took a release record never install it");
  }
  ProgressMeter meter;
  StartProgress(&meter, "publishing", files.size(), total_bytes);
  std::set<std::string> folders;
  std::vector<ManifestEntry> entries;
  size_t linked = 0;
  ChunkTally chunked;
  if (!CopyGameFiles(game.fd, files_dir.fd, objects_dir.fd, files, key_forms, launchers, &previous,
                     &meter, &folders, &entries, &linked, &chunked, &error)) {
    BreakProgressLine(&meter);
    ToolError("%s; nothing was published", error.c_str());
    return kExitFailed;
  }
  PrintProgressSummary(&meter, "copied and hashed");
  if (chunked.files > 0) {
    ToolNote("%zu file(s) of %s or more cut into chunk lists, so players fetch only their changed "
             "chunks%s", chunked.files, ByteCountText(kChunkedFileMinBytes).c_str(),
             chunked.objects_linked > 0
                 ? (" (" + std::to_string(chunked.objects_linked) + " list object(s) linked from " +
                    Quoted(request.against) + ")").c_str()
                 : "");
  }
  if (!request.against.empty()) {
    ToolNote("%zu of %zu files unchanged since %s: linked, not copied%s", linked, entries.size(),
             Quoted(request.against).c_str(),
             previous.links_refused ? " (hard links refused there: the rest was copied)" : "");
  }

  // Step 4.
  const std::string manifest = ManifestText(head, entries);
  if (manifest.size() > kManifestCapBytes) {
    ToolError("the manifest came to %zu bytes, more than the %zu the launcher downloads; "
              "nothing was published", manifest.size(), kManifestCapBytes);
    return kExitFailed;
  }
  const std::string signature = SignatureFileText(manifest, key);
  std::string entry_text;
  if (!LauncherAccepts(manifest, signature, public_hex, head, entries)) {
    ToolError("the launcher's own checks refuse the manifest just written; nothing was "
              "published (please report this)");
    return kExitFailed;
  }
  if (!WriteWholeFile(staging_dir.fd, "manifest.txt", manifest, &error) ||
      !WriteWholeFile(staging_dir.fd, "manifest.sig", signature, &error) ||
      !LinkObjectLayout(staging_dir.fd, entries, manifest, signature, &entry_text, &error) ||
      !WriteWholeFile(staging_dir.fd, std::string(kEntryFileName).c_str(), entry_text, &error) ||
      !FlushStaging(staging_dir.fd, staging.path + "/files", folders, &error)) {
    ToolError("%s; nothing was published", error.c_str());
    return kExitFailed;
  }
  // mkdtemp made the staging folder private; the web server must read it.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(staging_dir.fd, 0755 & ~mask) != 0 || fsync(staging_dir.fd) != 0) {
    ToolError("cannot finish the staging folder %s: %s", Quoted(staging.path).c_str(),
              ErrnoText(errno).c_str());
    return kExitFailed;
  }
  if (InterruptRequested()) {
    ToolError("interrupted; nothing was published");
    return kExitFailed;
  }

  // Step 5.
  if (request.replace && !TargetUnchanged(target, target_at_start)) return kExitFailed;
  std::string note;
  if (!InstallPatchFolder(staging.path, target, request.replace, &error, &note)) {
    ToolError("%s; nothing was published", error.c_str());
    return kExitFailed;
  }
  staging.path.clear();  // it is PATCH_DIR now
  if (!note.empty()) std::fputs(note.c_str(), stderr);
  // The version text was checked to be one line of UTF-8 without control bytes.
  const std::string version_note =
      request.version ? ", version \"" + *request.version + "\"" : std::string();
  ToolNote("published %zu files to %s (manifest %zu bytes, %.0f %% of the %zu the launcher "
           "accepts%s)", entries.size(), Quoted(target.given).c_str(), manifest.size(),
           100.0 * static_cast<double>(manifest.size()) / kManifestCapBytes, kManifestCapBytes,
           version_note.c_str());
  // Past four fifths, say how many more files of these paths' length fit.
  if (manifest.size() * 5 > kManifestCapBytes * 4 && !entries.empty()) {
    const size_t per_file = manifest.size() / entries.size();
    ToolNote("the manifest is near the launcher's limit: about %zu more files with paths "
             "like these would fit", (kManifestCapBytes - manifest.size()) / per_file);
  }
  if (!request.against.empty()) {
    PatchManifest published;
    published.version = request.version.value_or(std::string());
    published.entries = entries;
    PrintPatchDiff(DiffManifests(against, published), against.version, published.version,
                   stdout);
  }
  return kExitOk;
}
