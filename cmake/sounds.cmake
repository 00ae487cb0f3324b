# Sounds: the synthesizer renders each recipe assets/sounds/NAME.json to
# ${CM_ASSET_DIR}/mp3/NAME.ogg.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VORBIS REQUIRED IMPORTED_TARGET vorbisenc vorbisfile vorbis ogg)

file(GLOB CMSYNTH_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/synth/*.cpp)
list(FILTER CMSYNTH_SRC EXCLUDE REGEX ".*/tools/synth/main\\.cpp$")
add_library(cmsynthlib STATIC ${CMSYNTH_SRC})
target_include_directories(cmsynthlib PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(cmsynthlib PUBLIC PkgConfig::VORBIS nlohmann_json::nlohmann_json)

add_executable(cmsynth ${CMAKE_SOURCE_DIR}/tools/synth/main.cpp)
target_link_libraries(cmsynth PRIVATE cmsynthlib)

# The library is built in every tree (its unit tests run in the sanitizer build too);
# the sounds themselves only where assets are built.
if(NOT CM_ASSETS)
  return()
endif()

file(GLOB CM_SOUND_RECIPES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/sounds/*.json)
set(CM_SOUND_FILES)
file(MAKE_DIRECTORY ${CM_ASSET_DIR}/mp3)
foreach(recipe ${CM_SOUND_RECIPES})
  get_filename_component(stem ${recipe} NAME_WE)
  set(out ${CM_ASSET_DIR}/mp3/${stem}.ogg)
  add_custom_command(OUTPUT ${out}
    COMMAND cmsynth ${recipe} ${out}
    DEPENDS ${recipe} cmsynth
    COMMENT "Sound mp3/${stem}"
    VERBATIM)
  list(APPEND CM_SOUND_FILES ${out})
endforeach()
add_custom_target(sounds ALL DEPENDS ${CM_SOUND_FILES})
