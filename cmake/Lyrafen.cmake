# Build settings shared by every target of the project.

if(LYRAFEN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The same warnings and checks for every target.
function(lyrafen_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  if(DEFINED ENV{CI})
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_compile_definitions(${target} PRIVATE _GLIBCXX_ASSERTIONS)
endfunction()

# lyrafen_add_test(<name> LABEL <folder> SOURCES ... [LIBS ...] [QT])
# One GoogleTest program; each of its tests becomes a CTest test carrying the
# label. QT gives the program a QApplication on the offscreen platform.
function(lyrafen_add_test name)
  cmake_parse_arguments(T "QT" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "lyrafen_add_test(${name}): LABEL is required")
  endif()
  add_executable(${name} ${T_SOURCES})
  lyrafen_target_options(${name})
  if(T_QT)
    target_link_libraries(${name} PRIVATE lyrafen_test_qt_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gmock_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 120)
endfunction()
