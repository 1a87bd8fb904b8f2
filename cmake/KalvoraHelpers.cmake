# kv_library(<name> [LIBS ...]): a static library from every .cpp/.h in the
# current folder (not its sub-folders). New files are picked up on the next build.
function(kv_library name)
  cmake_parse_arguments(KV "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${KV_LIBS})
endfunction()

# kv_test(<name> [SERIAL] [LOCK <resource>] SOURCES ... LIBS ... [ENV NAME=value ...] [LABELS ...]): one
# GoogleTest executable; every test case becomes a ctest test. ENV values may
# hold generator expressions ($<TARGET_FILE:...>); they are set inside the test
# process at start (ctest's ENVIRONMENT property does not survive test
# discovery with more than one variable).
function(kv_test name)
  cmake_parse_arguments(KV "SERIAL" "LOCK" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  set(_env QT_QPA_PLATFORM=offscreen KV_SOURCE_DIR=${CMAKE_SOURCE_DIR} KV_PROGRAM_DIR=${KV_PROGRAM_DIR} ${KV_ENV})
  set(_code "// Generated: environment of the test binary ${name}.\n#include <QByteArray>\n#include <QtGlobal>\nnamespace {\nstruct TTestEnv {\n    TTestEnv() {\n")
  foreach(_kv ${_env})
    string(FIND "${_kv}" "=" _eq)
    string(SUBSTRING "${_kv}" 0 ${_eq} _k)
    math(EXPR _vs "${_eq} + 1")
    string(SUBSTRING "${_kv}" ${_vs} -1 _v)
    string(APPEND _code "        if (qEnvironmentVariableIsEmpty(\"${_k}\")) qputenv(\"${_k}\", QByteArray(R\"kv(${_v})kv\"));\n")
  endforeach()
  string(APPEND _code "    }\n} gTestEnv;\n}\n")
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cpp CONTENT "${_code}")
  add_executable(${name} ${KV_SOURCES} ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cpp)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${KV_LIBS} kv_testsupport GTest::gtest GTest::gmock)
  set(_props TIMEOUT 300)
  if(KV_LABELS)
    list(APPEND _props LABELS "${KV_LABELS}")
  endif()
  # SERIAL: cases that measure timing on real devices run with nothing beside them.
  if(KV_SERIAL)
    list(APPEND _props RUN_SERIAL TRUE)
  endif()
  # LOCK <name>: cases that share one real server's state take turns.
  if(KV_LOCK)
    list(APPEND _props RESOURCE_LOCK ${KV_LOCK})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_props})
endfunction()
