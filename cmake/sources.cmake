# Sources that have no business with the platform: they build for Windows as
# part of the launcher and natively for the publishing tool and fuzzing.
# Keep windows.h out of every file listed here.
set(KORVAN_PURE_SOURCES
  src/core/ui_text_table.cpp
  src/game/game_config_format.cpp
  src/game/resolutions.cpp
  src/update/content_hash.cpp
  src/update/hash_cache.cpp
  src/update/manifest.cpp
  src/update/signature.cpp
)
