# Skeletons: every assets/skeletons/**/*.json is copied to ${CM_ASSET_DIR}/<same path>
# ("koala/koala.json"); their part pictures are built by art.cmake from assets/art/.
if(NOT CM_ASSETS)
  return()
endif()

file(GLOB_RECURSE CM_SKELETON_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/skeletons/*.json)
list(SORT CM_SKELETON_SOURCES)

set(CM_SKELETON_OUTPUTS)
foreach(src IN LISTS CM_SKELETON_SOURCES)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets/skeletons ${src})
  set(out ${CM_ASSET_DIR}/${rel})
  get_filename_component(out_dir ${out} DIRECTORY)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${CMAKE_COMMAND} -E copy ${src} ${out}
    DEPENDS ${src}
    COMMENT "skeleton ${rel}"
    VERBATIM)
  list(APPEND CM_SKELETON_OUTPUTS ${out})
endforeach()

add_custom_target(skeletons ALL DEPENDS ${CM_SKELETON_OUTPUTS})

# The test binaries that load characters wait for their skeletons and
# pictures. They are defined later (tests/), so this runs at the end of the
# top-level configure.
function(cm_skeleton_dependents)
  foreach(t test_app test_kit test_games test_assets test_scenario characters_bench character_sheet)
    if(TARGET ${t})
      add_dependencies(${t} skeletons)
      foreach(a art fonts)
        if(TARGET ${a})
          add_dependencies(${t} ${a})
        endif()
      endforeach()
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL cm_skeleton_dependents)

# Screenshot sheets of the characters (a tool for looking at them, not part of
# the default build): cmake --build DIR --target character_sheet, then
# DIR/character_sheet OUT_DIR.
add_executable(character_sheet EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tools/characters/character_sheet.cpp)
target_link_libraries(character_sheet PRIVATE cmgame)
target_compile_definitions(character_sheet PRIVATE CM_ASSET_DIR="${CM_ASSET_DIR}")
