/*
 * Compares what an open release folder holds on disk with what its manifest lists, and collects
 * messages instead of stopping at the first problem. ListingOf turns the manifest's paths into a
 * set of files and a set of the folders above them. ReleaseEntryProblems walks the top level,
 * hands files/ to a recursive check against those sets, and hands digest folders to a check of
 * kinds and names. Folders are opened relative to their parent's descriptor and entries are
 * examined without following links, so a symbolic link shows up as a link. A listed path that is
 * absent is not reported here.
 */
#include "release_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "fd_holder.h"
#include "file_open.h"
#include "tool_output.h"
#include "update/manifest.h"

namespace {

// The entries a release holds at its top beside files/. One table, so that a
// new kind of published entry is allowed in one place.
enum class ExtraKind {
  kReadElsewhere,  // a regular file that verify reads and judges itself
  kRegularFile,
  kDigestFolder,   // only regular files named by their SHA-256, 64 lowercase hex digits
};

struct ReleaseExtra {
  const char* name;
  ExtraKind kind;
};

constexpr ReleaseExtra kReleaseExtras[] = {
    {"manifest.txt", ExtraKind::kReadElsewhere},
    {"manifest.sig", ExtraKind::kReadElsewhere},
    {"entry.txt", ExtraKind::kRegularFile},     // names the manifest's and signature's digests
    {"release.txt", ExtraKind::kReadElsewhere}, // the signed release record of the last switch to it
    {"objects", ExtraKind::kDigestFolder},      // every file's bytes again, by digest (hard links)
};

// Null covers three cases the caller tells apart: files/, a leftover temporary record, and an
// entry that does not belong.
const ReleaseExtra* FindExtra(const std::string& name) {
  for (const ReleaseExtra& extra : kReleaseExtras) {
    if (name == extra.name) return &extra;
  }
  return nullptr;
}

// info comes from a stat that does not follow links, so S_ISREG and S_ISDIR are both false for a
// symbolic link, whatever it points at.
struct Entry {
  std::string name;
  struct stat info;
};

// The entries of a folder opened by name below parent_fd without following
// a link; false (with the message added) when it cannot be read.
bool ReadFolder(int parent_fd, const std::string& name, const std::string& shown,
                std::vector<Entry>* entries, int* folder_fd, std::vector<std::string>* problems) {
  // O_DIRECTORY with O_NOFOLLOW makes the open fail if the entry became a link or a file after its
  // parent was listed, so the caller's earlier S_ISDIR test is not relied on alone.
  const int fd = openat(parent_fd, name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problems->push_back("cannot read folder " + Quoted(shown) + ": " + ErrnoText(errno));
    return false;
  }
  *folder_fd = dup(fd);
  // fdopendir takes over fd only when it succeeds, so fd is closed by hand only when it fails. The
  // duplicate made above is for the caller, who needs it to examine entries and open subfolders
  // later, and who must close it when this returns true.
  DirHolder holder;
  holder.dir = fdopendir(fd);
  if (holder.dir == nullptr || *folder_fd < 0) {
    if (holder.dir == nullptr) close(fd);
    if (*folder_fd >= 0) close(*folder_fd);
    problems->push_back("cannot read folder " + Quoted(shown) + ": " + ErrnoText(errno));
    return false;
  }
  for (;;) {
    // readdir returns null both at the end and on an error, and sets errno only on an error.
    // Clearing it before each call also drops what a failed fstatat left behind.
    errno = 0;
    const dirent* item = readdir(holder.dir);
    if (item == nullptr) break;
    if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
    Entry entry;
    entry.name = item->d_name;
    if (fstatat(*folder_fd, item->d_name, &entry.info, AT_SYMLINK_NOFOLLOW) != 0) {
      problems->push_back("cannot examine " + Quoted(shown + "/" + entry.name) + ": " +
                          ErrnoText(errno));
      continue;
    }
    entries->push_back(entry);
  }
  // A listing that breaks off midway is reported but still returns true, so the entries gathered
  // so far are judged and the caller closes the descriptor.
  if (errno != 0) {
    problems->push_back("cannot read folder " + Quoted(shown) + ": " + ErrnoText(errno));
  }
  return true;
}

// relative is the path below files/ as the manifest writes it, empty for files/ itself. With
// relative "maps" and an entry "eu", the sets are searched for "maps/eu" and messages say
// "files/maps/eu". Recursion enters only folders the listing names, so the depth, and with it the
// descriptors held open at once, is bounded by the deepest listed path.
void CheckFilesFolder(int parent_fd, const std::string& name, const std::string& relative,
                      const ReleaseListing& listing, std::vector<std::string>* problems) {
  const std::string shown = "files" + (relative.empty() ? std::string() : "/" + relative);
  std::vector<Entry> entries;
  int fd = -1;
  if (!ReadFolder(parent_fd, name, shown, &entries, &fd, problems)) return;
  for (const Entry& entry : entries) {
    const std::string path = relative.empty() ? entry.name : relative + "/" + entry.name;
    const std::string entry_shown = "files/" + path;
    if (listing.files.count(path) != 0) continue;  // judged by the check of listed files
    if (listing.folders.count(path) != 0) {
      if (S_ISDIR(entry.info.st_mode)) {
        CheckFilesFolder(fd, entry.name, path, listing, problems);
      } else {
        problems->push_back(Quoted(entry_shown) + " is " +
                            EntryKindText(fd, entry.name, entry.info.st_mode) +
                            " where the manifest needs a real folder");
      }
      continue;
    }
    // Not descended into: everything below an unlisted folder goes with it.
    problems->push_back(Quoted(entry_shown) + " (" +
                        EntryKindText(fd, entry.name, entry.info.st_mode) +
                        ") is not listed in the manifest; a release holds only what it lists");
  }
  close(fd);
}

// Does not recurse: a subfolder is reported as not being a regular file. Only the shape of a name
// is judged; no file is opened to compare its bytes with the digest it is named by.
void CheckDigestFolder(int parent_fd, const std::string& name, std::vector<std::string>* problems) {
  std::vector<Entry> entries;
  int fd = -1;
  if (!ReadFolder(parent_fd, name, name, &entries, &fd, problems)) return;
  for (const Entry& entry : entries) {
    const std::string shown = name + "/" + entry.name;
    if (!S_ISREG(entry.info.st_mode)) {
      problems->push_back(Quoted(shown) + " is " + EntryKindText(fd, entry.name, entry.info.st_mode) +
                          "; " + name + "/ holds only regular files");
    } else if (!IsLowerHexDigest(entry.name)) {
      problems->push_back(Quoted(shown) + " is not named by a SHA-256 (64 lowercase hex digits); " +
                          name + "/ holds nothing else");
    }
  }
  close(fd);
}

}  // namespace

// Cuts each path at every slash: "maps/eu/x.dat" has slashes at 4 and 7, which gives the folders
// "maps" and "maps/eu". A path without a slash adds no folder, and the sets absorb folders shared
// by several files.
ReleaseListing ListingOf(const std::vector<std::string>& manifest_paths) {
  ReleaseListing listing;
  for (const std::string& path : manifest_paths) {
    listing.files.insert(path);
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      listing.folders.insert(path.substr(0, slash));
    }
  }
  return listing;
}

// release_fd stays open and belongs to the caller: opening "." below it gives a separate
// descriptor, which is closed here. A folder that cannot be read yields a message, so an empty
// result is not confused with a failed read.
std::vector<std::string> ReleaseEntryProblems(int release_fd, const ReleaseListing& listing) {
  std::vector<std::string> problems;
  std::vector<Entry> entries;
  int fd = -1;
  if (!ReadFolder(release_fd, ".", "the release folder", &entries, &fd, &problems)) return problems;
  for (const Entry& entry : entries) {
    const mode_t mode = entry.info.st_mode;
    const ReleaseExtra* extra = FindExtra(entry.name);
    if (entry.name == "files") {
      if (S_ISDIR(mode)) {
        CheckFilesFolder(fd, entry.name, std::string(), listing, &problems);
      } else {
        problems.push_back("\"files\" is " + EntryKindText(fd, entry.name, mode) +
                           " where a release has a real folder");
      }
    } else if (extra == nullptr && entry.name.starts_with(kRecordLeftoverPrefix)) {
      problems.push_back(Quoted(entry.name) + " is the leftover of a release command that was cut "
                         "short while it wrote release.txt; the next release switch to this "
                         "release, or release refresh while it is served, removes it");
    } else if (extra == nullptr) {
      // Past this branch extra is not null, which the two below rely on. kReadElsewhere matches
      // neither of them, so those entries pass without a message whatever their kind.
      problems.push_back(Quoted(entry.name) + " (" + EntryKindText(fd, entry.name, mode) +
                         ") is not part of a release; a release holds manifest.txt, "
                         "manifest.sig, files/ and only what the manifest lists there");
    } else if (extra->kind == ExtraKind::kRegularFile && !S_ISREG(mode)) {
      problems.push_back(Quoted(entry.name) + " is " + EntryKindText(fd, entry.name, mode) +
                         " where a release has a regular file");
    } else if (extra->kind == ExtraKind::kDigestFolder) {
      if (S_ISDIR(mode)) {
        CheckDigestFolder(fd, entry.name, &problems);
      } else {
        problems.push_back(Quoted(entry.name) + " is " + EntryKindText(fd, entry.name, mode) +
                           " where a release has a real folder");
      }
    }
  }
  close(fd);
  return problems;
}
