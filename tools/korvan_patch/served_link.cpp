/*
 * Turns a served path into a folder and a name, then reads, computes and replaces the symbolic
 * link there and the small text record beside it. ResolveServedLink comes first, since the other
 * functions build their paths from the ServedLink it fills in. A switch computes its text with
 * LinkTextFor, stores both ends with WriteSwitchRecord and then calls PointServedLink. That order
 * matters, because a reader detects an unfinished switch by comparing the link with the record.
 * Both writers build a temporary name in the link's own folder and rename it into place, and
 * RemoveSwitchLeftovers finds abandoned ones by those name prefixes.
 */
#include "served_link.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fd_holder.h"
#include "file_open.h"
#include "patch_folder.h"
#include "tool_output.h"

namespace {

const char kRecordHeader[] = "korvan-release-switch 1";
constexpr size_t kRecordLimit = 64 * 1024;

// The path must exist, because realpath resolves every component; failure gives an empty string
// and leaves the reason in errno for the caller's message.
std::string RealPathOf(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

// Expects an absolute path, so the scan starts after the leading slash: "/srv/www" gives "srv" and
// "www", and "/" gives an empty list.
std::vector<std::string> Components(const std::string& real) {
  std::vector<std::string> parts;
  size_t start = 1;
  while (start < real.size()) {
    size_t end = real.find('/', start);
    if (end == std::string::npos) end = real.size();
    if (end > start) parts.push_back(real.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string RandomSuffix() {
  // Eight random bytes become 16 hex digits plus the terminating NUL.
  char hex[17];
  unsigned char bytes[8];
  randombytes_buf(bytes, sizeof bytes);
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

}  // namespace

bool ResolveServedLink(const std::string& argument, ServedLink* link, std::string* error) {
  link->given = argument;
  // Trailing slashes go first, or the name would come out empty: "/srv/www/current/" splits into
  // "/srv/www" and "current". A bare "current" gets the parent ".", while "/" keeps its slash,
  // yields an empty name and is refused below.
  std::string trimmed = argument;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  const std::string parent =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
  link->name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (link->name.empty() || link->name == "." || link->name == ".." || link->name == "/") {
    *error = "SERVED_LINK " + Quoted(argument) + " must end in a name";
    return false;
  }
  // Only the parent is resolved. Resolving the whole argument would follow the link and give the
  // release folder instead of the link's own place.
  link->folder = RealPathOf(parent);
  if (link->folder.empty()) {
    *error = "the folder that holds SERVED_LINK, " + Quoted(parent) +
             ", cannot be used: " + ErrnoText(errno);
    return false;
  }
  link->path = (link->folder == "/" ? "" : link->folder) + "/" + link->name;
  return true;
}

bool InspectServedLink(const ServedLink& link, LinkState* state, std::string* text,
                       std::string* error) {
  text->clear();
  struct stat info;
  // lstat looks at the link itself, so a link whose target is gone still counts as a link. A
  // missing path is a successful answer, not an error.
  if (lstat(link.path.c_str(), &info) != 0) {
    if (errno == ENOENT) {
      *state = LinkState::kMissing;
      return true;
    }
    *error = "cannot inspect " + Quoted(link.given) + ": " + ErrnoText(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *state = LinkState::kRealFolder;
    return true;
  }
  if (!S_ISLNK(info.st_mode)) {
    *state = LinkState::kOther;
    return true;
  }
  std::string buffer(PATH_MAX, '\0');
  const ssize_t length = readlink(link.path.c_str(), buffer.data(), buffer.size());
  // readlink cuts off long text silently and adds no NUL, so a completely filled buffer is treated
  // as too long.
  if (length < 0 || static_cast<size_t>(length) >= buffer.size()) {
    *error = "cannot read the link " + Quoted(link.given) + ": " +
             (length < 0 ? ErrnoText(errno) : std::string("it is too long"));
    return false;
  }
  buffer.resize(static_cast<size_t>(length));
  *text = buffer;
  *state = LinkState::kLink;
  return true;
}

// Drops the leading components both paths share, climbs once for each one left in the link's
// folder, then descends. From "/srv/www" to "/srv/releases/A" only "srv" is shared, giving
// "../releases/A/" before the last slash is removed. Both paths must be real ones, since ".." from
// a symlinked folder would climb somewhere else.
std::string LinkTextFor(const ServedLink& link, const std::string& release_real) {
  const std::vector<std::string> from = Components(link.folder);
  const std::vector<std::string> to = Components(release_real);
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string text;
  for (size_t i = common; i < from.size(); ++i) text += "../";
  for (size_t i = common; i < to.size(); ++i) text += to[i] + "/";
  if (text.empty()) return ".";
  text.pop_back();
  return text;
}

std::string ResolveLinkText(const ServedLink& link, const std::string& text) {
  // Without this check an empty text would resolve to the link's own folder.
  if (text.empty()) return std::string();
  return RealPathOf(text[0] == '/' ? text : link.folder + "/" + text);
}

std::string RecordPath(const ServedLink& link) { return link.path + ".previous"; }

bool ReadSwitchRecord(const ServedLink& link, SwitchRecord* record, bool* exists,
                      std::string* error) {
  *record = SwitchRecord();
  *exists = false;
  const std::string path = RecordPath(link);
  FdHolder folder;
  folder.fd = open(link.folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (folder.fd < 0) {
    *error = "cannot open the folder of " + Quoted(link.given) + ": " + ErrnoText(errno);
    return false;
  }
  struct stat info;
  // Only ENOENT means there is no record yet; other failures go on to the open below, which
  // reports them. Not following links keeps a dangling symlink at this name from passing for a
  // missing record.
  if (fstatat(folder.fd, (link.name + ".previous").c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
      errno == ENOENT) {
    return true;
  }
  FdHolder file;
  std::string problem;
  file.fd = OpenRegularBeneath(folder.fd, link.name + ".previous", &problem);
  if (file.fd < 0) {
    *error = "the switch record " + Quoted(path) + " " + problem +
             "; delete it (the next switch writes a new one)";
    return false;
  }
  // The extra byte tells a record of exactly the limit from a longer one, which is refused below.
  std::string text(kRecordLimit + 1, '\0');
  size_t done = 0;
  for (;;) {
    const ssize_t got = read(file.fd, text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      *error = "cannot read the switch record " + Quoted(path) + ": " + ErrnoText(errno);
      return false;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
    if (done == text.size()) break;
  }
  text.resize(done);
  const std::string damaged = "the switch record " + Quoted(path) +
                              " is damaged; delete it (the next switch writes a new one)";
  if (done > kRecordLimit || !text.starts_with(std::string(kRecordHeader) + "\n")) {
    *error = damaged;
    return false;
  }
  // sizeof counts the terminating NUL, which here stands for the newline after the header, so
  // parsing starts at the first key.
  size_t start = sizeof kRecordHeader;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Every line must end in a newline, so a record cut off in mid-line is refused rather than
    // read with a shortened value.
    if (end == std::string::npos) {
      *error = damaged;
      return false;
    }
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    // The value is everything after the first space. "previous " with nothing behind it is valid
    // and reads as empty, which is how a first switch is stored.
    const std::string value = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (key == "previous") {
      record->previous = value;
    } else if (key == "served") {
      record->served = value;
    } else if (key == "public-key") {
      record->public_key = value;
    } else {
      *error = damaged;
      return false;
    }
  }
  if (record->served.empty()) {
    *error = damaged;
    return false;
  }
  *exists = true;
  return true;
}

// The values must contain no newline, because ReadSwitchRecord splits on it, and served must not
// be empty, because the reader takes that as damage.
bool WriteSwitchRecord(const ServedLink& link, const SwitchRecord& record, std::string* error) {
  const std::string text = std::string(kRecordHeader) + "\nprevious " + record.previous +
                           "\nserved " + record.served + "\npublic-key " + record.public_key + "\n";
  // Staying in the link's folder keeps the later rename within one file system.
  // RemoveSwitchLeftovers matches this prefix, so the two must change together.
  std::string temp = link.folder + "/." + link.name + ".previous.tmp-XXXXXX";
  bool written = false;
  {
    FdHolder file;
    file.fd = mkstemp(temp.data());
    if (file.fd < 0) {
      *error =
          "cannot write the switch record beside " + Quoted(link.given) + ": " + ErrnoText(errno);
      return false;
    }
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t put = write(file.fd, text.data() + done, text.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<size_t>(put);
    }
    // mkstemp creates the file readable by its owner only, hence the chmod. The fsync comes before
    // the rename so that a crash cannot leave the final name on contents that never reached the
    // disk.
    written = done == text.size() && fchmod(file.fd, 0644) == 0 && fsync(file.fd) == 0;
    if (!written) *error = "cannot write the switch record: " + ErrnoText(errno);
  }
  if (written && rename(temp.c_str(), RecordPath(link).c_str()) != 0) {
    *error = "cannot put the switch record in place: " + ErrnoText(errno);
    written = false;
  }
  if (!written) {
    unlink(temp.c_str());
    return false;
  }
  SyncPath(link.folder);
  return true;
}

// symlink cannot replace an existing name, so the new link is made under a random one and renamed
// over the old. False does not always mean nothing changed: when only the final flush fails, the
// link already points at text.
bool PointServedLink(const ServedLink& link, const std::string& text, std::string* error) {
  std::string temp;
  for (int attempt = 0;; ++attempt) {
    temp = link.folder + "/." + link.name + ".switch-" + RandomSuffix();
    if (symlink(text.c_str(), temp.c_str()) == 0) break;
    // Only a name collision is worth another suffix, up to nine tries in all; other errors end the
    // loop at once.
    if (errno != EEXIST || attempt == 8) {
      *error = "cannot make the new link beside " + Quoted(link.given) + ": " + ErrnoText(errno);
      return false;
    }
  }
  if (rename(temp.c_str(), link.path.c_str()) != 0) {
    *error = "cannot rename the new link over " + Quoted(link.given) + ": " + ErrnoText(errno);
    unlink(temp.c_str());
    return false;
  }
  if (!SyncPath(link.folder)) {
    *error =
        "the link is switched, but its folder could not be flushed to disk: " + ErrnoText(errno);
    return false;
  }
  return true;
}

// Must not run while another switch on the same link is working, since its temporary names match
// too. Cleanup is best effort, and failures are passed over silently.
void RemoveSwitchLeftovers(const ServedLink& link) {
  DIR* folder = opendir(link.folder.c_str());
  if (folder == nullptr) return;
  const std::string links = "." + link.name + ".switch-";
  // The switch record's and the record history's temporary files.
  const std::string files[] = {"." + link.name + ".previous.tmp-", "." + link.name + ".records.tmp-"};
  // Paths are collected first and removed after the scan, so the folder does not change under
  // readdir.
  std::vector<std::string> doomed;
  for (struct dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
    const std::string name = entry->d_name;
    const bool is_link = name.starts_with(links);
    const bool is_file = name.starts_with(files[0]) || name.starts_with(files[1]);
    if (!is_link && !is_file) continue;
    struct stat info;
    const std::string path = link.folder + "/" + name;
    if (lstat(path.c_str(), &info) != 0) continue;
    // The type must fit the prefix as well, so a folder that happens to carry such a name is left
    // alone.
    if ((is_link && S_ISLNK(info.st_mode)) || (is_file && S_ISREG(info.st_mode))) doomed.push_back(path);
  }
  closedir(folder);
  for (const std::string& path : doomed) unlink(path.c_str());
}
