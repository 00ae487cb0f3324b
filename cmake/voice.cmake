# The voice: cmvoice speaks each language's clips with espeak-ng into
# ${CM_ASSET_DIR}/voice/<tag>/. One command per language, so the languages are
# spoken in parallel; each reruns when the table, the tool or a game's source
# changes, and then speaks only the clips whose text changed (see tools/voice).
file(GLOB CMVOICE_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/voice/*.cpp)
list(FILTER CMVOICE_SRC EXCLUDE REGEX ".*/tools/voice/main\\.cpp$")
add_library(cmvoicelib STATIC ${CMVOICE_SRC})
target_include_directories(cmvoicelib PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(cmvoicelib PUBLIC cmsynthlib)

add_executable(cmvoice ${CMAKE_SOURCE_DIR}/tools/voice/main.cpp)
target_link_libraries(cmvoice PRIVATE cmvoicelib)

if(NOT CM_ASSETS)
  return()
endif()

find_program(ESPEAK_NG espeak-ng)
if(NOT ESPEAK_NG)
  message(FATAL_ERROR "espeak-ng is needed to speak the voice's clips: run ./setup.sh")
endif()

set(CM_VOICE_TABLE ${CMAKE_SOURCE_DIR}/assets/voice/voice.json)
file(GLOB CM_VOICE_GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/games/*/*.cpp)
set(CM_VOICE_STAMPS)
foreach(tag es en fr it pt ru de)
  set(dir ${CM_ASSET_DIR}/voice/${tag})
  set(stamp ${CMAKE_BINARY_DIR}/voice-${tag}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND cmvoice ${CM_VOICE_TABLE} ${tag} ${dir} ${CMAKE_SOURCE_DIR}/games ${CMAKE_BINARY_DIR}/voice-${tag}.json
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${CM_VOICE_TABLE} ${CM_VOICE_GAME_SOURCES} cmvoice
    COMMENT "Voice voice/${tag}"
    VERBATIM)
  list(APPEND CM_VOICE_STAMPS ${stamp})
endforeach()
add_custom_target(voice ALL DEPENDS ${CM_VOICE_STAMPS})
