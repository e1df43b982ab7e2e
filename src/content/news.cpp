/*
 * Turns the news file into the list of cards the carousel shows. LoadNews empties the list, parses
 * the file for the current language and converts each set of parsed fields into a card, or takes
 * the built-in cards when that gives none. The list is shared with its version number, which rises
 * each time the list is emptied.
 */
#include "content/news.h"

#include <utility>

#include "content/news_format.h"
#include "content/text_file.h"
#include "core/languages.h"
#include "core/paths.h"

NewsList news_list;
uint32_t news_list_version = 0;

namespace {

struct BuiltInCard {
  const wchar_t* title;
  const wchar_t* date;
  const wchar_t* text;
  int news_picture;  // resources 216, 217, 218
};

// Shown in every language: they stand in only until the first update
// delivers the real news file.
constexpr BuiltInCard kBuiltInCards[] = {
    {L"Brasas de Valdor", L"2026-12-12",
     L"As fogueiras voltaram a arder nas muralhas de Valdor. Reúne o teu grupo antes que a "
     L"noite caia sobre a fronteira.",
     0},
    {L"Inverno sem Fim", L"2026-12-12",
     L"O gelo fechou as estradas do norte e os mercadores pagam bem a quem os escolte. Quem "
     L"voltar com vida terá lugar à mesa das tavernas.",
     2},
    {L"O Portão Selado", L"2026-12-10",
     L"Algo desperta por trás do velho portão de Korvan. Os sábios pedem cautela; os mercenários "
     L"pedem ouro.",
     1},
};

std::wstring LauncherFolder() { return PathJoin(launcher_paths.base_dir, L"launcher"); }

// Loads the index once, so the range check and the lookup use the same value; an index outside the
// table gives the code of entry 0.
const char* CurrentLanguageCode() {
  const int index = current_language.load();
  return kLanguages[index >= 0 && index < kLanguageCount ? index : 0].code;
}

// Moves the strings out of fields, so a parsed entry can be converted only once.
NewsCard CardFromFields(NewsCardFields& fields) {
  NewsCard card;
  card.tag = std::move(fields.tag);
  card.title = std::move(fields.title);
  card.date = std::move(fields.date);
  card.text = std::move(fields.text);
  card.link = std::move(fields.link);
  if (!fields.image_name.empty()) card.picture_file = PathJoin(LauncherFolder(), fields.image_name);
  // Also when the file does not load: a card of the file always has a picture.
  card.news_picture = 0;
  return card;
}

}  // namespace

void LoadNews() {
  // Raises the version once per load; filling the list below does not raise it again.
  ReleaseNews();
  std::vector<NewsCardFields> parsed =
      ParseNewsLines(ReadTextLines(PathJoin(LauncherFolder(), L"news.txt")), CurrentLanguageCode());
  news_list.reserve(parsed.size());
  for (NewsCardFields& fields : parsed) news_list.push_back(CardFromFields(fields));

  // Reached alike for an unreadable file, a wrong first line and a file without titled cards.
  if (news_list.empty()) {
    for (const BuiltInCard& built_in : kBuiltInCards) {
      NewsCard card;
      card.tag = L"NOTAS";
      card.title = built_in.title;
      card.date = built_in.date;
      card.text = built_in.text;
      card.news_picture = built_in.news_picture;
      news_list.push_back(std::move(card));
    }
  }
}

int NewsCardCount() { return static_cast<int>(news_list.size()); }

std::wstring NewsCardLink(int index) {
  // Checked before the cast, which would turn -1 into a huge index.
  if (index < 0 || index >= NewsCardCount()) return std::wstring();
  return news_list[static_cast<size_t>(index)].link;
}

void ReleaseNews() {
  news_list.clear();
  ++news_list_version;
}
