#pragma once
// The pictures embedded in the executable: the background, the icons and
// flags, the news pictures. Decoded once at start-up and kept until the
// process ends. Interface thread only, but for the two loads that say so.
#include <map>
#include <memory>
#include <string>

#include "render/gdiplus_api.h"
#include "render/palette.h"

inline constexpr int kBackgroundImageId = 200;
inline constexpr int kNewsImageIds[3] = {216, 217, 218};
inline constexpr int kGlyphSheetId = 233;  // every icon and flag, see LoadEmbeddedIcons

// The RCDATA resource of this id in the program's own module, decoded (PNG or
// JPEG); null when it is missing or does not decode.
std::unique_ptr<Gdiplus::Bitmap> LoadResourceBitmap(int resource_id);

// Key ("home", "s_discord", "f_pt", ...) to bitmap; a key whose resource did
// not load maps to null.
using IconSet = std::map<std::string, std::unique_ptr<Gdiplus::Bitmap>>;
extern IconSet icon_set;
extern std::unique_ptr<Gdiplus::Bitmap> background_image;
extern std::unique_ptr<Gdiplus::Bitmap> news_images[3];

// The 24 icons, cut from the one picture that holds them all. Replaces
// whatever icons were loaded before.
void LoadEmbeddedIcons();

// The background picture, and the three news pictures, decoded; each
// replaces what was loaded before. Any thread, while no other touches them
// (start-up decodes them beside the interface thread's own work).
void LoadBackgroundImage();
void LoadEmbeddedNewsPictures();

// The background, the icons and the news pictures.
void LoadEmbeddedImages();

// Shutdown, before GDI+ goes (see ReleaseFonts).
void ReleaseEmbeddedImages();

// The icon at its natural size with its top-left corner at (x, y); nothing
// for an unknown or empty key.
void DrawIcon(Gdiplus::Graphics& g, const std::string& key, float x, float y);

// The icon scaled and centred on (cx, cy), each channel multiplied by the
// tint's: a white glyph takes the tint's colour, its alpha the tint's.
void DrawTintedIcon(Gdiplus::Graphics& g, const std::string& key, float cx, float cy, Argb tint,
                    float scale);
