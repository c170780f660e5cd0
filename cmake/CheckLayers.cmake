# cmake -DROOT=<source dir> -P CheckLayers.cmake
# Fails when a layer includes a header of a layer above it or of the other program:
# platform/ includes only platform/, and its own files (not platform/ui/) nothing of platform/ui/;
# common/ nothing of either program; patch/ nothing of installer/ and installer/ nothing of patch/.
# The same for the programs' resource headers: the code both programs run names only the shared
# ids. The engines (installer/model, installer/build, patch/engine and common/ outside common/ui)
# include no Qt header: they run in batch builds and tests without a window.
#
# Each rule: folder | RECURSE or TOP (its own files only) | forbidden include patterns.
set(rules
  "platform|RECURSE|\"common/|\"installer/|\"patch/|\"resources/kyp/|\"resources/fennick/"
  "platform|TOP|\"platform/ui/"
  "common|RECURSE|\"installer/|\"patch/|\"resources/kyp/|\"resources/fennick/"
  "patch|RECURSE|\"installer/|\"resources/kyp/"
  "installer|RECURSE|\"patch/|\"resources/fennick/"
  "common|TOP|<Q"
  "installer/model|RECURSE|<Q"
  "installer/build|RECURSE|<Q"
  "patch/engine|RECURSE|<Q")
set(bad "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts dir depth)
  if(depth STREQUAL "TOP")
    file(GLOB files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.c)
  else()
    file(GLOB_RECURSE files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.c)
  endif()
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${lines})
      foreach(forbidden ${parts})
        string(FIND "${line}" "${forbidden}" at)
        if(at GREATER -1)
          file(RELATIVE_PATH rel ${ROOT} ${f})
          string(APPEND bad "  ${rel}: ${line}\n")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "Includes across layers:\n${bad}")
endif()
