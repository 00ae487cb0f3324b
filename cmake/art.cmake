# Pictures: every assets/art/**/*.svg is rasterized to ${CM_ASSET_DIR}/<same path>.png
# at twice its viewBox size (the viewBox is the picture's logical size), and to
# ${CM_ASSET_DIR}/1x/<same path>.png at its viewBox size, for screens of at most
# one pixel per content unit. The pictures are then packed into atlas pages
# (${CM_ASSET_DIR}/atlas/GROUP.json and GROUP-N.png, and the same under 1x/).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)

file(GLOB_RECURSE CM_ART_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/art/*.svg)
list(SORT CM_ART_SOURCES)

# Atlas groups: the pictures of one top folder share pages; the small pieces
# many scenes draw (the pictures at the top of assets/art and the folders
# below) share the "common" pages. Pictures listed in CM_ATLAS_LOOSE stay in
# files of their own (drawn alone, and only by one effect). Each sheet of
# CM_ATLAS_SHEETS (picture:frame size in content units) is a group of its own
# whose pages hold its frames, each cut to what it shows.
set(CM_ATLAS_COMMON_FOLDERS images levels options gate)
# The standard characters' parts (a few hundred kilobytes each) share the
# "characters" pages: a game with several of them draws them all from one.
set(CM_ATLAS_CHARACTER_FOLDERS ardilla conejo conejoat koala koalaat mapache mofeta zorro zorroat)
set(CM_ATLAS_LOOSE images/2048.png)
# Pictures drawn by scenes other than their folder's own go to the pages of
# the scenes that draw them, so that entering a scene loads no page for the
# sake of one picture (a page is loaded whole): PICTURE=GROUP. The sky, clouds
# and hills of the boats are also the equations' backdrop ("sky"); the
# balloons' sky, clouds and balloons are theirs alone; the badge's star, drawn
# by every game, is one of the kit's pictures in images/. The splash's first
# frame draws only its sky, the glows and the publisher's mark ("launch"): that page is decoded and uploaded during the
# start-up, the rest of the splash's pictures while it fades in. The menu's
# glow lies between its sky and its clouds: from the menu's page it joins their
# draw (the planes draw it too, from that page, which the menu keeps loaded).
set(CM_ATLAS_REGROUP
  logo/fondo1.png=launch logo/glow.png=launch logo/dorvex.png=launch
  images/fondobrillo.png=logoi
  barcas/cielo.png=sky barcas/nubes.png=sky barcas/escenario.png=sky
  barcas/cielo2.png=globos barcas/nubes0.png=globos barcas/cesta.png=globos
  barcas/globo1.png=globos barcas/globo2.png=globos barcas/globo3.png=globos barcas/globo4.png=globos
  barcas/nube1.png=globos barcas/nube2.png=globos barcas/nube3.png=globos barcas/nube4.png=globos
  barcas/nube5.png=globos)
set(CM_ATLAS_SHEETS images/fireworks.png:350x332)
set(CM_ATLAS_SHEET_NAMES)
foreach(sheet IN LISTS CM_ATLAS_SHEETS)
  string(REGEX REPLACE ":.*$" "" name "${sheet}")
  list(APPEND CM_ATLAS_SHEET_NAMES ${name})
endforeach()

set(CM_ART_OUTPUTS)
set(CM_ATLAS_GROUPS)
foreach(src IN LISTS CM_ART_SOURCES)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/assets/art ${src})
  string(REGEX REPLACE "\\.svg$" ".png" rel_png "${rel}")
  if(rel_png IN_LIST CM_ATLAS_SHEET_NAMES)
    foreach(sheet IN LISTS CM_ATLAS_SHEETS)
      if(sheet MATCHES "^${rel_png}:")
        get_filename_component(group ${rel_png} NAME_WE)
        list(APPEND CM_ATLAS_GROUPS ${group})
        set(CM_ATLAS_PICTURES_${group})
        set(CM_ATLAS_SHEET_ARGS_${group} --sheet ${sheet})
        set(CM_ATLAS_SHEET_INPUT_${group} ${rel_png})
      endif()
    endforeach()
  elseif(NOT rel_png IN_LIST CM_ATLAS_LOOSE)
    set(regrouped)
    foreach(entry IN LISTS CM_ATLAS_REGROUP)
      if(entry MATCHES "^${rel_png}=(.+)$")
        set(regrouped ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(regrouped)
      set(group ${regrouped})
    elseif(rel_png MATCHES "^([^/]+)/")
      set(group ${CMAKE_MATCH_1})
      if(group IN_LIST CM_ATLAS_COMMON_FOLDERS)
        set(group common)
      elseif(group IN_LIST CM_ATLAS_CHARACTER_FOLDERS)
        set(group characters)
      endif()
    else()
      set(group common)
    endif()
    if(NOT group IN_LIST CM_ATLAS_GROUPS)
      list(APPEND CM_ATLAS_GROUPS ${group})
      set(CM_ATLAS_PICTURES_${group})
    endif()
    list(APPEND CM_ATLAS_PICTURES_${group} ${rel_png})
  endif()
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

# A regrouped picture that is no more (renamed or removed) is a mistake in the
# table above, not a picture to pass over.
foreach(entry IN LISTS CM_ATLAS_REGROUP)
  string(REGEX REPLACE "=.*$" "" pic "${entry}")
  string(REGEX REPLACE "\\.png$" ".svg" pic_svg "${pic}")
  if(NOT EXISTS ${CMAKE_SOURCE_DIR}/assets/art/${pic_svg})
    message(FATAL_ERROR "CM_ATLAS_REGROUP names ${pic}, which has no source in assets/art")
  endif()
endforeach()

# The packer: one map and its pages per group and density.
add_executable(atlas_pack ${CMAKE_SOURCE_DIR}/tools/atlas/atlas_pack.cpp)
target_link_libraries(atlas_pack PRIVATE SDL2::SDL2 SDL2_image::SDL2_image nlohmann_json::nlohmann_json)

# Maps and pages of groups that are no more (a folder regrouped) would still
# be read at run time: remove them.
foreach(root ${CM_ASSET_DIR} ${CM_ASSET_DIR}/1x)
  file(GLOB old_maps ${root}/atlas/*.json)
  foreach(old IN LISTS old_maps)
    get_filename_component(old_group ${old} NAME_WE)
    if(NOT old_group IN_LIST CM_ATLAS_GROUPS)
      file(GLOB old_pages ${root}/atlas/${old_group}-*.png)
      file(REMOVE ${old} ${old_pages})
    endif()
  endforeach()
endforeach()

set(CM_ATLAS_OUTPUTS)
foreach(group IN LISTS CM_ATLAS_GROUPS)
  foreach(density 2 1)
    if(density EQUAL 1)
      set(root ${CM_ASSET_DIR}/1x)
    else()
      set(root ${CM_ASSET_DIR})
    endif()
    set(inputs)
    foreach(pic IN LISTS CM_ATLAS_PICTURES_${group} CM_ATLAS_SHEET_INPUT_${group})
      list(APPEND inputs ${root}/${pic})
    endforeach()
    set(map ${root}/atlas/${group}.json)
    add_custom_command(
      OUTPUT ${map}
      COMMAND atlas_pack --root ${root} --group ${group} --density ${density} --max-side 4096 --out ${map}
              ${CM_ATLAS_SHEET_ARGS_${group}} ${CM_ATLAS_PICTURES_${group}}
      DEPENDS atlas_pack ${inputs}
      COMMENT "atlas ${group} at ${density}x"
      VERBATIM)
    list(APPEND CM_ATLAS_OUTPUTS ${map})
  endforeach()
endforeach()

add_custom_target(art ALL DEPENDS ${CM_ART_OUTPUTS} ${CM_ATLAS_OUTPUTS})
