# kyp_library(<name> DIR <dir> [DEPS ...] [QT])
# A static library made of every .cpp/.h in <dir> (not recursive); a folder without a .cpp file
# is a configuration error.
function(kyp_library name)
  cmake_parse_arguments(A "QT" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${A_DIR}/*.h)
  if(NOT srcs)
    message(FATAL_ERROR "kyp_library(${name}): no .cpp file in ${A_DIR}")
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
endfunction()

# kyp_test(<name> DIR <dir> DEPS ... [QT] [WM])
# One GoogleTest executable from every .cpp in <dir>. With WM, its tests whose name contains
# "UnderWindowManager" run in one more test, <name>.UnderWindowManager, on a display of their own
# under a real window manager (tests/support/wm-run.sh); the offscreen runs leave them out.
function(kyp_test name)
  cmake_parse_arguments(A "QT;WM" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${A_DIR}/*.cpp ${A_DIR}/*.h)
  file(GLOB cpps CONFIGURE_DEPENDS ${A_DIR}/*.cpp)
  if(NOT cpps)
    message(FATAL_ERROR "kyp_test(${name}): no .cpp file in ${A_DIR}")
  endif()
  set_property(GLOBAL APPEND PROPERTY KYP_TEST_DIRS ${A_DIR})
  add_executable(${name} ${srcs})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KYP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KYP_BINARY_DIR="${CMAKE_BINARY_DIR}"
    KYP_PYTHON="${Python3_EXECUTABLE}")
  # Tests named Screenshots* only render screens for a person to look at: scripts/screens.sh runs
  # them, the suite does not.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "-*.Screenshots*:*UnderWindowManager*"
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(A_WM)
    add_test(NAME ${name}.UnderWindowManager
      COMMAND ${CMAKE_SOURCE_DIR}/tests/support/wm-run.sh $<TARGET_FILE:${name}>
        --gtest_filter=*UnderWindowManager*:-*.Screenshots*)
    set_tests_properties(${name}.UnderWindowManager PROPERTIES TIMEOUT 900 LABELS wm)
  endif()
endfunction()
