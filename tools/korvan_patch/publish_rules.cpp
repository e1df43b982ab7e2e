#include "publish_rules.h"

#include <cstdio>
#include <map>

#include "core/ascii_text.h"
#include "tool_output.h"
#include "update/manifest.h"
#include "update/patch_limits.h"

namespace {

std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) {
      out.push_back(path.substr(start));
      return out;
    }
    out.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
}

std::string ByteName(unsigned char c) {
  char text[48];
  if (c >= 0x80) {
    std::snprintf(text, sizeof text, "non-ASCII byte 0x%02x", c);
  } else if (c < 0x20 || c == 0x7F) {
    std::snprintf(text, sizeof text, "control byte 0x%02x", c);
  } else {
    std::snprintf(text, sizeof text, "character '%c'", c);
  }
  return text;
}

// The launcher refused the path; find out which of its rules, by asking it.
std::string ExplainUnsafePath(std::string_view path) {
  if (path.size() > kMaxManifestPathBytes) {
    return "is " + std::to_string(path.size()) + " bytes long; the launcher accepts at most " +
           std::to_string(kMaxManifestPathBytes);
  }
  for (const std::string_view segment : Segments(path)) {
    if (IsSafeManifestPath(segment)) continue;
    for (const char c : segment) {
      const std::string probe = std::string("a") + c + "a";
      if (!IsSafeManifestPath(probe)) {
        return "contains the " + ByteName(static_cast<unsigned char>(c)) +
               ", which the launcher refuses in a path (allowed: printable ASCII except "
               "\\ : \" * < > ? |)";
      }
    }
    if (!segment.empty() && segment.back() == '.') {
      return "has a name ending in a dot, which Windows would silently drop";
    }
    if (!segment.empty() && segment.back() == ' ') {
      return "has a name ending in a space, which Windows would silently drop";
    }
    if (IsWindowsDeviceName(segment)) {
      return "uses " + Quoted(segment) +
             ", a name Windows reserves for a device (CON, PRN, AUX, NUL, COM1-COM9, "
             "LPT1-LPT9, also with an extension): no player's folder can hold it";
    }
    if (IsPartialFileName(segment)) {
      return "is a partial download left by the launcher (" + Quoted(kPartialSuffixUtf8) +
             "); it belongs to each player, is in the way of another file's download, and "
             "must never be published";
    }
    break;
  }
  return "breaks the launcher's path rules";
}

// Names Windows keeps for devices beyond the launcher's own list (which a
// patch published before them may use): COM0 and LPT0, which Windows'
// naming rules reserve as they do COM1, and the console's CONIN$ and
// CONOUT$. Read as the launcher reads the others: the part before the
// first dot, spaces at its end ignored.
bool IsReservedConsoleOrPortName(std::string_view segment) {
  std::string_view stem = segment.substr(0, segment.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const std::string name = LowerAscii(stem);
  return name == "com0" || name == "lpt0" || name == "conin$" || name == "conout$";
}

bool IsShortNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

// Whether a segment has the form of the short (8.3) name Windows makes up
// for a longer name: up to 8 characters ending in "~" and a number ("PROGRA~1",
// "SAVEG~12"), then at most one dot and up to 3 characters. On a volume
// that makes such names, "PROGRA~1" opens whichever file or folder of that
// folder got it, a player's own included: the launcher would check, replace
// or write into that one. Other names with "~" cannot be short names and are
// kept ("backup~1.tar.gz", "longname~1.txt", "x~1.json", "~temp").
bool IsShortNameAlias(std::string_view segment) {
  const size_t dot = segment.find('.');
  const std::string_view stem = segment.substr(0, dot);
  if (dot != std::string_view::npos) {
    const std::string_view extension = segment.substr(dot + 1);
    if (extension.size() > 3 || extension.find('.') != std::string_view::npos) return false;
    for (const char c : extension)
      if (!IsShortNameCharacter(c)) return false;
  }
  if (stem.size() > 8) return false;
  for (const char c : stem)
    if (!IsShortNameCharacter(c)) return false;
  const size_t tilde = stem.rfind('~');
  if (tilde == std::string_view::npos || tilde == 0 || tilde + 1 >= stem.size()) return false;
  if (stem[tilde + 1] < '1' || stem[tilde + 1] > '9') return false;
  for (const char c : stem.substr(tilde + 1))
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsResumeRecordName(std::string_view segment) {
  const std::string record = std::string(kPartialSuffixUtf8) + std::string(kResumeRecordSuffixUtf8);
  return segment.size() > record.size() && LowerAscii(segment.substr(segment.size() - record.size())) == record;
}

// The rules only a publish applies, segment by segment.
std::string WindowsNameProblem(std::string_view path) {
  for (const std::string_view segment : Segments(path)) {
    if (IsReservedConsoleOrPortName(segment)) {
      return "uses " + Quoted(segment) +
             ", a name Windows reserves for a device (COM0, LPT0) or the console (CONIN$, CONOUT$), "
             "also with an extension: no player's folder can hold it";
    }
    if (IsResumeRecordName(segment)) {
      return "uses " + Quoted(segment) + ", the name of the record the launcher keeps beside a partial "
             "download it will continue (" + Quoted(std::string(kPartialSuffixUtf8) +
                                                     std::string(kResumeRecordSuffixUtf8)) +
             "): the launcher would write over it";
    }
    if (IsShortNameAlias(segment)) {
      return "uses " + Quoted(segment) + ", the form of a short (8.3) name Windows gives a longer name "
             "in the same folder (\"program files\" is \"PROGRA~1\"): on a player's disk it can name "
             "another file or folder, which the launcher would then write over";
    }
  }
  return std::string();
}

}  // namespace

std::string PublishPathProblem(std::string_view path) {
  if (!IsSafeManifestPath(path)) return ExplainUnsafePath(path);
  const size_t url_byte = path.find_first_of("#%");
  if (url_byte != std::string_view::npos) {
    return std::string("contains '") + path[url_byte] +
           "': the launcher puts the path into its download address as it is, where '#' ends "
           "the address and '%' starts an escape, so players would ask for another name";
  }
  return WindowsNameProblem(path);
}

std::string PerPlayerFileProblem(std::string_view path) {
  static const struct {
    const char* name;
    const char* what;
  } kPlayerFiles[] = {
      {"config/launcher_log.txt", "the launcher's run log"},
      {"config/launcher_cache.txt", "the launcher's hash cache"},
      {"config/launcher_lang.txt", "the player's language choice"},
      {"config/launcher_manifest.txt", "the launcher's copy of the last manifest it verified"},
      {"config/launcher_manifest.sig", "the launcher's copy of that manifest's signature"},
      {"config/launcher_release.txt",
       "the launcher's record of the newest release it accepted (its guard against older ones)"},
      {"config/valdor.cfg", "the game's configuration file, which the options panel writes"},
      {"config/locale.cfg",
       "the game's locale file, which the launcher writes at every game start"},
  };
  constexpr std::string_view kBelongs =
      "; it belongs to each player, and publishing it would overwrite every player's own copy "
      "at every start";
  std::string lower = LowerAscii(path);
  const bool temporary = lower.ends_with(".tmp");
  if (temporary) lower.resize(lower.size() - 4);
  for (const auto& file : kPlayerFiles) {
    if (lower != file.name) continue;
    return std::string("is ") + (temporary ? "a half-written copy of " : "") + file.what + " (" +
           file.name + (temporary ? ".tmp" : "") + ")" + std::string(kBelongs);
  }
  // The kept chunk lists of the player's own files, named by their digests.
  constexpr std::string_view kChunkLists = "config/launcher_chunks/";
  if (LowerAscii(path).starts_with(kChunkLists)) {
    return "is in " + std::string(kChunkLists) + ", where the launcher keeps the chunk lists of the "
           "player's installed files" + std::string(kBelongs);
  }
  if (path.find('/') == std::string_view::npos && LowerAscii(path).ends_with(".old")) {
    return "is a \".old\" file beside the launcher, where a self-update keeps the player's "
           "previous launcher until the next start deletes it" + std::string(kBelongs);
  }
  return std::string();
}

std::vector<std::string> LetterCaseClashes(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  std::map<std::string, const std::string*> files;    // lower-case path -> first file
  std::map<std::string, const std::string*> folders;  // lower-case folder -> a file inside
  for (const std::string& path : paths) {
    const std::string lower = LowerAscii(path);
    auto [file, inserted] = files.emplace(lower, &path);
    if (!inserted && *file->second == path) {
      out.push_back(Quoted(path) + " is listed twice");
    } else if (!inserted) {
      out.push_back(Quoted(*file->second) + " and " + Quoted(path) +
                    " differ only in letter case; on Windows they are the same file");
    }
    for (size_t slash = lower.find('/'); slash != std::string::npos;
         slash = lower.find('/', slash + 1)) {
      folders.emplace(lower.substr(0, slash), &path);
    }
  }
  for (const auto& [lower, path] : files) {
    auto folder = folders.find(lower);
    if (folder != folders.end()) {
      out.push_back("file " + Quoted(*path) + " and the folder of " + Quoted(*folder->second) +
                    " have the same name on Windows, which ignores letter case");
    }
  }
  return out;
}
