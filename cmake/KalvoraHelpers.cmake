# kv_library(<name> [NOWIDGETS] [LIBS ...]): a static library from every
# .cpp/.h in the current folder (not its sub-folders). New files are picked up
# on the next build. NOWIDGETS: the library needs no widget (see kv_widget_free).
function(kv_library name)
  cmake_parse_arguments(KV "NOWIDGETS" "" "LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${KV_LIBS})
  if(KV_NOWIDGETS)
    kv_widget_free(${name})
  endif()
endfunction()

# kv_sources(<library>): adds every .cpp/.h of the current folder (not its
# sub-folders) to a library declared elsewhere, for a folder that is a source
# group of that library rather than a library of its own.
function(kv_sources library)
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  target_sources(${library} PRIVATE ${_src})
endfunction()

# kv_widget_free(<target>...): the targets must not link Qt's widgets or the
# main window's library, neither directly nor through a library they link.
# Checked once every folder is read (kv_check_widget_free, at the end of the
# top-level CMakeLists.txt): the configure fails and names the path.
function(kv_widget_free)
  set_property(GLOBAL APPEND PROPERTY KV_WIDGET_FREE_TARGETS ${ARGN})
endfunction()

function(kv_check_widget_free)
  get_property(_targets GLOBAL PROPERTY KV_WIDGET_FREE_TARGETS)
  foreach(_top ${_targets})
    set(_todo ${_top})
    set(_seen "")
    set(_via_${_top} ${_top})
    while(_todo)
      list(POP_FRONT _todo _t)
      if(_t IN_LIST _seen)
        continue()
      endif()
      list(APPEND _seen ${_t})
      if(_t MATCHES "^Qt6?::Widgets$" OR _t STREQUAL "kv_mainwindow")
        message(FATAL_ERROR "${_top} is to need no widget, but links ${_via_${_t}}")
      endif()
      if(NOT TARGET ${_t})
        continue()
      endif()
      set(_libs "")
      get_target_property(_type ${_t} TYPE)
      if(_t STREQUAL _top AND NOT _type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(_l ${_t} LINK_LIBRARIES)
        if(_l)
          list(APPEND _libs ${_l})
        endif()
      endif()
      get_target_property(_l ${_t} INTERFACE_LINK_LIBRARIES)
      if(_l)
        list(APPEND _libs ${_l})
      endif()
      foreach(_d ${_libs})
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" _d "${_d}")
        if(_d MATCHES "^\\$<" OR _d MATCHES "^::@")
          continue()
        endif()
        if(NOT DEFINED _via_${_d})
          set(_via_${_d} "${_via_${_t}} -> ${_d}")
        endif()
        list(APPEND _todo ${_d})
      endforeach()
    endwhile()
  endforeach()
endfunction()

# kv_test(<name> [SERIAL] [LOCK <resource>] SOURCES ... LIBS ... [ENV NAME=value ...] [LABELS ...]): one
# GoogleTest executable; every test case becomes a ctest test. ENV values may
# hold generator expressions ($<TARGET_FILE:...>); they are set inside the test
# process at start (ctest's ENVIRONMENT property does not survive test
# discovery with more than one variable).
#
# NOWIDGETS: the test links only libraries that need no widget, with a main
# that makes a QGuiApplication; the configure checks it (kv_widget_free), so
# the test's build proves that the code under test needs no widget.
function(kv_test name)
  cmake_parse_arguments(KV "SERIAL;NOWIDGETS" "LOCK" "SOURCES;LIBS;ENV;LABELS" ${ARGN})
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
  if(KV_NOWIDGETS)
    target_link_libraries(${name} PRIVATE ${KV_LIBS} kv_testsupport_nowidgets GTest::gtest GTest::gmock)
    kv_widget_free(${name})
  else()
    target_link_libraries(${name} PRIVATE ${KV_LIBS} kv_testsupport GTest::gtest GTest::gmock)
  endif()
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

# kv_forbid_include(<root> <files> <regex> <why>): the configure fails when one
# of the files (relative to root, a folder below src) includes a header the
# regex names; the message names the file and why.
function(kv_forbid_include root files regex why)
  foreach(f ${files})
    file(STRINGS ${root}/${f} _kv_hits REGEX "${regex}")
    if(_kv_hits)
      file(RELATIVE_PATH _kv_rel ${CMAKE_SOURCE_DIR} ${root}/${f})
      message(FATAL_ERROR "${_kv_rel} ${why}")
    endif()
  endforeach()
endfunction()

# kv_unity_apart(<root> [<files>...]): in a unity build (KV_UNITY), a file is
# compiled on its own, outside the units of its target, when it defines at
# the top of the file (column 0: the code does not indent in namespaces) a
# name or a macro that a file of the same target kept in the units defines
# too: the file-local names ("Unit", "T", "SameText", ...) of two files would
# otherwise meet in one unit. Names of members (A::B) and the openings of
# namespaces, templates and C linkage are not names of this kind. The files
# named (relative to root) are compiled on their own whatever they define.
# Every target below root's folder is looked at.
function(kv_unity_apart root)
  set(_apart "")
  foreach(f ${ARGN})
    list(APPEND _apart ${root}/${f})
  endforeach()
  set(_dirs ${root})
  while(_dirs)
    list(POP_FRONT _dirs _d)
    get_property(_subs DIRECTORY ${_d} PROPERTY SUBDIRECTORIES)
    list(APPEND _dirs ${_subs})
    get_property(_targets DIRECTORY ${_d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(_t ${_targets})
      get_target_property(_srcs ${_t} SOURCES)
      get_target_property(_unity ${_t} UNITY_BUILD)
      if(NOT _srcs OR NOT _unity)
        continue()
      endif()
      get_target_property(_tdir ${_t} SOURCE_DIR)
      set(_names "")
      foreach(_s ${_srcs})
        if(NOT IS_ABSOLUTE ${_s})
          set(_s ${_tdir}/${_s})
        endif()
        if(NOT _s MATCHES "\\.cpp$" OR NOT EXISTS ${_s})
          continue()
        endif()
        set(_own "")
        if(NOT _s IN_LIST _apart)
          file(STRINGS ${_s} _lines REGEX "^([A-Za-z_#][^(=;{[]*[ *&])?[A-Za-z_][A-Za-z0-9_]* *[(=;{[]|^#define ")
          foreach(_l ${_lines})
            if(_l MATCHES "^(namespace|using namespace|template|extern|return|else|case|default)[ :<{]")
              continue()
            elseif(_l MATCHES "^#define +([A-Za-z_][A-Za-z0-9_]*)")
              list(APPEND _own "#${CMAKE_MATCH_1}")
            elseif(_l MATCHES "^([^(=;{[]*[ *&])?([A-Za-z_][A-Za-z0-9_]*) *[(=;{[]")
              set(_before "${CMAKE_MATCH_1}")
              set(_name ${CMAKE_MATCH_2})
              if(NOT _before MATCHES "::$" AND NOT _name STREQUAL "operator")
                list(APPEND _own ${_name})
              endif()
            endif()
          endforeach()
          list(REMOVE_DUPLICATES _own)
          foreach(_n ${_own})
            if(_n IN_LIST _names)
              list(APPEND _apart ${_s})
              break()
            endif()
          endforeach()
        endif()
        if(_s IN_LIST _apart)
          set_source_files_properties(${_s} TARGET_DIRECTORY ${_t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        else()
          list(APPEND _names ${_own})
        endif()
      endforeach()
    endforeach()
  endwhile()
endfunction()
