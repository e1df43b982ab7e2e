/*
 * Formats GameOptions as one braced line; GoogleTest finds PrintTo by argument-dependent lookup,
 * so both must share a namespace.
 */
#pragma once
// Readable GameOptions in test failure messages.
#include <ostream>

#include "game/game_config.h"

inline void PrintTo(const GameOptions& o, std::ostream* out) {
  *out << "{" << o.width << "x" << o.height << " windowed=" << o.windowed << " music=" << o.music_volume
       << " voice=" << o.voice_volume << " shadow=" << o.shadow_level << " fog=" << o.fog_level << "}";
}
