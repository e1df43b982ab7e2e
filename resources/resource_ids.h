/* Integer ids of the launcher's embedded resources. Plain defines only, so the resource
   compiler and C++ can both include this file. */
#ifndef KORVAN_RESOURCE_IDS_H
#define KORVAN_RESOURCE_IDS_H

/* application icon group */
#define IDI_APP_ICON        101

/* window backdrop, PNG 1000 x 560 */
#define IDR_BACKGROUND      200

/* flags, PNG 18 x 12, drawn untinted */
#define IDR_FLAG_EN         201
#define IDR_FLAG_PT         202
#define IDR_FLAG_ES         224
#define IDR_FLAG_FR         225
#define IDR_FLAG_DE         226
#define IDR_FLAG_TR         227

/* interface glyphs, PNG 16 x 16, white on transparent, tinted when drawn */
#define IDR_ICON_ARROW      203
#define IDR_ICON_BOOK       204
#define IDR_ICON_CART       205
#define IDR_ICON_CHECK      206
#define IDR_ICON_CHEV       207
#define IDR_ICON_CLOSE      208
#define IDR_ICON_FOLDER     209
#define IDR_ICON_GEAR       210
#define IDR_ICON_HEADSET    211
#define IDR_ICON_HOME       212
#define IDR_ICON_MIN        213
#define IDR_ICON_REPAIR     214
#define IDR_ICON_USER       215

/* built-in news pictures, JPEG 432 x 224 */
#define IDR_NEWS_1          216
#define IDR_NEWS_2          217
#define IDR_NEWS_3          218

/* community glyphs, PNG 17 x 17, white on transparent, tinted when drawn */
#define IDR_SOCIAL_DISCORD   219
#define IDR_SOCIAL_FACEBOOK  220
#define IDR_SOCIAL_INSTAGRAM 221
#define IDR_SOCIAL_TIKTOK    222
#define IDR_SOCIAL_YOUTUBE   223

/* splash picture, JPEG 480 x 360; embedded but drawn by no painter */
#define IDR_SPLASH          228

/* fonts of the last resort, TrueType: used only when a system has neither
   named family of a chain (resources/fonts, scripts/make_fonts.sh) */
#define IDR_FONT_SANS_REGULAR  229
#define IDR_FONT_SANS_BOLD     230
#define IDR_FONT_SERIF_REGULAR 231
#define IDR_FONT_SERIF_BOLD    232

#endif
