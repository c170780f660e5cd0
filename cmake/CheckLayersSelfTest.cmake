# cmake -DROOT=<source dir> -DWORK=<scratch dir> -P CheckLayersSelfTest.cmake
# Runs the layer check on a small tree made here and fails unless it reports exactly the
# forbidden includes.
file(REMOVE_RECURSE ${WORK})
macro(source path text)
  file(WRITE ${WORK}/${path} "${text}\n")
endmacro()
# Forbidden.
source(platform/file.cpp "#include \"platform/ui/prompts.h\"")
source(platform/text.h "#include \"common/fileutil.h\"")
source(common/fileutil.cpp "#include <QString>")
source(installer/model/project.cpp "  #  include <QtCore/QFile>")
source(installer/build/setupbuilder.h "#include \"patch/engine/patchdata.h\"")
source(patch/engine/patchbuilder.cpp "#include <QDir>")
# Allowed.
source(platform/ui/prompts.cpp "#include <QWidget>\n#include \"platform/ui/modal.h\"\n#include \"platform/file.h\"")
source(common/ui/buildlog.cpp "#include <QTextEdit>\n#include \"platform/ui/prompts.h\"")
source(common/delta.cpp "#include <queue>\n#include \"platform/file.h\"")
source(installer/app/mainframe.cpp "#include <QMainWindow>")
source(patch/app/app.cpp "#include <QApplication>")
execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${WORK} -P ${ROOT}/cmake/CheckLayers.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX MATCHALL "  [a-z/]+\\.(cpp|h):" reported "${out}")
list(SORT reported)
set(expected "  common/fileutil.cpp:" "  installer/build/setupbuilder.h:" "  installer/model/project.cpp:"
             "  patch/engine/patchbuilder.cpp:" "  platform/file.cpp:" "  platform/text.h:")
if(rc EQUAL 0 OR NOT reported STREQUAL expected)
  message(FATAL_ERROR "The layer check reported:\n${out}\nexpected: ${expected}")
endif()
file(REMOVE_RECURSE ${WORK})
