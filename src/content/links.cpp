/*
 * Keeps a key-to-URL table, built from compiled-in entries with the links file applied on top, and
 * answers lookups from it.
 */
#include "content/links.h"

#include "content/text_file.h"
#include "core/build_config.h"
#include "core/paths.h"

LinkTable link_table;

LinkTable BuiltInLinks() {
  LinkTable table;
  table[L"support"] = KORVAN_SUPPORT_URL_W;
  table[L"discord"] = KORVAN_SUPPORT_URL_W;
  return table;
}

std::wstring LinksFilePath() {
  return PathJoin(PathJoin(launcher_paths.base_dir, L"launcher"), L"links.txt");
}

void LoadLinks() {
  // Filled aside, then moved in whole, so keys of an earlier load do not linger.
  LinkTable table = BuiltInLinks();
  ApplyLinkLines(ReadTextLines(LinksFilePath()), table);
  link_table = std::move(table);
}

std::wstring LinkUrl(const std::wstring& key) {
  auto found = link_table.find(key);
  return found == link_table.end() ? std::wstring() : found->second;
}
