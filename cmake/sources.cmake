# Sources that have no business with the platform: they build for Windows as
# part of the launcher and natively for the publishing tool and fuzzing.
# Keep windows.h out of every file listed here.
set(KORVAN_PURE_SOURCES
  src/content/links_format.cpp
  src/content/news_format.cpp
  src/content/text_lines.cpp
  src/content/web_address.cpp
  src/core/ascii_text.cpp
  src/core/build_record.cpp
  src/core/extended_path.cpp
  src/core/run_log_trim.cpp
  src/core/ui_text_table.cpp
  src/game/game_config_format.cpp
  src/game/pe_machine.cpp
  src/game/resolutions.cpp
  src/render/hit_regions.cpp
  src/render/news_layout.cpp
  src/render/options_panel_layout.cpp
  src/render/status_layout.cpp
  src/render/status_panel_model.cpp
  src/render/text_fit.cpp
  src/update/chunk_list.cpp
  src/update/chunk_plan.cpp
  src/update/content_chunks.cpp
  src/update/content_hash.cpp
  src/update/disk_space_need.cpp
  src/update/entry_object.cpp
  src/update/handshake_turns.cpp
  src/update/hash_cache.cpp
  src/update/manifest.cpp
  src/update/release_record.cpp
  src/update/signature.cpp
  src/window/input_rules.cpp
)
