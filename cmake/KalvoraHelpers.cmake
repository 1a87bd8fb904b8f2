# kv_library(<name> [LIBS ...]): a static library from every .cpp/.h in the
# current folder (not its sub-folders). New files are picked up on the next build.
function(kv_library name)
  cmake_parse_arguments(KV "" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${KV_LIBS})
endfunction()

# kv_test(<name> SOURCES ... LIBS ... [ENV ...] [LABELS ...]): one GoogleTest
# executable; every test case becomes a ctest test.
function(kv_test name)
  cmake_parse_arguments(KV "" "" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${KV_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${KV_LIBS} kv_testsupport GTest::gtest GTest::gmock)
  set(_props ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KV_SOURCE_DIR=${CMAKE_SOURCE_DIR};KV_PROGRAM_DIR=${KV_PROGRAM_DIR};${KV_ENV}"
             TIMEOUT 300)
  if(KV_LABELS)
    list(APPEND _props LABELS "${KV_LABELS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${_props})
endfunction()
