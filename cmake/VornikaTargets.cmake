include(GoogleTest)
if(WIN32 AND CMAKE_CROSSCOMPILING)
  # The cross-compiled test programs run under wine, in a prefix of this build tree.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${PROJECT_BINARY_DIR}/wine-run @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/wine-run)
endif()
if(WIN32)
  # Debian ships GoogleTest as source: the cross compiler builds it here.
  set(VORNIKA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows build")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${VORNIKA_GTEST_SOURCE} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()

# Small helpers so that every folder declares its library the same way.
# Sources are picked up by glob: a new file in a folder needs no edit here.
# A file whose name ends in _win32.cpp (a test: _win32_test.cpp) is built
# only for Windows, one ending in _posix.cpp (_posix_test.cpp) only for the
# other systems.
if(WIN32)
  set(VORNIKA_OTHER_SYSTEM_SOURCES "_posix(_test)?\\.cpp$")
else()
  set(VORNIKA_OTHER_SYSTEM_SOURCES "_win32(_test)?\\.cpp$")
endif()

# LINKS are part of the library's interface; PRIVATE_LINKS stay inside it
# (a backend's toolkit never reaches the code above the platform layer).
# EXCLUDE is a regular expression of files of the folder to leave out (the
# other system's implementation); SOURCES are files added from elsewhere.
function(vornika_library name)
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "LINKS;PRIVATE_LINKS;SOURCES" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "${VORNIKA_OTHER_SYSTEM_SOURCES}")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  list(APPEND sources ${ARG_SOURCES})
  set(cpp_sources ${sources})
  list(FILTER cpp_sources INCLUDE REGEX "\\.cpp$")
  if(cpp_sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
    if(ARG_PRIVATE_LINKS)
      target_link_libraries(${name} PRIVATE ${ARG_PRIVATE_LINKS})
    endif()
  else()
    # Headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# One GoogleTest executable per folder of tests/unit or tests/e2e.
# THREADS: the program runs threads of the product (upload workers, PNG
# slices, the UI hand-off); the ThreadSanitizer build runs these only.
# EXCLUDE is a regular expression of files of the folder this build leaves out.
# PREFIX goes before the name of each of its tests (a second program of the
# same tests, run another way). LOCK names what its tests share with others
# of the same LOCK, so that they never run at the same time.
function(vornika_test name)
  cmake_parse_arguments(ARG "THREADS" "LABEL;EXCLUDE;PREFIX;LOCK" "LINKS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "${VORNIKA_OTHER_SYSTEM_SOURCES}")
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  # Each test property takes one value here: gtest_discover_tests splits lists.
  set(props LABELS ${ARG_LABEL} ENVIRONMENT "VORNIKA_BUILD_DIR=${PROJECT_BINARY_DIR}")
  if(ARG_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_THREADS)
    add_dependencies(thread_tests ${name})
  endif()
  if(ARG_LABEL STREQUAL "unit")
    add_dependencies(unit_tests ${name})
    # Unit tests never need a display; Qt image and text code runs offscreen.
    list(APPEND props ENVIRONMENT_MODIFICATION "QT_QPA_PLATFORM=set:offscreen")
  endif()
  # Parameter values stay out of the test names: names say what a case is.
  # Cross-compiled programs are listed when the tests run, not at build time,
  # so that building never needs the emulator.
  set(discovery POST_BUILD)
  if(CMAKE_CROSSCOMPILING)
    set(discovery PRE_TEST)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE ${discovery} NO_PRETTY_VALUES
                       TEST_PREFIX "${ARG_PREFIX}" PROPERTIES ${props})
endfunction()

macro(vornika_subdirectory dir)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()

# unit_tests builds every unit test program (the sanitizer build builds only
# these); thread_tests those that run threads (the ThreadSanitizer build).
if(NOT TARGET unit_tests)
  add_custom_target(unit_tests)
endif()
if(NOT TARGET thread_tests)
  add_custom_target(thread_tests)
endif()
