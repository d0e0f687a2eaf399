# Shared helpers for the varno tree.

set(VARNO_OCCT_LIBS
  TKernel TKMath TKG2d TKG3d TKGeomBase TKBRep TKGeomAlgo TKTopAlgo TKPrim TKMesh
  TKHLR TKBO TKBool TKFeat TKFillet TKOffset TKShHealing)

# varno_library(<target> [STATIC|SHARED] [LIBS ...])
# Every .cpp/.h directly in the current folder belongs to the library.
function(varno_library target)
  cmake_parse_arguments(ARG "SHARED" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT sources)
    # A folder whose code has not landed yet still gives a target to link.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    if(ARG_LIBS)
      target_link_libraries(${target} INTERFACE ${ARG_LIBS})
    endif()
    return()
  elseif(ARG_SHARED)
    add_library(${target} SHARED ${sources})
  else()
    add_library(${target} STATIC ${sources})
  endif()
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_include_directories(${target} SYSTEM PUBLIC ${OpenCASCADE_INCLUDE_DIR})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ARG_LIBS)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# varno_test(<folder> LIBS ... [ENV ...] [GL] [OWN_MAIN] [LOCK <resource>]): called from a
# CMakeLists.txt under tests/; every source below that folder goes into one
# GoogleTest binary test_<folder>, with the shared main of tests/support unless
# OWN_MAIN is given. A subfolder with a CMakeLists.txt of its own is its own
# binary. GL tests need a real display: they run on xcb (under the test
# command's Xvfb) instead of the offscreen platform. Each test carries its
# binary's name as a label, so a run can pick binaries (ctest -L).
function(varno_test folder)
  cmake_parse_arguments(ARG "OWN_MAIN;GL" "LOCK;LOCKED_TESTS" "LIBS;ENV" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(GLOB_RECURSE nested LIST_DIRECTORIES false CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(list_file ${nested})
    get_filename_component(sub "${list_file}" DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${sub}/")
  endforeach()
  set(target test_${folder})
  # Every binary runs its tests through the shared runner; one with a main
  # of its own handles its own arguments first.
  list(APPEND sources "${PROJECT_SOURCE_DIR}/tests/support/test_runner.cpp")
  if(NOT ARG_OWN_MAIN)
    list(APPEND sources "${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp")
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock
    Qt6::Widgets Threads::Threads)
  # The shared runner sets the programs' settings format.
  target_link_libraries(${target} PRIVATE varno_platform)
  target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  target_compile_definitions(${target} PRIVATE
    VARNO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    VARNO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_GL)
    set(platform "QT_QPA_PLATFORM=xcb")
  else()
    set(platform "QT_QPA_PLATFORM=offscreen")
  endif()
  if(ARG_LOCK AND ARG_LOCKED_TESTS)
    # Only the tests matching the filter share the resource; the rest of the
    # binary runs beside anything.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "${ARG_LOCKED_TESTS}"
      PROPERTIES LABELS ${target} ENVIRONMENT "${platform};${ARG_ENV}" RESOURCE_LOCK "${ARG_LOCK}")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 TEST_FILTER "-${ARG_LOCKED_TESTS}"
      PROPERTIES LABELS ${target} ENVIRONMENT "${platform};${ARG_ENV}")
  elseif(ARG_LOCK)
    # Tests sharing one resource (the display's clipboard) run one at a time.
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${target} ENVIRONMENT "${platform};${ARG_ENV}" RESOURCE_LOCK "${ARG_LOCK}")
  else()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS ${target} ENVIRONMENT "${platform};${ARG_ENV}")
  endif()
  foreach(list_file ${nested})
    get_filename_component(sub "${list_file}" DIRECTORY)
    get_filename_component(parent "${sub}" DIRECTORY)
    # Only direct children; deeper ones are added by their own parent.
    if(parent STREQUAL CMAKE_CURRENT_SOURCE_DIR)
      add_subdirectory("${sub}")
    endif()
  endforeach()
endfunction()

# varno_test_ajv(<target>): lets a test binary check JSON against schemas with
# Ajv from the MCP tests' node_modules (tests/support/ajv_schemas.h).
function(varno_test_ajv target)
  target_compile_definitions(${target} PRIVATE
    VARNO_AJV_SCRIPT="${PROJECT_SOURCE_DIR}/tests/support/check_schemas.mjs"
    VARNO_AJV_MODULES="${PROJECT_SOURCE_DIR}/tests/mcp")
endfunction()
