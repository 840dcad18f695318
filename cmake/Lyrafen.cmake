# Build settings shared by every target of the project.

# The environment of every test; a sanitizer build adds the sanitizers'
# settings, so its tests behave the same however ctest is run. What Qt keeps
# for the user (the file dialog's history, its runtime folder, which has to
# be the user's alone) goes to a home of the tests' own in the build folder,
# not to the user's home or /tmp.
set(LYRAFEN_TEST_HOME ${CMAKE_BINARY_DIR}/test-home)
file(MAKE_DIRECTORY ${LYRAFEN_TEST_HOME}/runtime)
file(CHMOD ${LYRAFEN_TEST_HOME}/runtime DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
set(LYRAFEN_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen
  XDG_RUNTIME_DIR=${LYRAFEN_TEST_HOME}/runtime XDG_CONFIG_HOME=${LYRAFEN_TEST_HOME}/config
  XDG_CACHE_HOME=${LYRAFEN_TEST_HOME}/cache XDG_DATA_HOME=${LYRAFEN_TEST_HOME}/data)
if(LYRAFEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  list(APPEND LYRAFEN_TEST_ENVIRONMENT
    ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1
    LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()

# The same warnings and checks for every target.
function(lyrafen_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(DEFINED ENV{CI})
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
endfunction()

# lyrafen_add_test(<name> LABEL <folder> SOURCES ... [LIBS ...] [QT | OWN_MAIN])
# One GoogleTest program; each of its tests becomes a CTest test carrying the
# label. QT gives the program a QApplication on the offscreen platform;
# OWN_MAIN leaves main to the program's sources.
function(lyrafen_add_test name)
  cmake_parse_arguments(T "QT;OWN_MAIN" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "lyrafen_add_test(${name}): LABEL is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  lyrafen_target_options(${name})
  if(T_QT)
    target_link_libraries(${name} PRIVATE lyrafen_test_qt_main)
  elseif(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gmock_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest Threads::Threads)
  # The time limit only stops a test that hangs: the heaviest tests (ten
  # pages of 200,000 songs, a million categories) take over a minute in the
  # sanitizer build on a machine busy with other builds.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} TIMEOUT 600)
  # The discovery passes each list item as a property of its own, so the
  # environment, a list, is set by a file that ctest reads after it.
  set(environment_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(CONFIGURE OUTPUT ${environment_file} CONTENT
    "set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[@LYRAFEN_TEST_ENVIRONMENT@]==])\n" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${environment_file})
endfunction()

# lyrafen_make_mp3(<output> SECONDS <n> [FREQUENCY <hz>])
# Generates an MP3 file at build time: a sine tone made by sox, encoded by
# lame at 128 kbit/s, 44.1 kHz stereo. No media is kept in the repository.
function(lyrafen_make_mp3 output)
  cmake_parse_arguments(M "" "SECONDS;FREQUENCY" "" ${ARGN})
  if(NOT M_FREQUENCY)
    set(M_FREQUENCY 440)
  endif()
  get_filename_component(dir ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${SOX_EXECUTABLE} -q -n -r 44100 -c 2 -b 16 -t wav ${output}.wav
            synth ${M_SECONDS} sine ${M_FREQUENCY} vol 0.3
    COMMAND ${LAME_EXECUTABLE} --quiet -b 128 ${output}.wav ${output}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${output}.wav
    VERBATIM)
endfunction()

# lyrafen_add_test_folder(PREFIX <prefix> LABEL <folder> LIBS ... [QT]
#                         [OWN_MAIN <name>...])
# Makes each <name>_test.cpp of the calling folder one test program named
# <prefix>_<name>. A <name>_qt_test.cpp, or every program when QT is given,
# runs inside a QApplication; the <name>s listed in OWN_MAIN have a main of
# their own. The program names are left in <prefix>_TESTS.
function(lyrafen_add_test_folder)
  cmake_parse_arguments(F "QT" "PREFIX;LABEL" "LIBS;OWN_MAIN" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  set(targets "")
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    set(main "")
    if(F_QT OR name MATCHES "_qt_test$")
      set(main QT)
    elseif(name IN_LIST F_OWN_MAIN)
      set(main OWN_MAIN)
    endif()
    lyrafen_add_test(${F_PREFIX}_${name} LABEL ${F_LABEL} SOURCES ${source} LIBS ${F_LIBS} ${main})
    list(APPEND targets ${F_PREFIX}_${name})
  endforeach()
  set(${F_PREFIX}_TESTS ${targets} PARENT_SCOPE)
endfunction()
