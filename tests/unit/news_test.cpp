#include "content/news.h"

#include <gtest/gtest.h>
#include <objidl.h>

#include <string>
#include <vector>

#include "content/news_format.h"
#include "core/languages.h"
#include "render/images.h"
#include "render/news_image_file.h"
#include "render/news_pictures.h"
#include "support/gdi_canvas.h"
#include "support/temp_dir.h"
#include "window/content_reload.h"
#include "window/ui_state.h"

using namespace Gdiplus;

namespace {

bool FindEncoder(const wchar_t* mime, CLSID* clsid) {
  UINT count = 0, bytes = 0;
  GetImageEncodersSize(&count, &bytes);
  if (bytes == 0) return false;
  std::vector<unsigned char> buffer(bytes);
  auto* codecs = reinterpret_cast<ImageCodecInfo*>(buffer.data());
  GetImageEncoders(count, bytes, codecs);
  for (UINT i = 0; i < count; ++i)
    if (std::wstring(codecs[i].MimeType) == mime) {
      *clsid = codecs[i].Clsid;
      return true;
    }
  return false;
}

// A picture of one colour, encoded as the MIME type says.
std::string EncodedPicture(int width, int height, const wchar_t* mime = L"image/png",
                           Color colour = Color(255, 200, 40, 30)) {
  EnsureGdiplus();
  Bitmap bitmap(width, height, PixelFormat32bppARGB);
  {
    Graphics g(&bitmap);
    SolidBrush brush(colour);
    g.FillRectangle(&brush, 0, 0, width, height);
  }
  CLSID clsid;
  if (!FindEncoder(mime, &clsid)) return {};
  IStream* stream = nullptr;
  if (CreateStreamOnHGlobal(nullptr, TRUE, &stream) != S_OK) return {};
  std::string bytes;
  if (bitmap.Save(stream, &clsid, nullptr) == Ok) {
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    bytes.resize(static_cast<size_t>(stat.cbSize.QuadPart));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    bytes.resize(got);
  }
  stream->Release();
  return bytes;
}

struct LanguageScope {
  int saved = current_language.load();
  explicit LanguageScope(int index) { current_language.store(index); }
  ~LanguageScope() { current_language.store(saved); }
};

// A game folder with a launcher folder, distinct stand-ins for the three
// embedded news pictures, and an empty list afterwards.
struct NewsScope {
  GameFolderScope game;
  std::unique_ptr<Bitmap> saved[3];
  NewsScope() {
    EnsureGdiplus();
    CreateFolderTree(game.dir / L"launcher");
    for (int i = 0; i < 3; ++i) {
      saved[i] = std::move(news_images[i]);
      news_images[i] = std::make_unique<Bitmap>(i + 1, 1, PixelFormat32bppARGB);
    }
  }
  ~NewsScope() {
    ReleaseNews();
    for (int i = 0; i < 3; ++i) news_images[i] = std::move(saved[i]);
  }
  std::wstring Launcher(const std::wstring& name) const {
    return PathJoin(PathJoin(game.dir.path, L"launcher"), name);
  }
  void WriteNews(const std::string& utf8) const { ASSERT_TRUE(WriteFileBytes(Launcher(L"news.txt"), utf8)); }
};

void ExpectBuiltInCards() {
  ASSERT_EQ(news_list.size(), 3u);
  const Bitmap* expected_images[3] = {news_images[0].get(), news_images[2].get(),
                                      news_images[1].get()};
  const wchar_t* dates[3] = {L"2026-12-12", L"2026-12-12", L"2026-12-10"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const NewsCard& card = news_list[i];
    EXPECT_EQ(card.tag, L"NOTAS");
    EXPECT_FALSE(card.title.empty());
    EXPECT_FALSE(card.text.empty());
    EXPECT_EQ(card.date, dates[i]);
    EXPECT_TRUE(card.link.empty());
    EXPECT_TRUE(card.picture_file.empty());
    EXPECT_EQ(NewsPicture(i), expected_images[i]);
  }
}

TEST(LoadNews, BuiltInCardsWhenTheFileGivesNone) {
  const char* files[] = {
      nullptr,  // no file at all
      "KORVAN-NEWS 2\n[card]\ntitle=A\n",
      "Korvan-News 1\n[card]\ntitle=A\n",
      "KORVAN-NEWS 1\n[card]\ntext=untitled\n[card]\ntag=x\n",
      "",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file ? file : "(none)");
    NewsScope scope;
    if (file) scope.WriteNews(file);
    LoadNews();
    ExpectBuiltInCards();
  }
}

TEST(LoadNews, BuiltInCardsAreTheSameInEveryLanguage) {
  NewsScope scope;
  LanguageScope pt(0);
  LoadNews();
  const std::wstring title = news_list[0].title;
  current_language.store(4);
  LoadNews();
  EXPECT_EQ(news_list[0].title, title);
  EXPECT_EQ(news_list[0].tag, L"NOTAS");
}

TEST(LoadNews, ReadsCardsWithBomAndCrLf) {
  NewsScope scope;
  LanguageScope pt(0);
  scope.WriteNews(
      "\xEF\xBB\xBFKORVAN-NEWS 1 \r\n[card]\r\ntag=EVENTO\r\ntitle=Ol\xC3\xA1\r\n"
      "title.en=Hello\r\ndate=hoje\r\ntext=um\\ndois\r\nlink=https://korvan.example/a\r\n"
      "[card]\r\ntitle=Segundo\r\n");
  LoadNews();
  ASSERT_EQ(news_list.size(), 2u);
  EXPECT_EQ(news_list[0].tag, L"EVENTO");
  EXPECT_EQ(news_list[0].title, L"Ol\u00E1");
  EXPECT_EQ(news_list[0].date, L"hoje");
  EXPECT_EQ(news_list[0].text, L"um\ndois");
  EXPECT_EQ(news_list[0].link, L"https://korvan.example/a");
  EXPECT_EQ(news_list[1].title, L"Segundo");
  EXPECT_TRUE(news_list[1].tag.empty());
  // Cards without a picture of their own share the first news picture.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(news_list[i].picture_file.empty());
    EXPECT_EQ(NewsPicture(i), news_images[0].get());
  }
}

TEST(LoadNews, ChosenLanguageReadsTheVariantsAgain) {
  NewsScope scope;
  LanguageScope pt(0);
  scope.WriteNews("KORVAN-NEWS 1\n[card]\ntitle=Ol\xC3\xA1\ntitle.en=Hello\n");
  LoadNews();
  ASSERT_EQ(news_list.size(), 1u);
  EXPECT_EQ(news_list[0].title, L"Ol\u00E1");
  ChooseLanguage(1);
  ASSERT_EQ(news_list.size(), 1u);
  EXPECT_EQ(news_list[0].title, L"Hello");
  ChooseLanguage(4);
  EXPECT_EQ(news_list[0].title, L"Ol\u00E1");
}

TEST(LoadNews, LanguageWithFewerCardsBringsTheCarouselBackToTheFirstCard) {
  NewsScope scope;
  LanguageScope pt(0);
  // The third card has a title in French only.
  scope.WriteNews("KORVAN-NEWS 1\n[card]\ntitle=A\n[card]\ntitle=B\n[card]\ntitle.fr=C\n");
  const int32_t saved = ui.current_card;
  ChooseLanguage(3);
  ASSERT_EQ(NewsCardCount(), 3);
  ui.current_card = 1;
  ChooseLanguage(1);  // still a listed card: it stays
  EXPECT_EQ(ui.current_card, 1);
  ChooseLanguage(3);
  ui.current_card = 2;
  ChooseLanguage(1);
  ASSERT_EQ(NewsCardCount(), 2);
  EXPECT_EQ(ui.current_card, 0);
  ui.current_card = saved;
}

TEST(LoadNews, KeepsTwelveOfFifteenCards) {
  NewsScope scope;
  std::string file = "KORVAN-NEWS 1\n";
  for (int i = 1; i <= 15; ++i) file += "[card]\ntitle=n" + std::to_string(i) + "\nimage=p.png\n";
  ASSERT_TRUE(WriteFileBytes(scope.Launcher(L"p.png"), EncodedPicture(8, 4)));
  scope.WriteNews(file);
  LoadNews();
  ASSERT_EQ(NewsCardCount(), 12);
  EXPECT_EQ(news_list[11].title, L"n12");
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    // Each card decodes its own.
    ASSERT_NE(NewsPicture(i), nullptr);
    EXPECT_EQ(NewsPicture(i)->GetWidth(), 8u);
    if (i > 0) {
      EXPECT_NE(NewsPicture(i), NewsPicture(i - 1));
    }
  }
}

TEST(LoadNews, ReloadLeavesTheCurrentCardAlone) {
  NewsScope scope;
  const int32_t saved = ui.current_card;
  ui.current_card = 7;
  LoadNews();
  EXPECT_EQ(ui.current_card, 7);
  ui.current_card = saved;
}

struct PictureCase {
  const char* name;
  std::wstring file_name;  // written into the launcher folder unless empty
  std::string bytes;
  std::string image_line;  // the card's image line(s)
  int width;               // expected width of the card's own picture, 0 for the shared one
};

TEST(LoadNews, CardPictures) {
  const std::string png = EncodedPicture(40, 20);
  const std::string jpeg = EncodedPicture(30, 10, L"image/jpeg");
  std::string padded_png = png;  // bytes after the end of a PNG are not read
  padded_png.resize(static_cast<size_t>(kMaxImageFileBytes), '\0');
  std::string oversize_png = padded_png + '\0';
  const PictureCase cases[] = {
      {"plain PNG name", L"news_01.png", png, "image=news_01.png", 40},
      {"JPEG", L"news_01.jpg", jpeg, "image=news_01.jpg", 30},
      {"exactly 8 MiB", L"big.png", padded_png, "image=big.png", 40},
      {"one byte over 8 MiB", L"big.png", oversize_png, "image=big.png", 0},
      {"missing file", L"", "", "image=absent.png", 0},
      {"empty file", L"empty.png", "", "image=empty.png", 0},
      {"not a picture", L"text.png", "this is not a picture at all", "image=text.png", 0},
      {"truncated PNG", L"cut.png", png.substr(0, png.size() / 2), "image=cut.png", 0},
      {"header of a PNG only", L"head.png", png.substr(0, 33), "image=head.png", 0},
      {"4096 pixels wide", L"wide.png", EncodedPicture(4096, 2), "image=wide.png", 4096},
      {"4097 pixels wide", L"wide.png", EncodedPicture(4097, 2), "image=wide.png", 0},
      {"4097 pixels high", L"tall.png", EncodedPicture(2, 4097), "image=tall.png", 0},
      {"name with ..", L"a..png", png, "image=a..png", 0},
      {"name climbing out", L"", "", "image=..\\news_top.png", 0},
      {"name with a slash", L"", "", "image=sub/news_sub.png", 0},
      {"name of 65 characters", std::wstring(61, L'n') + L".png", png,
       "image=" + std::string(61, 'n') + ".png", 0},
      {"name of 64 characters", std::wstring(60, L'n') + L".png", png,
       "image=" + std::string(60, 'n') + ".png", 40},
      {"device name", L"", "", "image=NUL", 0},
      {"the folder itself", L"", "", "image=.", 0},
      {"refused name keeps the loaded one", L"news_01.png", png,
       "image=news_01.png\nimage=../news_top.png", 40},
      {"failed load replaces the loaded one", L"news_01.png", png,
       "image=news_01.png\nimage=absent.png", 0},
  };
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(c.name);
    NewsScope scope;
    // Decoys outside the folder launcher, which a refused name must not reach.
    ASSERT_TRUE(WriteFileBytes(scope.game.dir / L"news_top.png", png));
    CreateFolderTree(scope.Launcher(L"sub"));
    ASSERT_TRUE(WriteFileBytes(scope.Launcher(L"sub\\news_sub.png"), png));
    if (!c.file_name.empty()) {
      ASSERT_TRUE(WriteFileBytes(scope.Launcher(c.file_name), c.bytes));
    }
    scope.WriteNews("KORVAN-NEWS 1\n[card]\ntitle=A\n" + c.image_line + "\n");
    LoadNews();
    ASSERT_EQ(news_list.size(), 1u);
    Bitmap* picture = NewsPicture(0);
    if (c.width == 0) {
      EXPECT_EQ(picture, news_images[0].get());
    } else {
      ASSERT_NE(picture, nullptr);
      for (const auto& embedded : news_images) ASSERT_NE(picture, embedded.get());
      EXPECT_EQ(static_cast<int>(picture->GetWidth()), c.width);
    }
  }
}

TEST(LoadImageFile, DecodesFullyIntoAnIndependentBitmap) {
  NewsScope scope;
  const std::wstring path = scope.Launcher(L"p.png");
  ASSERT_TRUE(WriteFileBytes(path, EncodedPicture(6, 3, L"image/png", Color(255, 10, 200, 30))));
  std::unique_ptr<Bitmap> picture = LoadImageFile(path);
  ASSERT_NE(picture, nullptr);
  // The file can go at once: the picture holds its own pixels.
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  EXPECT_EQ(picture->GetWidth(), 6u);
  EXPECT_EQ(picture->GetHeight(), 3u);
  Color pixel;
  ASSERT_EQ(picture->GetPixel(5, 2, &pixel), Ok);
  EXPECT_EQ(pixel.GetValue(), Color(255, 10, 200, 30).GetValue());
}

TEST(LoadImageFile, ReadsAFileThatAnotherProgramHasOpenForWriting) {
  NewsScope scope;
  const std::wstring path = scope.Launcher(L"p.png");
  ASSERT_TRUE(WriteFileBytes(path, EncodedPicture(5, 5)));
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_NE(LoadImageFile(path), nullptr);
  CloseHandle(writer);
}

// A picture file is read with its list: not again at each look, and not
// before the list is read again. A reload after a language change or an
// update reads it at once.
TEST(NewsPictures, AreReadOncePerList) {
  NewsScope scope;
  LanguageScope pt(0);
  const std::wstring path = scope.Launcher(L"p.png");
  ASSERT_TRUE(WriteFileBytes(path, EncodedPicture(40, 20)));
  scope.WriteNews("KORVAN-NEWS 1\n[card]\ntitle=A\nimage=p.png\n[card]\ntitle=B\n");
  LoadNews();
  LoadNewsPictures();
  ASSERT_TRUE(WriteFileBytes(path, EncodedPicture(30, 20)));
  for (int look = 0; look < 2; ++look) {
    ASSERT_NE(NewsPicture(0), nullptr);
    EXPECT_EQ(NewsPicture(0)->GetWidth(), 40u);
  }
  EXPECT_EQ(NewsPicture(1), news_images[0].get());

  ChooseLanguage(1);
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  ASSERT_NE(NewsPicture(0), nullptr);
  EXPECT_EQ(NewsPicture(0)->GetWidth(), 30u);

  LoadNews();  // the file is gone now: the first news picture instead
  EXPECT_EQ(NewsPicture(0), news_images[0].get());
}

TEST(NewsPictures, AHandedPictureLastsUntilTheListChanges) {
  NewsScope scope;
  LoadNews();
  ASSERT_EQ(NewsCardCount(), 3);
  auto handed = std::make_unique<Bitmap>(3, 3, PixelFormat32bppARGB);
  Bitmap* picture = handed.get();
  SetNewsPicture(1, std::move(handed));
  EXPECT_EQ(NewsPicture(1), picture);
  EXPECT_EQ(NewsPicture(0), news_images[0].get());  // the others keep theirs
  SetNewsPicture(3, std::make_unique<Bitmap>(3, 3, PixelFormat32bppARGB));  // not listed
  for (int index : {-1, 3, 12}) EXPECT_EQ(NewsPicture(index), nullptr) << index;
  SetNewsPicture(0, nullptr);  // none at all, not the news picture
  EXPECT_EQ(NewsPicture(0), nullptr);

  LoadNews();
  EXPECT_EQ(NewsPicture(0), news_images[0].get());
  EXPECT_EQ(NewsPicture(1), news_images[2].get());
}

// Letters and digits by the Unicode classification, not only ASCII.
TEST(IsSafeImageName, UnicodeLettersAndDigits) {
  EXPECT_TRUE(IsSafeImageName(L"not\u00EDcia.jpg"));
  EXPECT_TRUE(IsSafeImageName(L"\u043D\u043E\u0432\u043E\u0441\u0442\u0438.png"));
  EXPECT_TRUE(IsSafeImageName(L"\u65E5\u672C.png"));
  EXPECT_FALSE(IsSafeImageName(L"a\u00A0b.png"));        // non-breaking space
  EXPECT_FALSE(IsSafeImageName(L"a\uFF0Fb.png"));        // full-width solidus
  EXPECT_FALSE(IsSafeImageName(L"\u2024\u2024\\a.png"));  // one-dot leaders
}

}  // namespace
