# Pictures: every assets/art/**/*.svg is rasterized to ${CM_ASSET_DIR}/<same path>.png
# at twice its viewBox size (the viewBox is the picture's logical size), and to
# ${CM_ASSET_DIR}/1x/<same path>.png at its viewBox size, for screens of at most
# one pixel per content unit.
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

file(GLOB_RECURSE CM_ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/*.svg)
list(SORT CM_ART_SOURCES)

set(CM_ART_OUTPUTS)
foreach(src IN LISTS CM_ART_SOURCES)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets/art ${src})
  string(REGEX REPLACE "\\.svg$" ".png" rel_png "${rel}")
  set(out ${CM_ASSET_DIR}/${rel_png})
  set(out1 ${CM_ASSET_DIR}/1x/${rel_png})
  get_filename_component(out_dir ${out} DIRECTORY)
  get_filename_component(out1_dir ${out1} DIRECTORY)
  # Render to a temporary file and rename it, so that a failed conversion
  # never leaves a broken PNG that looks up to date.
  add_custom_command(
    OUTPUT ${out} ${out1}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir} ${out1_dir}
    COMMAND ${RSVG_CONVERT} --zoom 2 --format png --output ${out}.tmp ${src}
    COMMAND ${CMAKE_COMMAND} -E rename ${out}.tmp ${out}
    COMMAND ${RSVG_CONVERT} --zoom 1 --format png --output ${out1}.tmp ${src}
    COMMAND ${CMAKE_COMMAND} -E rename ${out1}.tmp ${out1}
    DEPENDS ${src}
    COMMENT "art ${rel_png}"
    VERBATIM)
  list(APPEND CM_ART_OUTPUTS ${out} ${out1})
endforeach()

add_custom_target(art ALL DEPENDS ${CM_ART_OUTPUTS})
