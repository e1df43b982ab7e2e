#pragma once
// Composite pieces more than one painter uses.
#include <cstdint>
#include <string>

#include "render/gdiplus_api.h"

// Darkens the whole frame and registers the full-window ModalBlocker.
void DrawModalBackdrop(Gdiplus::Graphics& g, uint8_t alpha);

// A maroon-framed parchment box with a soft shadow falling 4 pixels low.
void DrawPanelBox(Gdiplus::Graphics& g, float x, float y, float w, float h);

// A push button that registers its region, lit while `hover_id` is its own.
// icon_key empty: no icon.
void DrawButton(Gdiplus::Graphics& g, const std::wstring& label, float x, float y, float w, float h,
                bool primary, int hit_id, const std::string& icon_key, int32_t hover_id);
