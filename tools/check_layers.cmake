# Fails when an include points the wrong way between the layers:
#   engine/   only engine/, and inside it only its own layer or a lower one:
#             core < display < render < anim, input, physics, audio
#                  < scene, skeleton, ui < platform
#   app/      engine/, app/
#   kit/      engine/, app/, kit/
#   scenes/   engine/, app/, kit/, scenes/
#   classes/  engine/, app/, kit/, classes/
#   games/<g>/  engine/, app/, kit/, scenes/ and its own folder, never another game's
#   boot/     anything: the composition root (the program, the scene registry,
#             the games' factories). No layer includes it; only tests and
#             benchmarks, which are not checked here, may.
# Usage: cmake -DROOT=<source dir> -P check_layers.cmake
if(NOT ROOT)
  message(FATAL_ERROR "check_layers: ROOT not given")
endif()

set(layers engine app kit scenes classes games boot)

# The engine's own layers, lowest first; folders of one rank may use each other.
set(engine_rank_core 0)
set(engine_rank_display 1)
set(engine_rank_render 2)
set(engine_rank_anim 3)
set(engine_rank_input 3)
set(engine_rank_physics 3)
set(engine_rank_audio 3)
set(engine_rank_scene 4)
set(engine_rank_skeleton 4)
set(engine_rank_ui 4)
set(engine_rank_platform 5)
set(engine_folders core display render anim input physics audio scene skeleton ui platform)

set(bad "")
foreach(layer ${layers})
  file(GLOB_RECURSE files ${ROOT}/${layer}/*.h ${ROOT}/${layer}/*.cpp)
  foreach(f ${files})
    file(RELATIVE_PATH rel ${ROOT} ${f})
    if(rel MATCHES "^engine/([^/]+)/")
      set(sub ${CMAKE_MATCH_1})
      if(NOT DEFINED engine_rank_${sub})
        string(APPEND bad "  ${rel} is in no layer of the engine (give engine/${sub}/ its rank in tools/check_layers.cmake)\n")
        continue()
      endif()
      set(allowed "")
      foreach(other ${engine_folders})
        if(NOT engine_rank_${other} GREATER engine_rank_${sub})
          list(APPEND allowed "engine/${other}")
        endif()
      endforeach()
    elseif(layer STREQUAL "engine")
      set(allowed engine)
    elseif(layer STREQUAL "app")
      set(allowed engine app)
    elseif(layer STREQUAL "kit")
      set(allowed engine app kit)
    elseif(layer STREQUAL "scenes")
      set(allowed engine app kit scenes)
    elseif(layer STREQUAL "classes")
      set(allowed engine app kit classes)
    elseif(rel MATCHES "^games/([^/]+)/")
      set(allowed engine app kit scenes "games/${CMAKE_MATCH_1}")
    elseif(layer STREQUAL "boot")
      set(allowed ${layers})
    else()
      string(APPEND bad "  ${rel} is in no game's folder (a game lives in games/<scene>/; what assembles the games, in boot/)\n")
      continue()
    endif()
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" inc "${line}")
      # Only the project's own folders count; library headers are not layers.
      if(NOT inc MATCHES "^(engine|app|kit|scenes|classes|games|boot|bench|tests|tools)/")
        continue()
      endif()
      set(ok FALSE)
      foreach(a ${allowed})
        string(LENGTH "${a}/" n)
        string(SUBSTRING "${inc}" 0 ${n} head)
        if(head STREQUAL "${a}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        string(REPLACE ";" ", " may "${allowed}")
        string(APPEND bad "  ${rel} includes \"${inc}\" (it may use ${may})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(bad)
  message(FATAL_ERROR "Includes that point the wrong way between the layers:\n${bad}")
endif()
