# Fonts: the game font "fredoka" is Comfortaa Bold, the label font "bradbunr"
# is Andika Bold, both from the Debian font packages, copied with their
# licence texts into ${CM_ASSET_DIR}/fonts/.
set(CM_FONT_DIR ${CM_ASSET_DIR}/fonts)
set(CM_COMFORTAA_TTF /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
set(CM_COMFORTAA_COPYRIGHT /usr/share/doc/fonts-comfortaa/copyright)
set(CM_COMFORTAA_OFL /usr/share/doc/fonts-comfortaa/OFL.txt.gz)
set(CM_ANDIKA_TTF /usr/share/fonts/truetype/andika/Andika-Bold.ttf)
set(CM_ANDIKA_COPYRIGHT /usr/share/doc/fonts-sil-andika/copyright)

foreach(f ${CM_COMFORTAA_TTF} ${CM_COMFORTAA_COPYRIGHT} ${CM_COMFORTAA_OFL}
          ${CM_ANDIKA_TTF} ${CM_ANDIKA_COPYRIGHT})
  if(NOT EXISTS ${f})
    message(FATAL_ERROR "Missing ${f}: run ./setup.sh (packages fonts-comfortaa, fonts-sil-andika)")
  endif()
endforeach()
find_program(CM_GZIP gzip REQUIRED)

set(CM_FONT_OUTPUTS
  ${CM_FONT_DIR}/fredoka.ttf ${CM_FONT_DIR}/fredoka-copyright.txt ${CM_FONT_DIR}/fredoka-OFL.txt
  ${CM_FONT_DIR}/bradbunr.ttf ${CM_FONT_DIR}/bradbunr-copyright.txt)

add_custom_command(
  OUTPUT ${CM_FONT_DIR}/fredoka.ttf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CM_FONT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CM_COMFORTAA_TTF} ${CM_FONT_DIR}/fredoka.ttf
  DEPENDS ${CM_COMFORTAA_TTF} COMMENT "font fredoka (Comfortaa Bold)" VERBATIM)
add_custom_command(
  OUTPUT ${CM_FONT_DIR}/fredoka-copyright.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CM_FONT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CM_COMFORTAA_COPYRIGHT} ${CM_FONT_DIR}/fredoka-copyright.txt
  DEPENDS ${CM_COMFORTAA_COPYRIGHT} VERBATIM)
add_custom_command(
  OUTPUT ${CM_FONT_DIR}/fredoka-OFL.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CM_FONT_DIR}
  COMMAND sh -c "${CM_GZIP} -dc \"$0\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\""
          ${CM_COMFORTAA_OFL} ${CM_FONT_DIR}/fredoka-OFL.txt
  DEPENDS ${CM_COMFORTAA_OFL} VERBATIM)
add_custom_command(
  OUTPUT ${CM_FONT_DIR}/bradbunr.ttf
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CM_FONT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CM_ANDIKA_TTF} ${CM_FONT_DIR}/bradbunr.ttf
  DEPENDS ${CM_ANDIKA_TTF} COMMENT "font bradbunr (Andika Bold)" VERBATIM)
add_custom_command(
  OUTPUT ${CM_FONT_DIR}/bradbunr-copyright.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CM_FONT_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${CM_ANDIKA_COPYRIGHT} ${CM_FONT_DIR}/bradbunr-copyright.txt
  DEPENDS ${CM_ANDIKA_COPYRIGHT} VERBATIM)

add_custom_target(fonts ALL DEPENDS ${CM_FONT_OUTPUTS})
