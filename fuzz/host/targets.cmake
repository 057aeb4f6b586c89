# The host's readers of outside input: config.json and the shortcut texts inside it.
# One call per line: scripts/fuzz.sh reads the corpus folder from the end of the line.
quillmere_fuzz_target(host_config ${CMAKE_CURRENT_LIST_DIR}/config_fuzz.cpp quillmere_core ${CMAKE_CURRENT_LIST_DIR}/corpus/config)
quillmere_fuzz_target(host_shortcut ${CMAKE_CURRENT_LIST_DIR}/shortcut_fuzz.cpp quillmere_core ${CMAKE_CURRENT_LIST_DIR}/corpus/shortcut)
