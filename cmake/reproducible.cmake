# Two builds of the same commit with the same settings give the same bytes,
# wherever and whenever they run, so anyone can check that a shipped launcher
# is this source. The compiler otherwise records the source and build folders
# in __FILE__ and debug paths, and the linker the time of linking in the PE
# header (and the checksum over it).
add_compile_options("-ffile-prefix-map=${CMAKE_SOURCE_DIR}/="
                    "-ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/")
add_link_options(-Wl,--no-insert-timestamp)
