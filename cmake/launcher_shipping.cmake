# What makes KorvanLauncher.exe a program Windows and virus scanners can tell
# apart from an anonymous download: a version resource naming product,
# version and publisher. And nothing of the build machine inside: the static
# libraries carry debug sections with the folders they were built in, which
# players have no use for, so the launcher is linked without symbols.
set(_korvan_version_parts "${KORVAN_LAUNCHER_VERSION}")
string(REPLACE "." ";" _korvan_version_parts "${_korvan_version_parts}")
list(LENGTH _korvan_version_parts _korvan_version_count)
while(_korvan_version_count LESS 4)
  list(APPEND _korvan_version_parts 0)
  math(EXPR _korvan_version_count "${_korvan_version_count} + 1")
endwhile()
string(REPLACE ";" "," KORVAN_VERSION_COMMAS "${_korvan_version_parts}")
string(REPLACE ";" "." KORVAN_VERSION_DOTS "${_korvan_version_parts}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/launcher_version.rc.in
               ${CMAKE_BINARY_DIR}/generated/launcher_version.rc @ONLY)
enable_language(RC)
target_sources(KorvanLauncher PRIVATE ${CMAKE_BINARY_DIR}/generated/launcher_version.rc)
target_link_options(KorvanLauncher PRIVATE $<$<NOT:$<CONFIG:Debug>>:-s>)
