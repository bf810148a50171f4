# The Windows build (cross-built with MinGW-w64, see scripts/build-windows.sh): the platform
# layer with the Windows forms of its parts, the layers above it, the console program DizEZ.exe
# (no window), the example candidate DLLs, and the tests that run on them under Wine.

# The Windows forms of the platform parts: src/platform/windows/<part>.cpp takes the place of
# src/platform/<part>.cpp.
file(GLOB ZENTAK_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
file(GLOB ZENTAK_WINDOWS_SOURCES CONFIGURE_DEPENDS src/platform/windows/*.cpp)
foreach(source IN LISTS ZENTAK_WINDOWS_SOURCES)
  get_filename_component(name ${source} NAME)
  list(REMOVE_ITEM ZENTAK_PLATFORM_SOURCES ${PROJECT_SOURCE_DIR}/src/platform/${name})
endforeach()
add_library(zentak_platform STATIC ${ZENTAK_PLATFORM_SOURCES} ${ZENTAK_WINDOWS_SOURCES})
target_include_directories(zentak_platform PUBLIC src)
target_link_libraries(zentak_platform PUBLIC psapi ntdll)
# The layers above the platform build on Windows as they are, but for the one step of the exact
# ValExt model that rounds with MPFR, which MinGW-w64 has no package of: its Windows form says
# there is no exact model of ValExt.
set(ZENTAK_WINDOWS_LAYERS reports sysinfo framework engine challenges candidates console)
# The results files' JSON library is header-only: its headers are the host's own, reached
# without the rest of the host's include folder.
set(ZENTAK_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${ZENTAK_HOST_HEADERS})
file(CREATE_LINK /usr/include/nlohmann ${ZENTAK_HOST_HEADERS}/nlohmann SYMBOLIC)
# So is the results page's template library.
file(CREATE_LINK /usr/include/kainjow ${ZENTAK_HOST_HEADERS}/kainjow SYMBOLIC)
set(ZENTAK_BELOW platform)
foreach(layer IN LISTS ZENTAK_WINDOWS_LAYERS)
  file(GLOB sources CONFIGURE_DEPENDS src/${layer}/*.cpp)
  # The program entry is the executable's own.
  list(FILTER sources EXCLUDE REGEX "/DizEZ\\.cpp$")
  if(layer STREQUAL "challenges")
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/src/challenges/ValExtRounding.cpp)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/src/challenges/windows/ValExtRounding.cpp)
  endif()
  add_library(zentak_${layer} STATIC ${sources})
  target_include_directories(zentak_${layer} PUBLIC src include)
  foreach(below IN LISTS ZENTAK_BELOW)
    target_link_libraries(zentak_${layer} PUBLIC zentak_${below})
  endforeach()
  list(APPEND ZENTAK_BELOW ${layer})
endforeach()
target_include_directories(zentak_reports SYSTEM PRIVATE ${ZENTAK_HOST_HEADERS})
zentak_embed_page_template(zentak_reports)
zentak_describe_build(zentak_sysinfo)
target_compile_definitions(zentak_console PRIVATE ZENTAK_NO_UI)
# The challenges and the candidates need each other (the reference routine is ValInt64's
# oracle), as on Linux.
target_link_libraries(zentak_challenges PUBLIC zentak_candidates)

# One program stands alone: no MinGW run-time DLLs beside it.
add_link_options(-static -static-libgcc -static-libstdc++)
add_executable(DizEZ src/console/DizEZ.cpp)
target_include_directories(DizEZ PRIVATE src include)
target_compile_definitions(DizEZ PRIVATE ZENTAK_NO_UI)
target_link_libraries(DizEZ PRIVATE zentak_console)

# The example candidate libraries as DLLs, built as a contributor builds one: plain C against
# the public header. The x86-64 assembly example follows the System V convention and is left
# out; the 32-bit one (cdecl, the same on both 32-bit systems) is built by the 32-bit build.
enable_language(C)
foreach(example IN ITEMS val_long_example val_ext_example val_long_faulty)
  add_library(${example} MODULE examples/candidates/${example}.c)
  target_include_directories(${example} PRIVATE include)
  set_target_properties(${example} PROPERTIES PREFIX "" C_STANDARD 11 COMPILE_OPTIONS "-O2;-Wall;-Wextra")
endforeach()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  enable_language(ASM)
  add_library(val_int64_ia32_example MODULE examples/candidates/val_int64_ia32_example.S
    examples/candidates/val_int64_ia32_table.c)
  target_include_directories(val_int64_ia32_example PRIVATE include)
  set_target_properties(val_int64_ia32_example PROPERTIES PREFIX "" C_STANDARD 11 COMPILE_OPTIONS "-O2;-Wall;-Wextra")
endif()

# A library whose initialisation crashes, for the trial load in a worker.
add_library(fixture_crash_on_load MODULE tests/fixtures/bad_candidate_library.c)
target_include_directories(fixture_crash_on_load PRIVATE include)
target_compile_definitions(fixture_crash_on_load PRIVATE FAULT_CRASH_ON_LOAD)
set_target_properties(fixture_crash_on_load PROPERTIES PREFIX "" C_STANDARD 11 COMPILE_OPTIONS "-O2;-Wall;-Wextra")

# Routines that fault or never return, for the program's own test.
add_library(fixture_faulty_candidates MODULE tests/fixtures/faulty_candidates.c)
target_include_directories(fixture_faulty_candidates PRIVATE include)
set_target_properties(fixture_faulty_candidates PROPERTIES PREFIX "" C_STANDARD 11
  COMPILE_OPTIONS "-O2;-Wall;-Wextra;-Wno-infinite-recursion;-Wno-array-bounds")

# Routines that leak, for the workers' memory watch. Wine does not enforce a job's memory limit,
# so the routine asking for more than any limit asks for more than any system grants.
add_library(fixture_leaky_ext MODULE tests/fixtures/leaky_candidates.c)
target_include_directories(fixture_leaky_ext PRIVATE include)
target_compile_definitions(fixture_leaky_ext PRIVATE LEAKY_EXT HUGE_BLOCK_BITS=62)
set_target_properties(fixture_leaky_ext PROPERTIES PREFIX "" C_STANDARD 11 COMPILE_OPTIONS "-O2;-Wall;-Wextra")

enable_testing()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
include(GoogleTest)
# The tests of the platform layer that hold on Windows too, and the Windows layer's own.
set(ZENTAK_WINDOWS_TESTS PowersOfTenTest FormatGeneralTest FormatSettingsTest ExtendedUnitTest)
file(GLOB ZENTAK_WINDOWS_OWN_TESTS CONFIGURE_DEPENDS tests/windows/*Test.cpp)
foreach(test_source IN LISTS ZENTAK_WINDOWS_TESTS ZENTAK_WINDOWS_OWN_TESTS)
  if(NOT IS_ABSOLUTE ${test_source})
    set(test_source ${PROJECT_SOURCE_DIR}/tests/${test_source}.cpp)
  endif()
  get_filename_component(test_name ${test_source} NAME_WE)
  # A test of workers is its own workers' program, with a main of its own.
  if(test_name MATCHES "WorkerTest$")
    add_executable(${test_name} ${test_source})
  else()
    add_executable(${test_name} ${test_source} tests/windows/PlatformTestMain.cpp)
  endif()
  target_include_directories(${test_name} PRIVATE tests)
  target_link_libraries(${test_name} PRIVATE zentak_engine GTest::gtest)
  gtest_discover_tests(${test_name} DISCOVERY_TIMEOUT 120 DISCOVERY_MODE PRE_TEST PROPERTIES LABELS windows)
  if(test_name STREQUAL "WindowsWorkerTest")
    add_dependencies(${test_name} val_long_example fixture_crash_on_load)
    target_compile_definitions(${test_name} PRIVATE ZENTAK_EXAMPLES_DIR="$<TARGET_FILE_DIR:val_long_example>")
  endif()
  if(test_name STREQUAL "WindowsProgramTest")
    add_dependencies(${test_name} DizEZ val_long_example fixture_faulty_candidates fixture_leaky_ext)
    target_compile_definitions(${test_name} PRIVATE ZENTAK_DIZEZ="$<TARGET_FILE:DizEZ>"
      ZENTAK_EXAMPLES_DIR="$<TARGET_FILE_DIR:val_long_example>")
  endif()
  if(test_name STREQUAL "WindowsCandidateLibraryTest")
    add_dependencies(${test_name} val_long_example val_ext_example)
    target_compile_definitions(${test_name} PRIVATE ZENTAK_EXAMPLES_DIR="$<TARGET_FILE_DIR:val_long_example>")
  endif()
endforeach()

# The results file of the program under Wine against the schema, checked on the host.
add_test(NAME WindowsResultsFileSchemaTest
  COMMAND ${PROJECT_SOURCE_DIR}/tests/windows/results_schema_test.sh $<TARGET_FILE:DizEZ>
          $<TARGET_FILE:val_long_example>)
set_tests_properties(WindowsResultsFileSchemaTest PROPERTIES LABELS windows TIMEOUT 300)
