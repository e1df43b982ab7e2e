#pragma once
// Opening what a game folder or a release holds without being led astray or
// stopped: no symbolic link is followed on the way, nothing outside the
// folder is reached, and nothing waits on a named pipe or a device. A path is
// looked at before it is opened, and opened non-blocking, so a pipe put
// where a file belongs is refused instead of waited on for ever.
#include <sys/stat.h>

#include <string>

// Opens a file or folder below root_fd by a relative path, read-only and
// non-blocking, without following any symbolic link and without leaving
// root_fd. Returns -1 with errno set on failure (ELOOP or EXDEV when a link
// or an escape was refused).
int OpenBeneath(int root_fd, const std::string& relative_path);

// Opens a regular file below root_fd as OpenBeneath does, checked before and
// after the opening. Returns -1 with *problem set, worded to follow the
// file's name ("is missing", "is a symbolic link (to \"/etc\")", "is not a
// regular file: it is a named pipe", ...).
int OpenRegularBeneath(int root_fd, const std::string& relative_path, std::string* problem);

// "a named pipe", "a socket", "a device", "a folder", "a symbolic link",
// "a regular file".
const char* FileKindText(mode_t mode);

// What a directory entry is, for a message: its kind, and for a symbolic
// link where it points ("a symbolic link to \"/etc\"").
std::string EntryKindText(int folder_fd, const std::string& name, mode_t mode);
