# Adds the folders of ARENA_LAYERS in order, their tests, and the layer_includes check.
#
# ARENA_FOLDERS: every source folder, in layer order. ARENA_LAYER_GROUPS: one element per layer,
# its folders joined by "," (the form scripts/check_layers reads).
set(ARENA_FOLDERS)
set(ARENA_LAYER_GROUPS)
foreach(layer IN LISTS ARENA_LAYERS)
    if(EXISTS "${CMAKE_SOURCE_DIR}/src/${layer}.cmake")
        include("${CMAKE_SOURCE_DIR}/src/${layer}.cmake")
        set(folders ${ARENA_BAND_FOLDERS})
    else()
        set(folders ${layer})
    endif()
    list(APPEND ARENA_FOLDERS ${folders})
    list(JOIN folders "," group)
    list(APPEND ARENA_LAYER_GROUPS "${layer}=${group}")
endforeach()

foreach(folder IN LISTS ARENA_FOLDERS)
    if(EXISTS "${CMAKE_SOURCE_DIR}/src/${folder}/CMakeLists.txt")
        add_subdirectory(src/${folder})
    endif()
endforeach()

if(ARENA_TESTS)
    foreach(folder IN LISTS ARENA_FOLDERS ITEMS integration)
        if(EXISTS "${CMAKE_SOURCE_DIR}/tests/${folder}/CMakeLists.txt")
            add_subdirectory(tests/${folder})
        endif()
    endforeach()

    add_test(NAME layer_includes
             COMMAND "${CMAKE_SOURCE_DIR}/scripts/check_layers" "${CMAKE_SOURCE_DIR}/src" ${ARENA_LAYER_GROUPS})
    # The check itself, on a small tree: one include upwards, includes inside a band and
    # downwards, a layer whose folder does not exist, and a file in no layer.
    add_test(NAME layer_includes_finds_an_upward_include
             COMMAND sh -c "\"$0\" \"$1\" low=low ghost=ghost band=one,two high=high; echo \"exit $?\""
                     "${CMAKE_SOURCE_DIR}/scripts/check_layers" "${CMAKE_SOURCE_DIR}/tests/data/layers")
    set_tests_properties(layer_includes_finds_an_upward_include PROPERTIES
        PASS_REGULAR_EXPRESSION "low/low.h:3: includes \"high/high.h\" of layer high, above its own layer low\nstray/stray.cpp: its folder is in no layer[^\n]*\n2 problem[^\n]*\nexit 1"
        FAIL_REGULAR_EXPRESSION "(one|two|high)/[a-z]+\\.h:")
endif()
