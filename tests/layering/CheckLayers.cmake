# Checks that the folders of src/ include one another in one direction only:
# a file may include its own folder and the folders of lower layers, never a
# folder of its own layer or of a higher one. Run as
#   cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
# It prints every include that runs the wrong way and fails on any, and on a
# folder that has no layer yet (a new folder is placed here first).
#
# The layers, lowest first (this list is the one place the order is written;
# the README's Layout section shows it). Folders of one layer do not include
# each other.
set(layers
  "foundation"
  "config media ui"
  "protocol"
  "archive model"
  "display"
  "events playback maintenance emap"
  "shell"
  "app")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

set(level 0)
foreach(layer IN LISTS layers)
  string(REPLACE " " ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(level_${folder} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

set(faults 0)
file(GLOB folders RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder})
    continue()
  endif()
  if(NOT DEFINED level_${folder})
    message("${folder}: a folder without a layer; add it to ${CMAKE_CURRENT_LIST_FILE}")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/.*" "\\1" target "${line}")
      if(target STREQUAL folder)
        continue()
      endif()
      if(NOT DEFINED level_${target})
        continue()  # not a folder of src/ (e.g. a test helper's)
      endif()
      if(NOT level_${target} LESS level_${folder})
        string(STRIP "${line}" line)
        message("${file}: ${line} — '${folder}' may include only lower layers")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layers")
endif()
message("the folders of ${SOURCE_DIR} include only lower layers")
