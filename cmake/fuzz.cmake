# libFuzzer targets for the loaders of files (fuzz/): the saved tables, the
# skeleton files, the synthesizer's recipes, the 2048 game's best score and the
# progress journal.
#
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCM_FUZZ=ON -DCM_TESTS=OFF -DCM_ASSETS=OFF
#   cmake --build build-fuzz --target fuzzers
#   tools/run_fuzz.sh            # runs each target for a bounded time
#
# The targets are built from the few sources of the load path (the table
# store, the log, the globals and the saved tables), instrumented for the
# fuzzer and built with AddressSanitizer and UBSan, so the fuzz build does not
# depend on the rest of the app compiling under clang.
option(CM_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)

if(CM_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "CM_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()

  set(CM_FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # Keep the library's own assertions (nlohmann's included) on in this build.
  set(CM_FUZZ_FLAGS ${CM_FUZZ_SANITIZERS} -UNDEBUG -g)

  add_library(cmfuzzcore STATIC
    ${CMAKE_SOURCE_DIR}/engine/core/store.cpp
    ${CMAKE_SOURCE_DIR}/engine/core/log.cpp
    ${CMAKE_SOURCE_DIR}/engine/core/random.cpp
    ${CMAKE_SOURCE_DIR}/app/globals.cpp
    ${CMAKE_SOURCE_DIR}/app/profiles.cpp
    ${CMAKE_SOURCE_DIR}/app/saved.cpp
    ${CMAKE_SOURCE_DIR}/app/journal.cpp
    ${CMAKE_SOURCE_DIR}/games/2048/tabla2048.cpp)
  target_include_directories(cmfuzzcore PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(cmfuzzcore PUBLIC SDL2::SDL2 nlohmann_json::nlohmann_json)
  target_compile_options(cmfuzzcore PRIVATE -fsanitize=fuzzer-no-link ${CM_FUZZ_FLAGS})

  add_library(cmfuzzskeleton STATIC
    ${CMAKE_SOURCE_DIR}/engine/skeleton/skeleton_data.cpp
    ${CMAKE_SOURCE_DIR}/engine/core/assets.cpp
    ${CMAKE_SOURCE_DIR}/engine/core/log.cpp)
  target_include_directories(cmfuzzskeleton PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(cmfuzzskeleton PUBLIC SDL2::SDL2 nlohmann_json::nlohmann_json)
  target_compile_options(cmfuzzskeleton PRIVATE -fsanitize=fuzzer-no-link ${CM_FUZZ_FLAGS})

  add_library(cmfuzzsynth STATIC
    ${CMAKE_SOURCE_DIR}/tools/synth/render.cpp
    ${CMAKE_SOURCE_DIR}/tools/synth/dsp.cpp
    ${CMAKE_SOURCE_DIR}/tools/synth/notes.cpp)
  target_include_directories(cmfuzzsynth PUBLIC ${CMAKE_SOURCE_DIR}/tools)
  target_link_libraries(cmfuzzsynth PUBLIC nlohmann_json::nlohmann_json)
  target_compile_options(cmfuzzsynth PRIVATE -fsanitize=fuzzer-no-link ${CM_FUZZ_FLAGS})

  add_custom_target(fuzzers)
  set(CM_FUZZ_LIB_settings_fuzz cmfuzzcore)
  set(CM_FUZZ_LIB_progress_fuzz cmfuzzcore)
  set(CM_FUZZ_LIB_skeleton_fuzz cmfuzzskeleton)
  set(CM_FUZZ_LIB_recipe_fuzz cmfuzzsynth)
  set(CM_FUZZ_LIB_tabla2048_fuzz cmfuzzcore)
  set(CM_FUZZ_LIB_journal_fuzz cmfuzzcore)
  set(CM_FUZZ_LIB_profiles_fuzz cmfuzzcore)
  foreach(target settings_fuzz progress_fuzz skeleton_fuzz recipe_fuzz tabla2048_fuzz journal_fuzz profiles_fuzz)
    add_executable(${target} ${CMAKE_SOURCE_DIR}/fuzz/${target}.cpp)
    target_link_libraries(${target} PRIVATE ${CM_FUZZ_LIB_${target}})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer ${CM_FUZZ_FLAGS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer ${CM_FUZZ_SANITIZERS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    add_dependencies(fuzzers ${target})
  endforeach()
endif()
