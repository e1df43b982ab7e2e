// The switch history a bucket keeps and what prune decides from it: which
// records were really served, and which releases a prune must keep at a
// given time.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "bucket_history.h"

namespace {

std::string Digest(char c) { return std::string(64, c); }

SwitchHistoryEntry Entry(char record, char replaces, long long at, char manifest, long long expires = 0) {
  SwitchHistoryEntry e;
  e.key = "history/" + std::to_string(at) + "-" + Digest(record);
  e.record_sha256 = Digest(record);
  e.replaces = replaces == 0 ? std::string() : Digest(replaces);
  e.switched_at = at;
  e.command = "switch";
  e.version = std::string("v-") + manifest;
  e.names.manifest = {Digest(manifest), 100};
  e.names.signature = {Digest('f'), 129};
  e.public_key = Digest('e');
  e.expires = expires;
  return e;
}

std::vector<std::string> Versions(const std::vector<const SwitchHistoryEntry*>& entries) {
  std::vector<std::string> out;
  for (const SwitchHistoryEntry* e : entries) out.push_back(e->version + "@" + std::to_string(e->switched_at));
  return out;
}

TEST(BucketHistory, EntriesReadBackAndDamagedOnesAreRefused) {
  SwitchHistoryEntry e = Entry('1', '2', 1767225600, 'a', 1769817600);
  e.version = "2026.12.19-001 with spaces";
  e.sequence = 123456789012345678ull;
  e.generation = 3;
  SwitchHistoryEntry back;
  ASSERT_TRUE(ParseHistoryEntry(HistoryEntryText(e), &back));
  EXPECT_EQ(back.record_sha256, e.record_sha256);
  EXPECT_EQ(back.replaces, e.replaces);
  EXPECT_EQ(back.switched_at, e.switched_at);
  EXPECT_EQ(back.version, e.version);
  EXPECT_EQ(back.names.manifest.hash, e.names.manifest.hash);
  EXPECT_EQ(back.names.signature.size, 129u);
  EXPECT_EQ(back.public_key, e.public_key);
  EXPECT_EQ(back.expires, e.expires);
  EXPECT_EQ(back.sequence, e.sequence);
  EXPECT_EQ(back.generation, e.generation);
  SwitchHistoryEntry first = Entry('1', 0, 10, 'a');
  ASSERT_TRUE(ParseHistoryEntry(HistoryEntryText(first), &back));
  EXPECT_EQ(back.replaces, "");

  const std::string good = HistoryEntryText(e);
  const struct {
    const char* what;
    std::string text;
  } refused[] = {
      {"another header", "korvan-bucket-switch 2" + good.substr(good.find('\n'))},
      {"cut in a line", good.substr(0, good.size() - 3)},
      {"no record digest", good.substr(0, good.find("record ")) + good.substr(good.find("\nreplaces") + 1)},
      {"a record digest in capitals", [&] {
         std::string t = good;
         t.replace(t.find("record ") + 7, 64, std::string(64, 'A'));
         return t;
       }()},
      {"a manifest without its size", [&] {
         std::string t = good;
         const size_t at = t.find("manifest ") + 9 + 64;
         t.erase(at, t.find('\n', at) - at);
         return t;
       }()},
  };
  for (const auto& c : refused) EXPECT_FALSE(ParseHistoryEntry(c.text, &back)) << c.what;
}

TEST(BucketHistory, TheServedChainFollowsWhatEachRecordReplaced) {
  // r1 -> r2, a switch to rX that lost against r2's, then a rollback to
  // release 1 whose record has the same bytes as the first (no sequence
  // in it), then a switch killed before its record was written.
  const std::vector<SwitchHistoryEntry> history = {
      Entry('1', 0, 100, 'a'), Entry('2', '1', 200, 'b'), Entry('x', '1', 201, 'x'),
      Entry('1', '2', 300, 'a'), Entry('k', '1', 400, 'k')};
  EXPECT_EQ(Versions(ServedChain(history, Digest('1'))),
            (std::vector<std::string>{"v-a@300", "v-b@200", "v-a@100"}));
  EXPECT_EQ(Versions(ServedChain(history, Digest('2'))), (std::vector<std::string>{"v-b@200", "v-a@100"}));
  EXPECT_TRUE(ServedChain(history, Digest('9')).empty());  // a record another tool wrote

  // A rollback goes to the newest other release: refreshes of the one
  // served are the same release.
  const std::vector<SwitchHistoryEntry> refreshed = {Entry('1', 0, 100, 'a'), Entry('2', '1', 200, 'b'),
                                                     Entry('3', '2', 300, 'b'), Entry('4', '3', 400, 'b')};
  const auto chain = ServedChain(refreshed, Digest('4'));
  ASSERT_NE(RollbackTarget(chain), nullptr);
  EXPECT_EQ(RollbackTarget(chain)->version, "v-a");
  EXPECT_EQ(RollbackTarget(ServedChain(refreshed, Digest('1'))), nullptr);
}

TEST(BucketHistory, PruneKeepsServedRollbackNewestAndEveryRecordStillInReach) {
  constexpr long long kMargin = 100;
  struct Case {
    const char* what;
    std::vector<SwitchHistoryEntry> history;
    char served;
    size_t keep;
    long long now;
    std::set<std::string> kept;  // versions@time
  };
  const std::vector<SwitchHistoryEntry> three = {Entry('1', 0, 1000, 'a'), Entry('2', '1', 2000, 'b'),
                                                 Entry('x', '1', 2500, 'x'), Entry('3', '2', 3000, 'c')};
  std::vector<SwitchHistoryEntry> expiring = three;
  expiring[0].expires = 5000;
  const std::vector<SwitchHistoryEntry> back_and_forth = {
      Entry('1', 0, 1000, 'a'), Entry('2', '1', 2000, 'b'), Entry('3', '2', 3000, 'a')};
  const Case cases[] = {
      {"long after: served and rollback only", three, '3', 1, 9000, {"v-c@3000", "v-b@2000"}},
      {"keep 3", three, '3', 3, 9000, {"v-c@3000", "v-b@2000", "v-a@1000"}},
      {"keep 0 still keeps served and rollback", three, '3', 0, 9000, {"v-c@3000", "v-b@2000"}},
      // Replaced at 2000: a cache may hand it out until 2005, a player who
      // got it installs until 2105.
      {"a record replaced within its reach", three, '3', 1, 2104,
       {"v-c@3000", "v-b@2000", "v-a@1000", "v-x@2500"}},
      {"just out of reach", three, '3', 1, 2105, {"v-c@3000", "v-b@2000", "v-x@2500"}},
      // A record that lost was never served: only a switch in progress
      // could still need it, for its margin.
      {"a lost switch past its margin", three, '3', 1, 2600, {"v-c@3000", "v-b@2000"}},
      // A cache that ignores the lifetime may hand a record out until it
      // expires.
      {"an unexpired record", expiring, '3', 1, 5099, {"v-c@3000", "v-b@2000", "v-a@1000"}},
      {"an expired one", expiring, '3', 1, 5100, {"v-c@3000", "v-b@2000"}},
      // Release a served again: both of its records keep the same objects.
      {"a release served twice counts once", back_and_forth, '3', 1, 9000,
       {"v-a@3000", "v-b@2000", "v-a@1000"}},
  };
  for (const Case& c : cases) {
    const auto chain = ServedChain(c.history, Digest(c.served));
    std::set<std::string> kept;
    for (const SwitchHistoryEntry* e : KeptByPrune(c.history, chain, c.keep, kMargin, c.now))
      kept.insert(e->version + "@" + std::to_string(e->switched_at));
    EXPECT_EQ(kept, c.kept) << c.what;
  }
}

}  // namespace
