# The gameplay band: characters, match rules, world items and bots, and the match's network
# managers. Their classes call each other in every direction (a character asks its manager and
# its rule, a rule makes characters and asks the manager, the manager drives both), so the band
# is one library, arena_gameplay, and inside it a file may include any of its folders. Each
# folder lists its own sources (target_sources in its CMakeLists.txt); a new gameplay folder is
# one more line below.
set(ARENA_BAND_FOLDERS
    character
    rules
    world
    network
    battle_royale)

arena_library(arena_gameplay DEPS arena_data arena_economy arena_net arena_input)
# The band reaches the room service through the engine layer only: protocol.h and room_client.h
# stop the build when a band file includes them, directly or through another header.
target_compile_definitions(arena_gameplay PRIVATE ARENA_GAMEPLAY_BAND)
