// korvan-patch verify PATCH_DIR --public-key HEX
//
// Checks a patch folder the way the launcher will see it: the signature with
// the given key, the manifest with the launcher's parser, then every listed
// file under files/ by size and SHA-256. Each problem is one line on standard
// output; the exit code is 0 only when there is none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "bucket_commands.h"
#include "chunk_objects.h"
#include "command_args.h"
#include "content_checks.h"
#include "commands.h"
#include "fd_holder.h"
#include "file_digest.h"
#include "file_open.h"
#include "key_files.h"
#include "launcher_checks.h"
#include "launcher_file.h"
#include "object_store.h"
#include "patch_verify.h"
#include "progress_meter.h"
#include "publish_rules.h"
#include "release_entries.h"
#include "s3_client.h"
#include "tool_output.h"
#include "update/manifest.h"
#include "update/content_hash.h"
#include "update/patch_limits.h"
#include "update/release_record.h"
#include "update/signature.h"

namespace {

const char kVerifyHelp[] =
    "usage: korvan-patch verify PATCH_DIR --public-key HEX [--allow-development]\n"
    "\n"
    "Checks a published patch as the launcher built with that public key will:\n"
    "manifest.sig must verify manifest.txt, manifest.txt must parse with the\n"
    "launcher's own parser and stay within its size limits, every path must be\n"
    "one a Windows folder can hold, and every listed file must exist under\n"
    "PATCH_DIR/files/ with the listed size and SHA-256. Where PATCH_DIR has entry.txt,\n"
    "it must name manifest.txt and manifest.sig, and objects/SHA256 must hold them and\n"
    "every listed file. Where it has release.txt, it must be a release record that\n"
    "names them too, signed by the release key manifest.txt names (one past its\n"
    "expiry is a warning). No file may belong to each\n"
    "player (config/launcher_log.txt, valdor.cfg, ...), and every KorvanLauncher.exe\n"
    "must carry a build record trusting HEX, not the development key, with a public\n"
    "patch URL. Each problem is printed on standard output; the exit code is 0 only\n"
    "when there is none.\n"
    "\n"
    "PATCH_DIR may be s3://BUCKET/PREFIX/ (credentials from AWS_ACCESS_KEY_ID and\n"
    "AWS_SECRET_ACCESS_KEY): the record, the manifest it names and the presence,\n"
    "size and Cache-Control of every object, by listing and HEAD, downloading no file.\n"
    "\n"
    "options:\n"
    "  --public-key HEX  64 lowercase hex digits (korvan-patch keygen printed them)\n"
    "  --allow-development  accept launchers with the development key or a\n"
    "                    non-public URL: for test servers and the demo only\n"
    "  -h, --help        show this text\n";

// Files larger than this are not read into memory at all.
constexpr size_t kReadLimit = 64u << 20;

// The tally that the checks in one run share. Only count makes a run fail; warnings are kept apart
// so that the summary can mention them. With print off, both are still counted, so a caller that
// wants only the numbers gets the same result.
struct Problems {
  size_t count = 0;
  size_t warnings = 0;
  bool print = true;
  ProgressMeter* meter = nullptr;
  void Add(const std::string& text) {
    ++count;
    Print("problem", text);
  }
  // What publish only warns about stays a warning here, so that the two
  // commands never disagree on whether a patch may be served.
  void Warn(const std::string& text) {
    ++warnings;
    Print("warning", text);
  }
  // While a meter is set, its progress line is broken off first, so that a problem starts on its
  // own line. The flush sends each line out at once instead of leaving it in the buffer during a
  // long hashing pass.
  void Print(const char* kind, const std::string& text) const {
    if (!print) return;
    if (meter != nullptr) BreakProgressLine(meter);
    std::printf("%s: %s\n", kind, text.c_str());
    std::fflush(stdout);
  }
};

// Reads a whole file below folder_fd into text. Each false return has already added exactly one
// problem, so callers must not report the failure again, and text may then hold only part of the
// file.
bool ReadPatchFile(int folder_fd, const char* name, std::string* text, Problems* problems) {
  FdHolder file;
  std::string problem;
  file.fd = OpenRegularBeneath(folder_fd, name, &problem);
  struct stat info;
  if (file.fd < 0) {
    problems->Add(std::string(name) + " " +
                  (problem == "is missing" ? "cannot be opened: it is missing" : problem));
    return false;
  }
  // The size is checked before the resize below, so an enormous file costs no memory. A negative
  // st_size would turn into a huge unsigned number and be refused as well. Exactly 64 MiB still
  // passes.
  if (fstat(file.fd, &info) != 0 || static_cast<uint64_t>(info.st_size) > kReadLimit) {
    problems->Add(std::string(name) + " is not a regular file of a sensible size");
    return false;
  }
  text->resize(static_cast<size_t>(info.st_size));
  size_t done = 0;
  // One read may return fewer bytes than asked for, so the loop goes on until the size seen by
  // fstat is reached. Bytes appended to the file after that are not read. An empty file skips the
  // loop and succeeds.
  while (done < text->size()) {
    const ssize_t got = read(file.fd, text->data() + done, text->size() - done);
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before the expected size. It sets no errno, so the message
    // consults errno only when got is negative.
    if (got <= 0) {
      problems->Add(std::string(name) + " cannot be read: " +
                    (got < 0 ? ErrnoText(errno) : std::string("it shrank while being read")));
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

std::string Shortened(const std::string& line) {
  constexpr size_t kShown = 120;
  // The cut comes before the quoting, so it can't split an escape. 120 bytes that all need one
  // print as 480 characters between the quotes.
  return line.size() <= kShown ? Quoted(line) : Quoted(line.substr(0, kShown)) + "...";
}

// The path of a "file HASH SIZE PATH" line, empty when the line has none.
std::string FileLinePath(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (!line.starts_with("file ")) return std::string();
  // The search starts after the five characters of "file ". In "file ab 12 x y.txt" the spaces
  // found are at 7 and 10, so the path is "x y.txt" with its own space kept. The hash and size are
  // not checked, which lets a line with a bad hash still yield its path.
  const size_t hash_end = line.find(' ', 5);
  const size_t size_end = hash_end == std::string::npos ? hash_end : line.find(' ', hash_end + 1);
  return size_end == std::string::npos ? std::string() : line.substr(size_end + 1);
}

// The parser says only yes or no. To point at the line it stumbles on, ask
// it about each line on its own, framed by a good header and a good entry.
// Two framings, so a line whose path collides with one framing entry's path
// is judged by the other. Lines that are fine alone may still collide with
// each other: the launcher refuses that too.
void ExplainParseFailure(const std::string& manifest, Problems* problems) {
  const std::string good_entries[] = {"file " + std::string(64, '0') + " 0 a\n",
                                      "file " + std::string(64, '0') + " 0 b\n"};
  std::vector<std::string> lines;
  size_t start = 0;
  // The last line counts with or without its LF, and a final LF adds no empty line: "a\nb\n" and
  // "a\nb" both give two lines. A CR stays on its line, for the header hint below to notice.
  while (start < manifest.size()) {
    size_t end = manifest.find('\n', start);
    if (end == std::string::npos) end = manifest.size();
    lines.push_back(manifest.substr(start, end - start));
    start = end + 1;
  }
  PatchManifest scratch;
  const std::string header = lines.empty() ? std::string() : lines[0];
  // The header is tried with an entry known to be good, so a refusal here can only come from the
  // header. Checking stops in that case, since the first line has to be put right before the
  // others matter.
  if (!ParseManifest(header + "\n" + good_entries[0], &scratch)) {
    std::string hint;
    if (!header.empty() && header.back() == '\r') hint = " (it ends in CR: use LF line ends)";
    // This test comes second and replaces the CR hint, so a header with both marks is reported
    // with the byte-order mark.
    if (header.compare(0, 3, "\xEF\xBB\xBF") == 0) hint = " (it starts with a byte-order mark)";
    problems->Add("manifest.txt: the first line must be exactly \"" +
                  std::string(kManifestHeader) + "\", it is " + Shortened(header) + hint);
    return;
  }
  bool found = false;
  std::vector<std::string> paths;
  size_t key_lines = 0;
  // The probes below see one line at a time and would accept each of two release-key lines, so
  // repeats have to be counted over the whole manifest.
  for (size_t i = 1; i < lines.size(); ++i) key_lines += lines[i].starts_with(kReleaseKeyPrefix) ? 1 : 0;
  if (key_lines > 1) {
    problems->Add("manifest.txt has " + std::to_string(key_lines) +
                  " release-key lines; the launcher refuses more than one");
    found = true;
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    bool accepted = false;
    for (const std::string& good_entry : good_entries) {
      // The probe uses the constant header, not the manifest's own, and puts the line before the
      // good entry. A line is reported only if both framings refuse it.
      const std::string probe = std::string(kManifestHeader) + "\n" + lines[i] + "\n" + good_entry;
      if (!ParseManifest(probe, &scratch)) continue;
      accepted = true;
      // Two entries mean that the probed line was a file line, and its entry is the first. A
      // release-key line leaves only the framing entry and adds no path to the clash check.
      if (scratch.entries.size() == 2) paths.push_back(scratch.entries[0].path);
      break;
    }
    if (!accepted) {
      const std::string path = FileLinePath(lines[i]);
      // The path is blamed only if the launcher's own path check refuses it. Otherwise the fault
      // lies elsewhere in the line, such as the hash or size, and the line is shown without a
      // reason.
      const std::string path_problem =
          path.empty() || IsSafeManifestPath(path) ? std::string() : PublishPathProblem(path);
      problems->Add("manifest.txt line " + std::to_string(i + 1) + " is a " +
                    (lines[i].starts_with(kReleaseKeyPrefix) ? "release-key" : "file") +
                    " line the launcher refuses: " + Shortened(lines[i]) +
                    (path_problem.empty() ? std::string() : " (its path " + path_problem + ")"));
      found = true;
    }
  }
  // Past this point each line was accepted alone, so what is left is a fault between lines or a
  // manifest without entries.
  if (found) return;
  const std::vector<std::string> clashes = LetterCaseClashes(paths);
  for (const std::string& clash : clashes) problems->Add("manifest: " + clash);
  if (clashes.empty()) problems->Add("manifest.txt lists no files; the launcher refuses it");
}

// An oversized signature is reported but still examined, so one file can give two problems. The
// checks run on the raw manifest text and so don't need it to parse.
void CheckSignature(const std::string& manifest, const std::string& signature,
                    const std::string& public_hex, Problems* problems) {
  if (signature.size() > kSignatureCapBytes) {
    problems->Add("manifest.sig is " + std::to_string(signature.size()) +
                  " bytes; the launcher downloads at most " +
                  std::to_string(kSignatureCapBytes) + " and reports the server offline");
  }
  // The decoded bytes are not used further. Decoding first separates text that is no signature at
  // all from a well-formed one that fails under this key, and each case gets its own message.
  unsigned char decoded[kSignatureBytes];
  if (!DecodeSignatureText(signature, decoded)) {
    problems->Add("manifest.sig is not a signature: it must be 128 hex digits, optionally "
                  "followed by a line end");
  } else if (!VerifyManifestSignatureWithKey(manifest, signature, public_hex)) {
    problems->Add("manifest.sig does not verify manifest.txt with public key " + public_hex +
                  " (another key signed it, or manifest.txt changed after signing)");
  }
}

// Judges the names alone and opens no file. The rules for publishing are applied on top of the
// parser's, so a manifest that parsed can still have problems here, and one entry can have two of
// them.
void CheckEntryNames(const PatchManifest& manifest, Problems* problems) {
  std::vector<std::string> paths;
  for (const ManifestEntry& entry : manifest.entries) {
    const std::string problem = PublishPathProblem(entry.path);
    if (!problem.empty()) problems->Add("manifest entry " + Quoted(entry.path) + " " + problem);
    const std::string player_problem = PerPlayerFileProblem(entry.path);
    if (!player_problem.empty()) {
      problems->Add("manifest entry " + Quoted(entry.path) + " " + player_problem);
    }
    paths.push_back(entry.path);
  }
  for (const std::string& clash : LetterCaseClashes(paths)) problems->Add("manifest: " + clash);
}

void CheckEntryFiles(int patch_fd, const PatchManifest& manifest, ProgressMeter* meter,
                     Problems* problems) {
  BlockBuffer buffer;
  for (const ManifestEntry& entry : manifest.entries) {
    const std::string name = "files/" + entry.path;
    FdHolder file;
    std::string problem;
    file.fd = OpenRegularBeneath(patch_fd, name, &problem);
    if (file.fd < 0) {
      problems->Add(Quoted(name) + " " + problem);
    } else {
      // A chunked file is cut by its index's rule in the same pass, so its
      // chunk objects are checked against the file's own bytes.
      ChunkIndex index;
      std::string index_problem;
      const bool chunked = !entry.chunks_hash.empty();
      // If the index can't be read, that is one problem, and the file is still hashed as a whole:
      // the null chunk list and rule passed below ask for a plain digest.
      const bool index_read = chunked && ReadChunkIndexObject(patch_fd, entry, &index, &index_problem);
      if (chunked && !index_read) problems->Add(index_problem);
      ChunkList chunks;
      FileDigest digest;
      std::string error;
      if (!DigestFile(file.fd, -1, &buffer, meter, &digest, &error, index_read ? &chunks : nullptr,
                      index_read ? &index.rule : nullptr)) {
        // The first failed test ends the chain, so a file of the wrong size is not also reported
        // for its hash. Chunk objects are compared only once the whole file matches the manifest;
        // before that, a difference could come from the file and not from the objects.
        problems->Add(Quoted(name) + ": " + error);
      } else if (digest.size != entry.size) {
        problems->Add(Quoted(name) + " has " + std::to_string(digest.size) +
                      " bytes, the manifest says " + std::to_string(entry.size));
      } else if (digest.sha256_hex != entry.hash) {
        problems->Add(Quoted(name) + " has SHA-256 " + digest.sha256_hex +
                      ", the manifest says " + entry.hash);
      } else if (index_read) {
        for (const std::string& problem : ChunkObjectProblems(patch_fd, entry, index, chunks))
          problems->Add(problem);
      }
    }
    // Files that failed are counted too, so the meter ends at the number of entries it was started
    // with.
    if (meter != nullptr) AddProgressFile(meter);
  }
}

// release.txt, where a switch or refresh wrote one: a record launchers can
// take, for this very release. Its expiry is only a warning: the release is
// sound, and a refresh or a switch gives it a fresh record.
void CheckReleaseRecord(int patch_fd, const PatchManifest& manifest, const std::string& manifest_text,
                        const std::string& signature, Problems* problems) {
  struct stat info;
  // The record is optional, so its absence is no problem. The link itself is examined, not its
  // target, so a dangling release.txt link counts as present and goes on to ReadPatchFile.
  if (fstatat(patch_fd, "release.txt", &info, AT_SYMLINK_NOFOLLOW) != 0) return;
  std::string text;
  if (!ReadPatchFile(patch_fd, "release.txt", &text, problems)) return;
  ReleaseRecord record;
  if (!ParseReleaseRecord(text, &record)) {
    problems->Add("release.txt is not a release record the launcher reads (\"" +
                  std::string(kReleaseRecordHeader) + "\" and five more lines, as release switch "
                  "writes it)");
    return;
  }
  const std::string name = "release.txt (record " + std::to_string(record.sequence) + ")";
  // The comparison uses the bytes already read for the other checks, by hash and size, so the
  // record must name exactly the manifest and signature that were verified.
  if (record.names.manifest.hash != Sha256Hex(manifest_text) ||
      record.names.manifest.size != manifest_text.size() ||
      record.names.signature.hash != Sha256Hex(signature) ||
      record.names.signature.size != signature.size()) {
    problems->Add(name + " names another manifest or signature than this release's; launchers "
                  "would install another release from it");
    return;
  }
  // This has to come before the signature check, which takes its key from the manifest and would
  // have none to use.
  if (manifest.release_key.empty()) {
    problems->Add(name + " is here, but manifest.txt names no release key: no launcher takes it");
    return;
  }
  // The key here is the one the manifest names, not the one given with --public-key, which signs
  // the manifest itself.
  if (!ReleaseRecordSignedBy(record, manifest.release_key)) {
    problems->Add(name + " is not signed by the release key manifest.txt names (" +
                  manifest.release_key + ")");
    return;
  }
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  // A record is still accepted for the allowed clock difference after its expiry. At exactly
  // kReleaseClockSkewSeconds past it nothing is said; one second later the warning appears.
  if (now > record.expires && now - record.expires > kReleaseClockSkewSeconds) {
    problems->Warn(name + " expired at " + UtcTimeText(record.expires) + ": launchers install "
                   "nothing from this release until release refresh (or a switch) signs a new one");
  }
}

// The launchers players would install from this patch, judged as publish
// judges them before it ships one.
void CheckLaunchers(int patch_fd, const PatchManifest& manifest, const std::string& public_hex,
                    bool allow_development, Problems* problems) {
  for (const ManifestEntry& entry : manifest.entries) {
    // Must run after CheckEntryFiles: a launcher that can't be opened is skipped below without a
    // message because that pass has reported it.
    if (!IsLauncherPath(entry.path)) continue;
    const std::string name = "files/" + entry.path;
    FdHolder file;
    std::string ignored;
    file.fd = OpenRegularBeneath(patch_fd, name, &ignored);
    if (file.fd < 0) continue;  // already reported
    LauncherFile launcher;
    std::string problem;
    if (!ReadLauncherFile(file.fd, &launcher, &problem)) {
      problems->Add(UnreadableLauncherProblem(entry.path, problem, public_hex));
      continue;
    }
    for (const std::string& refusal :
         LauncherProblems(entry.path, launcher, public_hex, allow_development)) {
      problems->Add(refusal);
    }
  }
}

// The news and links files of the patch, read by the launcher's parsers.
void CheckContent(int patch_fd, const PatchManifest& manifest, bool print_notes,
                  Problems* problems) {
  std::vector<PatchFileInfo> infos;
  for (const ManifestEntry& entry : manifest.entries) infos.push_back({entry.path, entry.size});
  // Slot 0 is the news file and slot 1 the links file, the order in which CheckContentFiles
  // receives them below. A slot stays empty when the manifest lists no such file or it can't be
  // read.
  std::optional<ContentFile> found[2];
  const char* const wanted[2] = {kNewsPath, kLinksPath};
  for (int i = 0; i < 2; ++i) {
    const std::string path = FindContentPath(infos, wanted[i]);
    if (path.empty()) continue;
    FdHolder fd;
    std::string error;
    fd.fd = OpenRegularBeneath(patch_fd, "files/" + path, &error);
    ContentFile file{path, std::string()};
    if (fd.fd < 0 || !ReadContentBytes(fd.fd, &file.bytes, &error)) continue;  // reported above
    found[i] = std::move(file);
  }
  const ContentReport report = CheckContentFiles(infos, found[0], found[1]);
  // Findings about the content are warnings, so they never change the exit code.
  for (const std::string& warning : report.warnings) problems->Warn(warning);
  if (print_notes) {
    // The "%s" keeps a percent sign inside a note from being read as a format. Notes go to
    // standard error, apart from the problem list.
    for (const std::string& note : report.notes) ToolNote("%s", note.c_str());
  }
}

}  // namespace

// Returns false only when the folder can't be opened, with the reason in open_error. True means
// that the checks ran, not that the patch is good: the caller has to look at outcome->problems.
bool VerifyPatchFolder(const std::string& patch_dir, const std::string& public_hex,
                       const VerifyOptions& options, VerifyOutcome* outcome) {
  *outcome = VerifyOutcome();
  FdHolder patch;
  // The checks below open their files relative to this descriptor, so they stay with one folder
  // even if the path is renamed meanwhile. O_DIRECTORY makes a plain file fail here.
  patch.fd = open(patch_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (patch.fd < 0) {
    outcome->open_error = ErrnoText(errno);
    return false;
  }

  Problems problems;
  problems.print = options.print_problems;
  std::string manifest_text;
  std::string signature;
  // Both files are read whatever happens to the first, so a folder that lacks both gets both
  // problems in one run.
  const bool have_manifest = ReadPatchFile(patch.fd, "manifest.txt", &manifest_text, &problems);
  const bool have_signature = ReadPatchFile(patch.fd, "manifest.sig", &signature, &problems);
  // A manifest over the launcher's limit is reported and then still checked in full.
  if (have_manifest && manifest_text.size() > kManifestCapBytes) {
    problems.Add("manifest.txt is " + std::to_string(manifest_text.size()) +
                 " bytes; the launcher downloads at most " +
                 std::to_string(kManifestCapBytes) + " and reports the server offline");
  }
  if (have_manifest && have_signature) {
    CheckSignature(manifest_text, signature, public_hex, &problems);
  }
  PatchManifest manifest;
  // When the manifest can't be read or parsed there are no entries to check, so files, bytes and
  // version in the outcome keep their initial values.
  if (have_manifest && !ParseManifest(manifest_text, &manifest)) {
    ExplainParseFailure(manifest_text, &problems);
  } else if (have_manifest) {
    CheckEntryNames(manifest, &problems);
    std::vector<std::string> paths;
    for (const ManifestEntry& entry : manifest.entries) paths.push_back(entry.path);
    for (const std::string& problem : ReleaseEntryProblems(patch.fd, ListingOf(paths))) {
      problems.Add(problem);
    }
    uint64_t total = 0;
    for (const ManifestEntry& entry : manifest.entries) total += entry.size;
    ProgressMeter meter;
    ProgressMeter* shown = options.show_progress ? &meter : nullptr;
    if (shown != nullptr) StartProgress(shown, "verifying", manifest.entries.size(), total);
    // The meter is attached only for the hashing pass, when a progress line may be on the screen.
    // It is detached after the summary, so later problems print without trying to break a line.
    problems.meter = shown;
    CheckEntryFiles(patch.fd, manifest, shown, &problems);
    if (shown != nullptr) PrintProgressSummary(shown, "hashed");
    problems.meter = nullptr;
    BlockBuffer buffer;
    for (const std::string& problem :
         ObjectLayoutProblems(patch.fd, manifest, manifest_text, signature, &buffer))
      problems.Add(problem);
    // Needs the signature bytes to compare with the record. Without them the missing or unreadable
    // signature is already a problem of its own.
    if (have_signature) CheckReleaseRecord(patch.fd, manifest, manifest_text, signature, &problems);
    CheckLaunchers(patch.fd, manifest, public_hex, options.allow_development, &problems);
    CheckContent(patch.fd, manifest, options.print_problems, &problems);
    outcome->files = manifest.entries.size();
    outcome->bytes = total;
    outcome->version = manifest.version;
  }
  // Copied for a manifest that failed to parse as well, since those problems decide the exit code.
  outcome->problems = problems.count;
  outcome->warnings = problems.warnings;
  return true;
}

int RunVerify(int argc, char** argv) {
  CommandArgs args;
  // A value here is an exit code, and the command ends with it at once; args is used only when
  // there is none.
  if (const std::optional<int> done =
          ReadCommandLine("verify", argc, argv, 2,
                          {{"public-key", true}, {"allow-development", false}}, kVerifyHelp, &args))
    return *done;
  if (args.positionals.size() != 1) {
    ToolError("verify needs exactly one PATCH_DIR (got %zu); see korvan-patch verify --help",
              args.positionals.size());
    return kExitUsage;
  }
  if (!HasOption(args, "public-key")) {
    ToolError("verify needs --public-key HEX (the 64 hex digits keygen printed)");
    return kExitUsage;
  }
  const std::string public_hex = OptionValue(args, "public-key");
  // The key is checked before the patch is touched, so a mistyped one ends as a usage error with
  // code 2 and not as a signature problem.
  if (!IsPublicKeyHex(public_hex)) {
    ToolError("--public-key must be exactly 64 lowercase hex digits, as keygen printed them "
              "(got %zu characters)", public_hex.size());
    return kExitUsage;
  }
  const std::string& patch_dir = args.positionals[0];
  // A bucket takes a separate path and returns that command's exit code; nothing below runs for
  // it.
  if (IsBucketArgument(patch_dir)) {
    BucketCommandOptions bucket;
    bucket.public_key = public_hex;
    bucket.allow_development = HasOption(args, "allow-development");
    return BucketVerify(patch_dir, bucket);
  }
  VerifyOptions options;
  options.allow_development = HasOption(args, "allow-development");
  VerifyOutcome outcome;
  // A folder that can't be opened gives the same exit code as found problems, but its message goes
  // to standard error, so standard output stays empty.
  if (!VerifyPatchFolder(patch_dir, public_hex, options, &outcome)) {
    ToolError("cannot open PATCH_DIR %s: %s", Quoted(patch_dir).c_str(),
              outcome.open_error.c_str());
    return kExitFailed;
  }
  if (outcome.problems != 0) {
    std::printf("verify: %zu problem(s) in %s\n", outcome.problems, Quoted(patch_dir).c_str());
    return kExitFailed;
  }
  // Warnings alone still end in OK and exit code 0; two of them add " (2 warning(s) above)". The
  // temporary strings behind the c_str() calls live until the whole printf statement ends, so the
  // pointers stay valid.
  std::printf("verify: OK: %zu files in %s, version %s%s\n", outcome.files,
              Quoted(patch_dir).c_str(), Quoted(outcome.version).c_str(),
              outcome.warnings == 0
                  ? ""
                  : (" (" + std::to_string(outcome.warnings) + " warning(s) above)").c_str());
  return kExitOk;
}
