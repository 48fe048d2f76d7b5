# Helpers shared by every folder of the project.
include_guard(GLOBAL)

set(GLIMMER_ROOT ${CMAKE_SOURCE_DIR})
set(GLIMMER_WINE ${GLIMMER_ROOT}/tools/wine.sh)
# The Windows tree runs the native tree's tools (artgen, fxbuild, scenetool)
# to make its media; tools/build.sh builds the native tree first.
set(GLIMMER_NATIVE_TOOLS ${GLIMMER_ROOT}/build/native/tools CACHE PATH "Folder of the native tools' build")

function(glimmer_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# A library of the project; portable code builds in both trees.
function(glimmer_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PUBLIC_INCLUDE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${GLIMMER_ROOT}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  glimmer_warnings(${name})
endfunction()

if(NOT WIN32)
  find_package(GTest REQUIRED)
  include(GoogleTest)

  # A native GoogleTest executable; each test case becomes a ctest entry.
  function(glimmer_native_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${name} PRIVATE GLIMMER_SOURCE_DIR="${GLIMMER_ROOT}")
    glimmer_warnings(${name})
    gtest_discover_tests(${name} TEST_PREFIX "native." PROPERTIES LABELS native)
  endfunction()
else()
  # GoogleTest from Debian's sources, built with mingw-w64.
  if(NOT TARGET gtest)
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()

  # The Windows tree's tests run under Wine. The native tree's ctest includes
  # this file, so one ctest run covers both trees.
  set(GLIMMER_WINE_TESTS_FILE ${CMAKE_BINARY_DIR}/wine_tests.cmake)
  file(WRITE ${GLIMMER_WINE_TESTS_FILE} "# Tests of the Windows tree, run under Wine (generated).\n")

  function(glimmer_register_wine_test test_name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND;LABELS;LOCKS" ${ARGN})
    if(NOT ARG_TIMEOUT)
      set(ARG_TIMEOUT 300)
    endif()
    list(JOIN ARG_COMMAND "\" \"" cmd)
    list(JOIN ARG_LABELS ";" labels)
    file(APPEND ${GLIMMER_WINE_TESTS_FILE}
      "add_test(\"${test_name}\" \"${cmd}\")\n"
      "set_tests_properties(\"${test_name}\" PROPERTIES LABELS \"${labels}\" TIMEOUT ${ARG_TIMEOUT}")
    if(ARG_LOCKS)
      file(APPEND ${GLIMMER_WINE_TESTS_FILE} " RESOURCE_LOCK \"${ARG_LOCKS}\"")
    endif()
    file(APPEND ${GLIMMER_WINE_TESTS_FILE} ")\n")
  endfunction()

  # A GoogleTest executable that runs under Wine in a private Xvfb display.
  function(glimmer_wine_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LOCKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} gtest gtest_main gmock)
    target_compile_definitions(${name} PRIVATE UNICODE _UNICODE)
    glimmer_warnings(${name})
    glimmer_register_wine_test("win.${name}"
      COMMAND ${GLIMMER_WINE} test ${CMAKE_CURRENT_BINARY_DIR}/${name}.exe
      LABELS win TIMEOUT ${ARG_TIMEOUT} LOCKS ${ARG_LOCKS})
  endfunction()

  # A resource-only library built from a JSON manifest, for example
  #   {"resources": [
  #     {"id": 63, "type": "RCDATA", "effect": "effects/heat_distortion.fxd"},
  #     {"id": 68, "type": "DDS", "file": "meshes/body.x"},
  #     {"id": 5, "type": "DDS", "built": "pictures/soft_lights.jpg"}]}
  # "file" is taken as it is; "effect" is an effect description that the
  # native tree's fxbuild compiles into compiled effect data. Relative paths
  # start at the manifest's folder; "built" names a file that a command of
  # the folder defining the library makes, relative to its build folder. Type "DDS" is the named type the scene looks
  # pictures, meshes and image sets up by; "RCDATA" is RT_RCDATA (10).
  # The library has no code and no entry point: loading it runs nothing.
  # EXTRA_SOURCES adds sources of its own (only a test library has any).
  function(glimmer_resource_library name manifest)
    cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "EXTRA_SOURCES" ${ARGN})
    get_filename_component(manifest_dir ${manifest} DIRECTORY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
    file(READ ${manifest} json)
    string(JSON count LENGTH "${json}" resources)
    set(rc_text "// Generated from ${manifest}\n")
    set(inputs "")
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        glimmer_manifest_resource("${json}" ${i} ${manifest_dir} ${CMAKE_CURRENT_BINARY_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/${name}_res ${GLIMMER_NATIVE_TOOLS}/fxbuild/fxbuild)
        if(NOT data)
          message(FATAL_ERROR "${manifest}: resource ${id} has no file, effect or built file")
        endif()
        if(NOT type STREQUAL "DDS" AND NOT type STREQUAL "RCDATA")
          message(FATAL_ERROR "${manifest}: resource ${id} has type ${type}; DDS or RCDATA")
        endif()
        string(APPEND rc_text "${id} ${type} \"${data}\"\n")
        list(APPEND inputs ${data})
      endforeach()
    endif()
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
    file(GENERATE OUTPUT ${rc} CONTENT "${rc_text}")
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${inputs}")
    # The data files join the sources (built first, never compiled) so that
    # those that are made get made.
    set_source_files_properties(${inputs} PROPERTIES HEADER_FILE_ONLY ON)
    add_library(${name} SHARED ${rc} ${ARG_EXTRA_SOURCES} ${inputs})
    set_target_properties(${name} PROPERTIES PREFIX "" LINKER_LANGUAGE C)
    if(ARG_OUTPUT_DIRECTORY)
      set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
    endif()
    if(NOT ARG_EXTRA_SOURCES)
      # Entry address 0: the loader calls nothing when it maps the library.
      target_link_options(${name} PRIVATE -nostdlib -Wl,-e,0 -s)
    endif()
  endfunction()

  # A black-box test of the built screensaver (a Python script in tests/e2e).
  function(glimmer_e2e_test name script)
    glimmer_register_wine_test("e2e.${name}"
      COMMAND ${GLIMMER_WINE} e2e ${GLIMMER_ROOT}/tests/e2e/${script}
      LABELS e2e LOCKS display TIMEOUT 300)
  endfunction()
endif()

# Resource `index` of a resource manifest (see glimmer_resource_library):
# sets id, type and data (the file's path; empty when the entry names no
# file) in the caller. "built" names are found in built_dir; an "effect" gets
# a command that compiles it with the fxbuild program into effects_dir.
function(glimmer_manifest_resource json index manifest_dir built_dir effects_dir fxbuild)
  string(JSON id GET "${json}" resources ${index} id)
  string(JSON type GET "${json}" resources ${index} type)
  string(JSON file ERROR_VARIABLE no_file GET "${json}" resources ${index} file)
  string(JSON effect ERROR_VARIABLE no_effect GET "${json}" resources ${index} effect)
  string(JSON built ERROR_VARIABLE no_built GET "${json}" resources ${index} built)
  set(data "")
  if(NOT no_built)
    set(data ${built_dir}/${built})
  elseif(NOT no_file AND IS_ABSOLUTE "${file}")
    set(data ${file})
  elseif(NOT no_file)
    set(data ${manifest_dir}/${file})
  elseif(NOT no_effect)
    if(NOT IS_ABSOLUTE "${effect}")
      set(effect ${manifest_dir}/${effect})
    endif()
    get_filename_component(stem ${effect} NAME_WE)
    set(data ${effects_dir}/${stem}.fxo)
    add_custom_command(OUTPUT ${data}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${effects_dir}
      COMMAND ${fxbuild} ${effect} -o ${data}
      DEPENDS ${effect} ${fxbuild}
      COMMENT "fxbuild ${effect}")
  endif()
  set(id ${id} PARENT_SCOPE)
  set(type ${type} PARENT_SCOPE)
  set(data ${data} PARENT_SCOPE)
endfunction()

# Adds every immediate subfolder of the current folder that has a CMakeLists.txt.
function(glimmer_add_subfolders)
  file(GLOB children CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# A library of stored scene classes that register themselves with the class
# registries (document/registry.h) from static initialisers. A linker takes
# an object file from a static library only when something refers to it, so
# the classes are built into ${name}_objects and ${name} links it whole
# (--whole-archive) into every program that links ${name}. Link ${name}, never
# ${name}_objects.
function(glimmer_class_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  glimmer_library(${name}_objects SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_objects>")
endfunction()
