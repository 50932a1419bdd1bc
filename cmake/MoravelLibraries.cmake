# The libraries below the session: platform stand-ins and the core folders. Shared by the
# main build and the fuzz build (which compiles them again with coverage instrumentation).
# MORAVEL_ROOT is the repository folder.

find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswresample)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib)
find_package(SQLiteCpp REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_library(MP3LAME_LIBRARY mp3lame REQUIRED)
find_path(MP3LAME_INCLUDE_DIR lame/lame.h REQUIRED)
add_library(mp3lame::mp3lame UNKNOWN IMPORTED)
set_target_properties(mp3lame::mp3lame PROPERTIES
  IMPORTED_LOCATION "${MP3LAME_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${MP3LAME_INCLUDE_DIR}")

# A folder's sources make one library: new files join by being added to the folder.
function(moravel_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS
      "${MORAVEL_ROOT}/${dir}/*.cpp"
      "${MORAVEL_ROOT}/${dir}/*.h")
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Qt's code generator reruns only when a file it already knows changes, so a folder gaining
# a QObject header would go unnoticed in an existing build: when a target's file list
# changes, its generator's stamp is dropped and it runs again.
function(moravel_autogen_tracks target sources)
  set(listing "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  set(old "")
  if(EXISTS "${listing}")
    file(READ "${listing}" old)
  endif()
  if(NOT old STREQUAL "${sources}")
    file(WRITE "${listing}" "${sources}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()

# One static library per folder, linking only the folders below it (scripts/check-layers.sh
# holds the same order and fails the tests when an include runs upward).
function(moravel_layer target folder)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  moravel_sources(sources ${folder})
  add_library(${target} STATIC ${sources})
  moravel_autogen_tracks(${target} "${sources}")
  target_include_directories(${target} PUBLIC ${MORAVEL_ROOT})
  target_link_libraries(${target} PUBLIC Qt6::Core ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  # The core's folders share the base's precompiled headers; the platform, built before it,
  # has its own.
  if(target STREQUAL "moravel_platform" OR target STREQUAL "moravel_base")
    target_precompile_headers(${target} PRIVATE ${MORAVEL_PRECOMPILED_CORE})
  else()
    target_precompile_headers(${target} REUSE_FROM moravel_base)
  endif()
endfunction()

moravel_layer(moravel_platform platform
  PUBLIC SQLiteCpp
  PRIVATE PkgConfig::FFMPEG PkgConfig::SDL2 PkgConfig::TAGLIB PkgConfig::SNDFILE)

moravel_layer(moravel_base     core/base     PUBLIC moravel_platform)
moravel_layer(moravel_music    core/music    PUBLIC moravel_base)
moravel_layer(moravel_dsp      core/dsp      PUBLIC moravel_music PRIVATE PkgConfig::FFTW3F)
moravel_layer(moravel_bridge   core/bridge   PUBLIC moravel_platform
  PRIVATE PkgConfig::TAGLIB mp3lame::mp3lame)
moravel_layer(moravel_tracks   core/tracks   PUBLIC moravel_music)
moravel_layer(moravel_files    core/files    PUBLIC moravel_tracks PRIVATE OpenSSL::Crypto)
moravel_layer(moravel_access   core/access   PUBLIC moravel_files)
moravel_layer(moravel_tags     core/tags     PUBLIC moravel_tracks moravel_bridge)
moravel_layer(moravel_playback core/playback PUBLIC moravel_base)
moravel_layer(moravel_analysis core/analysis PUBLIC moravel_dsp moravel_files moravel_playback)
moravel_layer(moravel_display  core/display  PUBLIC moravel_analysis moravel_tracks)
moravel_layer(moravel_commands core/commands PUBLIC moravel_base)
moravel_layer(moravel_convert  core/convert  PUBLIC moravel_tags moravel_files)

# Everything of the core, for the session and the tools above it.
add_library(moravel_core INTERFACE)
target_link_libraries(moravel_core INTERFACE
  moravel_access moravel_display moravel_commands moravel_convert moravel_tags)
