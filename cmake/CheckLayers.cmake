# cmake -DROOT=<source dir> -P CheckLayers.cmake
# Fails when a layer includes a header of a layer above it or of the other program:
# platform/ includes only platform/; common/ nothing of either program; patch/ nothing of
# installer/ and installer/ nothing of patch/. The same for the programs' resource headers: the
# code both programs run names only the shared ids.
set(rules
  "platform|common/|installer/|patch/|resources/kyp/|resources/fennick/"
  "common|installer/|patch/|resources/kyp/|resources/fennick/"
  "patch|installer/|resources/kyp/"
  "installer|patch/|resources/fennick/")
set(bad "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts dir)
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.cpp ${ROOT}/${dir}/*.c)
  foreach(f ${files})
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
      foreach(forbidden ${parts})
        if(line MATCHES "\"${forbidden}")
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
