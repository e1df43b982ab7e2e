/* Integer ids of the launcher's embedded resources. Plain defines only, so the resource
   compiler and C++ can both include this file. */
#ifndef KORVAN_RESOURCE_IDS_H
#define KORVAN_RESOURCE_IDS_H

/* application icon group */
#define IDI_APP_ICON        101

/* window backdrop, PNG 1000 x 560 */
#define IDR_BACKGROUND      200

/* built-in news pictures, JPEG 432 x 224 */
#define IDR_NEWS_1          216
#define IDR_NEWS_2          217
#define IDR_NEWS_3          218

/* every icon and flag side by side, PNG 401 x 17, tops aligned: the 13
   interface glyphs (16 x 16) and the 5 community glyphs (17 x 17), white
   on transparent and tinted when drawn, then the 6 flags (18 x 12), drawn
   untinted; the order and sizes are kGlyphRows in src/render/images.cpp */
#define IDR_GLYPHS          233

/* splash picture, JPEG 480 x 360; embedded but drawn by no painter */
#define IDR_SPLASH          228

/* fonts of the last resort, TrueType: used only when a system has neither
   named family of a chain (resources/fonts, scripts/make_fonts.sh) */
#define IDR_FONT_SANS_REGULAR  229
#define IDR_FONT_SANS_BOLD     230
#define IDR_FONT_SERIF_REGULAR 231
#define IDR_FONT_SERIF_BOLD    232

#endif
