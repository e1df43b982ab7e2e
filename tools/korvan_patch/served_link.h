#pragma once
// The served path of a patch server as a symbolic link to one release folder,
// and the record beside it of what it pointed at before.
//
// The link is only ever replaced by renaming a complete new link over it, so
// a web server resolving it at any moment finds the old release or the new
// one. The record "NAME.previous" beside the link is written (completely,
// then renamed into place) just before each switch and names both ends of
// that switch: when the link does not point at its "served" entry, the last
// switch did not finish and there is nothing to roll back.
#include <string>

struct ServedLink {
  std::string given;   // as on the command line, for messages
  std::string folder;  // real path of the folder that holds the link
  std::string name;    // the link's own name
  std::string path;    // folder + "/" + name
};

enum class LinkState { kMissing, kLink, kRealFolder, kOther };

struct SwitchRecord {
  std::string previous;    // link text before the switch, empty for the first one
  std::string served;      // link text the switch put in place
  std::string public_key;  // the key the served release was verified with
};

// Splits SERVED_LINK into its folder (which must exist) and name.
bool ResolveServedLink(const std::string& argument, ServedLink* link, std::string* error);

// What is at the link's path; for a link, *text is what it points at.
bool InspectServedLink(const ServedLink& link, LinkState* state, std::string* text,
                       std::string* error);

// The link text that reaches release_real (a real path) from the link's
// folder: relative, so the tree can move as a whole, e.g. "../releases/A".
std::string LinkTextFor(const ServedLink& link, const std::string& release_real);

// The real path a link text leads to from the link's folder, empty when it
// leads nowhere.
std::string ResolveLinkText(const ServedLink& link, const std::string& text);

std::string RecordPath(const ServedLink& link);
// *exists is false (and the call true) when there is no record yet.
bool ReadSwitchRecord(const ServedLink& link, SwitchRecord* record, bool* exists,
                      std::string* error);
bool WriteSwitchRecord(const ServedLink& link, const SwitchRecord& record, std::string* error);

// Points the link at text: a new link under a temporary name beside it,
// renamed over the old one and flushed to disk.
bool PointServedLink(const ServedLink& link, const std::string& text, std::string* error);

// Removes temporary links and records that an interrupted switch left beside
// the link. They were never served; the link itself is not touched.
void RemoveSwitchLeftovers(const ServedLink& link);
