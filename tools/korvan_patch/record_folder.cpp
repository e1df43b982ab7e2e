/*
 * Reads and writes the files behind release records: the small files of a release folder and the
 * history beside a served link. File contents are read through ReadSmall, which caps the size and
 * tells an absent file from an unreadable one, since a record or history may be absent while a
 * manifest or signature may not. Both writers go through ReplaceWhole, so a reader meets the old
 * text or the new one, never a part. An interrupted write can leave a temporary file; those of
 * release.txt share a name prefix, by which RemoveRecordLeftovers finds them.
 */
#include "record_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "fd_holder.h"
#include "file_open.h"
#include "patch_folder.h"
#include "release_entries.h"
#include "tool_output.h"
#include "update/manifest.h"
#include "update/patch_limits.h"
#include "update/release_record.h"

namespace {

constexpr const char kHistoryHeader[] = "korvan-release-records 1";
// ReadRecordHistory refuses a longer file. The longest line it accepts takes 114 bytes with its
// newline, so about 9,000 records fit.
constexpr size_t kHistoryLimit = 1024 * 1024;

// A regular file below folder_fd, at most max_bytes. *missing (when given)
// tells a file that is not there from one that cannot be read.
bool ReadSmall(int folder_fd, const std::string& shown, const std::string& name, size_t max_bytes,
               std::string* bytes, bool* missing, std::string* error) {
  if (missing != nullptr) *missing = false;
  std::string problem;
  FdHolder file;
  file.fd = OpenRegularBeneath(folder_fd, name, &problem);
  if (file.fd < 0) {
    // The wording decides, so it must stay equal to what OpenRegularBeneath reports for an absent
    // file. *error is left alone here; a caller that passes no missing pointer gets the ordinary
    // message below.
    if (missing != nullptr && problem == "is missing") {
      *missing = true;
      return false;
    }
    *error = Quoted(shown + "/" + name) + " " + problem;
    return false;
  }
  struct stat info;
  if (fstat(file.fd, &info) != 0 || static_cast<uint64_t>(info.st_size) > max_bytes) {
    *error = Quoted(shown + "/" + name) + " is larger than the launcher reads (" +
             std::to_string(max_bytes) + " bytes)";
    return false;
  }
  // The size is settled here: bytes appended later are not read, and a file cut short makes read
  // return 0, which fails below instead of passing the zero filling off as content.
  bytes->assign(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t got = read(file.fd, bytes->data() + done, bytes->size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *error = Quoted(shown + "/" + name) + " cannot be read: " +
               (got < 0 ? ErrnoText(errno) : std::string("it shrank while being read"));
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

// Whole text to a new temporary file made from pattern, flushed, then
// renamed over target.
bool ReplaceWhole(const std::string& pattern, const std::string& target, const std::string& text,
                  std::string* error) {
  // mkstemp writes the chosen name over the pattern, which must end in XXXXXX. The pattern must
  // also lie on the same file system as target, since rename cannot cross to another.
  std::string temp = pattern;
  bool written = false;
  {
    FdHolder file;
    file.fd = mkstemp(temp.data());
    if (file.fd < 0) {
      *error = "cannot create a file beside " + Quoted(target) + ": " + ErrnoText(errno);
      return false;
    }
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t put = write(file.fd, text.data() + done, text.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
    // mkstemp makes the file private; the web server must read a record.
    written = done == text.size() && fchmod(file.fd, 0644) == 0 && fsync(file.fd) == 0;
    if (!written) *error = "cannot write " + Quoted(temp) + ": " + ErrnoText(errno);
  }
  // The text was flushed before this rename, so that a crash does not leave target naming a file
  // whose contents never reached the disk.
  if (written && rename(temp.c_str(), target.c_str()) != 0) {
    *error = "cannot rename " + Quoted(temp) + " over " + Quoted(target) + ": " + ErrnoText(errno);
    written = false;
  }
  // Also reached when the rename failed; without the unlink the temporary file would stay behind.
  if (!written) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool ReadNumber(const std::string& token, size_t digits, uint64_t* value) {
  return ReadPositiveDecimal(token, digits, value);
}

}  // namespace

bool ReadReleaseFiles(const std::string& release_dir, ReleaseFiles* files, std::string* error) {
  *files = ReleaseFiles();
  // All the files are opened below this one descriptor, so they come from the same folder even if
  // release_dir is renamed or replaced between the reads.
  FdHolder folder;
  folder.fd = open(release_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (folder.fd < 0) {
    *error = Quoted(release_dir) + " cannot be opened as a folder: " + ErrnoText(errno);
    return false;
  }
  if (!ReadSmall(folder.fd, release_dir, "manifest.txt", kManifestCapBytes, &files->manifest, nullptr,
                 error) ||
      !ReadSmall(folder.fd, release_dir, "manifest.sig", kSignatureCapBytes, &files->signature,
                 nullptr, error))
    return false;
  std::string record;
  bool missing = false;
  if (ReadSmall(folder.fd, release_dir, std::string(kReleaseRecordFileName), kReleaseRecordCapBytes,
                &record, &missing, error)) {
    // An absent release.txt leaves record unset and the call still succeeds; one that is there but
    // unreadable or too large fails it.
    files->record = std::move(record);
  } else if (!missing) {
    return false;
  }
  return true;
}

bool PutReleaseRecord(const std::string& release_dir, const std::string& record, std::string* error) {
  if (!ReplaceWhole(release_dir + "/" + kRecordLeftoverPrefix + "XXXXXX",
                    release_dir + "/" + std::string(kReleaseRecordFileName), record, error))
    return false;
  // The rename is lasting only once the folder itself is flushed. False from here on does not mean
  // the old record is still served: the new one is already in place.
  if (!SyncPath(release_dir)) {
    *error = "release.txt is in place in " + Quoted(release_dir) +
             ", but the folder could not be flushed to disk: " + ErrnoText(errno);
    return false;
  }
  return true;
}

// Must not run while PutReleaseRecord is writing to the same folder: its temporary file has the
// same prefix and would be removed before the rename.
void RemoveRecordLeftovers(const std::string& release_dir) {
  DIR* folder = opendir(release_dir.c_str());
  if (folder == nullptr) return;
  // Paths are gathered first and unlinked after closedir, so the folder does not change while it
  // is being listed.
  std::vector<std::string> doomed;
  for (struct dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
    const std::string name = entry->d_name;
    struct stat info;
    const std::string path = release_dir + "/" + name;
    // lstat does not follow links, so a symbolic link or folder with this prefix is left in place.
    if (name.starts_with(kRecordLeftoverPrefix) && lstat(path.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode))
      doomed.push_back(path);
  }
  closedir(folder);
  for (const std::string& path : doomed) unlink(path.c_str());
}

// WriteRecordHistory renames onto this path while ReadRecordHistory opens link.name + ".records"
// below link.folder, so link.path has to be the same place as folder and name together.
std::string RecordHistoryPath(const ServedLink& link) { return link.path + ".records"; }

bool ReadRecordHistory(const ServedLink& link, std::vector<IssuedRecord>* records, std::string* error) {
  records->clear();
  FdHolder folder;
  folder.fd = open(link.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) {
    *error = "cannot open " + Quoted(link.folder) + ": " + ErrnoText(errno);
    return false;
  }
  std::string text;
  bool missing = false;
  // An absent history returns true with no records; any other failure returns false with
  // ReadSmall's message.
  if (!ReadSmall(folder.fd, link.folder, link.name + ".records", kHistoryLimit, &text, &missing,
                 error))
    return missing;
  const std::string damaged = "the record history " + Quoted(RecordHistoryPath(link)) +
                              " is damaged; it holds the highest sequence issued, so restore it "
                              "from a backup rather than delete it";
  if (!text.starts_with(std::string(kHistoryHeader) + "\n")) {
    *error = damaged;
    return false;
  }
  // The array's size counts its closing NUL, which stands in for the newline after the header: 24
  // characters + 1 = 25, the first byte of the first record.
  size_t start = sizeof kHistoryHeader;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      *error = damaged;
      return false;
    }
    // "record SEQUENCE EXPIRES GENERATION MANIFEST_SHA256"
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    std::vector<std::string> words;
    // Running on to at == line.size() keeps an empty last word, so a trailing space gives six
    // words and the line is refused; a doubled space does the same.
    for (size_t at = 0; at <= line.size();) {
      const size_t space = line.find(' ', at);
      const size_t stop = space == std::string::npos ? line.size() : space;
      words.push_back(line.substr(at, stop - at));
      at = stop + 1;
    }
    IssuedRecord record;
    uint64_t expires = 0;
    // The digit limits keep the values in range: 18 digits fit a uint64_t, and 12 digits fit the
    // int64_t that expires is cast to. One bad line fails the whole read, though *records may
    // already hold the lines before it.
    if (words.size() != 5 || words[0] != "record" || !ReadNumber(words[1], 18, &record.sequence) ||
        !ReadNumber(words[2], 12, &expires) || !ReadNumber(words[3], 9, &record.generation) ||
        !IsLowerHexDigest(words[4])) {
      *error = damaged;
      return false;
    }
    record.expires = static_cast<int64_t>(expires);
    record.manifest_sha256 = words[4];
    records->push_back(record);
  }
  return true;
}

// The list replaces the whole file, so records left out of it are gone. Callers pass the older
// ones too, in the order they are to be read back.
bool WriteRecordHistory(const ServedLink& link, const std::vector<IssuedRecord>& records,
                        std::string* error) {
  std::string text = std::string(kHistoryHeader) + "\n";
  for (const IssuedRecord& r : records) {
    text += "record " + std::to_string(r.sequence) + " " + std::to_string(r.expires) + " " +
            std::to_string(r.generation) + " " + r.manifest_sha256 + "\n";
  }
  if (!ReplaceWhole(link.folder + "/." + link.name + ".records.tmp-XXXXXX", RecordHistoryPath(link),
                    text, error))
    return false;
  SyncPath(link.folder);
  return true;
}
