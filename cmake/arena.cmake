# Project-wide compile flags and the helpers every folder uses.
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
# Debug builds keep line tables only (enough for sanitizer reports and stepping): full debug
# information in every test program took gigabytes per build folder.
if(CMAKE_BUILD_TYPE STREQUAL "Debug")
    add_compile_options(-g1)
endif()
if(ARENA_WERROR)
    add_compile_options(-Werror)
endif()
if(ARENA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

# arena_library(NAME SOURCES ... DEPS ...): one library per source folder.
function(arena_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# arena_test(NAME SOURCES ... DEPS ...): one GoogleTest executable, each case its own CTest test.
function(arena_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_SOURCE_DIR}/src")
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        ARENA_CONTENT_DIR="${ARENA_CONTENT_DIR}"
        ARENA_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
        ARENA_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()
