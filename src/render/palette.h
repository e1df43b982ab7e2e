#pragma once
// Colours as 32-bit ARGB words, the form Gdiplus::Color takes. No platform
// headers here, so layout arithmetic that uses colours builds natively too.
#include <cstdint>

using Argb = uint32_t;

// Alpha last, as painters write them: Rgba(240, 228, 206, 255).
constexpr Argb Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return (static_cast<Argb>(a) << 24) | (static_cast<Argb>(r) << 16) |
         (static_cast<Argb>(g) << 8) | static_cast<Argb>(b);
}

// The shared colours of every painter; all fully opaque.
namespace Palette {
inline constexpr Argb TextLight = Rgba(240, 228, 206, 255);       // headlines, primary button text
inline constexpr Argb Gold = Rgba(214, 176, 108, 255);            // working dot, active underline
inline constexpr Argb GoldLight = Rgba(240, 214, 154, 255);       // active or hovered entries
inline constexpr Argb Ink = Rgba(52, 36, 28, 255);                // text on parchment
inline constexpr Argb TextMuted = Rgba(168, 150, 130, 255);       // secondary text, idle icons
inline constexpr Argb Parchment = Rgba(236, 222, 196, 255);       // inside of panels and cards
inline constexpr Argb ParchmentShade = Rgba(214, 196, 166, 255);  // secondary button face
inline constexpr Argb Maroon = Rgba(58, 18, 16, 255);             // outer frame of panels and cards
}  // namespace Palette
