// Names and folder contents that korvan-patch publish refuses, each with
// nothing written at all, and the names close to them that it must accept.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/tool_harness.h"
#include "update/manifest.h"

namespace {

// Chooses what MakeCase puts at the paths of a case. The two link kinds differ in what the link
// leads to: a file or a folder, both outside the game folder.
enum class Make { kFiles, kFileLink, kFolderLink, kFifo };

// One refusal. When a case has several paths, the last one is the path whose name the test looks
// for in the error output, so the order matters: "program files/a.txt" is made first and
// "PROGRA~1" is the name that must be reported.
struct RefusalCase {
  const char* what;
  std::vector<std::string> paths;  // made below GAME_DIR next to a good file
  Make make;
  const char* message;  // must appear in the error output
};

// 200 + 1 + 39 bytes, split by a slash because common Linux file systems allow at most 255 bytes
// in one name. It must stay above kRefusals, whose 241-byte case adds one letter to it while the
// table is being initialised.
const std::string kLong240 = std::string(200, 'a') + "/" + std::string(39, 'b');  // 240 bytes

// The message fragments tell the rules apart, so a name refused for another reason fails its case.
// For "caf\xc3\xa9.txt" the first byte outside ASCII, 0xc3, is the one reported. In the case of
// the folder that is too long, the folder path alone has 200 + 1 + 50 = 251 bytes, before its file
// is counted.
const RefusalCase kRefusals[] = {
    {"device name", {"con"}, Make::kFiles, "reserves for a device"},
    {"device name with extension", {"NUL.txt"}, Make::kFiles, "reserves for a device"},
    {"device name, two extensions", {"Aux.tar.gz"}, Make::kFiles, "reserves for a device"},
    {"serial port", {"sub/com1"}, Make::kFiles, "reserves for a device"},
    {"printer port", {"LPT9.log"}, Make::kFiles, "reserves for a device"},
    {"device name as folder", {"data/prn/readme.txt"}, Make::kFiles, "reserves for a device"},
    {"device name before spaces", {"nul  .txt"}, Make::kFiles, "reserves for a device"},
    {"trailing dot", {"name."}, Make::kFiles, "ending in a dot"},
    {"trailing dot on folder", {"dir./x"}, Make::kFiles, "ending in a dot"},
    {"trailing space", {"name "}, Make::kFiles, "ending in a space"},
    {"question mark", {"what?.txt"}, Make::kFiles, "character '?'"},
    {"asterisk", {"star*.txt"}, Make::kFiles, "character '*'"},
    {"vertical bar", {"pipe|x"}, Make::kFiles, "character '|'"},
    {"less-than", {"a<b"}, Make::kFiles, "character '<'"},
    {"greater-than", {"a>b"}, Make::kFiles, "character '>'"},
    {"double quote", {"say\"hi\""}, Make::kFiles, "character '\"'"},
    {"colon", {"c:drive"}, Make::kFiles, "character ':'"},
    {"backslash", {"back\\slash"}, Make::kFiles, "character '\\'"},
    {"non-ASCII", {"caf\xc3\xa9.txt"}, Make::kFiles, "non-ASCII byte 0xc3"},
    {"control byte", {"tab\there"}, Make::kFiles, "control byte 0x09"},
    {"DEL byte", {"del\x7f"}, Make::kFiles, "control byte 0x7f"},
    {"241 bytes", {kLong240 + "b"}, Make::kFiles, "241 bytes long"},
    {"folder too long to hold anything", {std::string(200, 'a') + "/" + std::string(50, 'c') + "/x"},
     Make::kFiles, "path limit"},
    {"number sign", {"a#b.txt"}, Make::kFiles, "contains '#'"},
    {"percent sign", {"dir/100%41.txt"}, Make::kFiles, "contains '%'"},
    {"partial download", {"pack/x.pck.korpart"}, Make::kFiles, "\".korpart\""},
    {"partial download, upper case", {"x.KORPART"}, Make::kFiles, "\".korpart\""},
    {"serial port 0", {"COM0"}, Make::kFiles, "reserves for a device (COM0, LPT0)"},
    {"printer port 0 with extension", {"lpt0.txt"}, Make::kFiles, "reserves for a device (COM0, LPT0)"},
    {"console input", {"CONIN$"}, Make::kFiles, "the console (CONIN$, CONOUT$)"},
    {"console output as folder", {"logs/conout$.log/x"}, Make::kFiles, "the console (CONIN$, CONOUT$)"},
    {"resume record", {"x.korpart.digest"}, Make::kFiles, "record the launcher keeps"},
    {"resume record, upper case", {"pack/Big.PCK.KORPART.DIGEST"}, Make::kFiles, "record the launcher keeps"},
    {"short-name alias beside its long name", {"program files/a.txt", "PROGRA~1"}, Make::kFiles,
     "short (8.3) name"},
    {"short-name alias with extension", {"data/SAVEG~12.DAT"}, Make::kFiles, "short (8.3) name"},
    {"short-name alias in lower case, as a folder", {"mods~1/x.txt"}, Make::kFiles, "short (8.3) name"},
    {"one-letter short-name alias", {"a~1"}, Make::kFiles, "short (8.3) name"},
    {"letter case clash", {"Data/a.txt", "data/A.txt"}, Make::kFiles, "differ only in letter case"},
    {"file and folder clash", {"Maps", "maps/x.map"}, Make::kFiles, "same name on Windows"},
    {"link to a file outside", {"escape"}, Make::kFileLink, "is a symbolic link"},
    {"link to a folder outside", {"data/escape"}, Make::kFolderLink, "is a symbolic link"},
    {"named pipe", {"fifo"}, Make::kFifo, "named pipe"},
};

// Creates the entries of one case and returns false as soon as one can't be made, so that a broken
// setup is not mistaken for a refusal. The game folder must already exist, because mkfifo makes no
// parent folders.
bool MakeCase(const std::string& game, const std::string& outside, const RefusalCase& c) {
  for (const std::string& path : c.paths) {
    const std::string full = game + "/" + path;
    switch (c.make) {
      case Make::kFiles:
        // The clash cases need a host file system that tells letter case apart. Otherwise
        // "maps/x.map" could not be created beside a file called "Maps".
        if (!PutFile(full, "bad")) return false;
        break;
      case Make::kFileLink:
      case Make::kFolderLink:
        PutFile(full + ".parent-made", "");  // creates the folders on the way
        // The placeholder must go again, or the game would hold a second odd file. If it could not
        // be made, the symlink call below fails for lack of a folder and reports the problem.
        unlink((full + ".parent-made").c_str());
        // The joined string is a temporary that lives until the end of this whole condition, so
        // its pointer is still valid while symlink runs.
        if (symlink(c.make == Make::kFileLink ? (outside + "/secret.txt").c_str() : outside.c_str(),
                    full.c_str()) != 0) {
          return false;
        }
        break;
      case Make::kFifo:
        if (mkfifo(full.c_str(), 0644) != 0) return false;
        break;
    }
  }
  return true;
}

}  // namespace

// Each case gets its own temporary folder, so an entry left by one can't cause the refusal
// expected in the next. The tree is listed before and after the run, and both listings must be
// equal.
TEST(PatchToolRefusals, EachUnpublishableNameStopsPublishBeforeAnythingIsWritten) {
  for (const RefusalCase& c : kRefusals) {
    SCOPED_TRACE(c.what);
    HostTempDir dir;
    // With one publishable file present, the game folder is not empty, and the refusal has to come
    // from the entry that MakeCase adds.
    ASSERT_TRUE(PutFile(dir / "game/good.txt", "fine"));
    ASSERT_TRUE(PutFile(dir / "outside/secret.txt", "not for the server"));
    ASSERT_TRUE(MakeCase(dir / "game", dir / "outside", c));
    const std::vector<std::string> before = ListTree(dir.path);

    const ToolRun run =
        RunPatchTool({"publish", dir / "game", dir / "patch", "--key", TestSecretKeyPath()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    // The offending file is named (its printable beginning, at least).
    const std::string& named = c.paths.back();
    // Cuts the name before the first byte that the message may show in escaped form, and to 20
    // bytes at most. "tab\there" gives "tab", and a name without such bytes gives npos, so 20 wins
    // and substr stops at the name's end.
    const size_t shown = std::min(named.find_first_of("\t\x7f\xc3\"\\"), size_t{20});
    EXPECT_NE(run.err.find(named.substr(0, shown)), std::string::npos) << run.err;
    EXPECT_EQ(ListTree(dir.path), before);  // no PATCH_DIR, no staging folder
  }
}

// The names share one game folder, so they must also not clash with one another. Several miss the
// short-name pattern by one detail: "longname~1" has ten characters where a short name holds
// eight, "x~1.json" has a four-letter extension, and "~1" has nothing before the tilde.
TEST(PatchToolRefusals, NamesCloseToTheRefusedOnesArePublished) {
  HostTempDir dir;
  const std::vector<std::string> names = {
      "COM10.txt", "console.log", "nullable", "auxiliary/x", "con_/y", "x.con", "lpt00",
      "com1x.dat", ".hidden", "a..b", "-dash", "[x]+y=z&w;v~u!t'@s$r,q", "file.korpart.bak", "korpart",
      kLong240, "sp ace/in side", "conin", "conin$x", "x.conout$", "com0x.dat", "x.digest",
      "x.korpart.digest.txt", "korpart.digest", "backup~1.tar.gz", "longname~1.txt", "x~1.json", "~temp",
      "file~.dat", "a~b", "PROGRA~0", "tilde~1a", "a b~1", "prog+~1", "~1"};
  // The slash operator binds tighter than the plus, so the name is appended to the finished
  // "game/" path. Using the name as content gives the files different bytes.
  for (const std::string& name : names) ASSERT_TRUE(PutFile(dir / "game/" + name, name));

  ToolRun run = RunPatchTool({"publish", dir / "game", dir / "patch", "--key", TestSecretKeyPath()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string manifest;
  ASSERT_TRUE(GetFile(dir / "patch/manifest.txt", &manifest));
  PatchManifest parsed;
  ASSERT_TRUE(ParseManifest(manifest, &parsed));
  // Equal counts show that no name was silently left out of the manifest.
  EXPECT_EQ(parsed.entries.size(), names.size());
  run = RunPatchTool({"verify", dir / "patch", "--public-key", kTestPublicKeyHex});
  EXPECT_EQ(run.exit_code, 0) << run.out;
}
