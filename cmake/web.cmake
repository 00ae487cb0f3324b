# The web build (emcc): libraries from the prefix tools/web/build_libs.sh made
# (CM_WEB_PREFIX), link settings of the page, and the page folder itself.
set(CM_WEB_PREFIX "" CACHE PATH "Prefix of the libraries built by tools/web/build_libs.sh")
if(NOT CM_WEB_PREFIX)
  message(FATAL_ERROR "CM_WEB_PREFIX is not set: configure through `make web`")
endif()
list(PREPEND CMAKE_PREFIX_PATH ${CM_WEB_PREFIX})
list(PREPEND CMAKE_FIND_ROOT_PATH ${CM_WEB_PREFIX})

find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)
find_package(nlohmann_json 3.11 REQUIRED CONFIG)

# The static packages name their targets "...-static"; the code links the plain names.
foreach(pair "SDL2::SDL2|SDL2::SDL2-static" "SDL2_image::SDL2_image|SDL2_image::SDL2_image-static"
             "SDL2_mixer::SDL2_mixer|SDL2_mixer::SDL2_mixer-static" "SDL2_ttf::SDL2_ttf|SDL2_ttf::SDL2_ttf-static")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 plain)
  list(GET pair 1 static)
  if(NOT TARGET ${plain})
    add_library(${plain} INTERFACE IMPORTED)
    set_target_properties(${plain} PROPERTIES INTERFACE_LINK_LIBRARIES ${static})
  endif()
endforeach()

add_library(PkgConfig::VORBISFILE INTERFACE IMPORTED)
set_target_properties(PkgConfig::VORBISFILE PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CM_WEB_PREFIX}/include
  INTERFACE_LINK_LIBRARIES "${CM_WEB_PREFIX}/lib/libvorbisfile.a;${CM_WEB_PREFIX}/lib/libvorbis.a;${CM_WEB_PREFIX}/lib/libogg.a")

add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The page: the app's module and every file the page serves, in build-web/page/.
function(cm_web_page target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE
    -O2 -fexceptions
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
    -sMODULARIZE=1 -sEXPORT_NAME=CritterMath -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
    -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,ENV,callMain,ccall,cwrap,UTF8ToString
    -sEXPORTED_FUNCTIONS=_main,_cm_web_dump,_cm_web_key,_cm_web_screen,_cm_web_files_ready,_free,_malloc
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
    -sMINIFY_HTML=0 --js-library ${CMAKE_SOURCE_DIR}/tools/web/keep.js)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_target(page ALL
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/web/make_page.py
      --src ${CMAKE_SOURCE_DIR}/web --module $<TARGET_FILE_DIR:${target}>
      --assets ${CM_ASSET_DIR} --out ${CMAKE_BINARY_DIR}/page --code ${CMAKE_SOURCE_DIR}
    DEPENDS ${target} ${CMAKE_SOURCE_DIR}/tools/web/make_page.py
    COMMENT "Page in ${CMAKE_BINARY_DIR}/page" VERBATIM)
endfunction()
