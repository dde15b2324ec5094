# Configures a small project of its own that takes the client in with add_subdirectory(), as a
# larger build would, and checks that the modules found their sources and headers there.
#
#   cmake -DKORVANE_DIR=<source> -DWORK_DIR=<scratch> -DGENERATOR=<name> -DCXX=<compiler>
#         -P as_subdirectory.cmake
foreach(var KORVANE_DIR WORK_DIR GENERATOR CXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/parent)
file(WRITE ${WORK_DIR}/parent/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.22)\n"
  "project(parent LANGUAGES CXX)\n"
  "add_subdirectory(\"${KORVANE_DIR}\" korvane)\n")

execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/parent -B ${WORK_DIR}/build -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} -DKORVANE_BENCH=OFF
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "The parent project does not configure:\n${output}")
endif()

# A module's include folder must lead to the client's own sources.
set(link ${WORK_DIR}/build/korvane/include/korvane_vcon/vcon)
file(REAL_PATH ${link} target)
file(REAL_PATH ${KORVANE_DIR}/src/vcon expected)
if(NOT target STREQUAL expected)
  message(FATAL_ERROR "${link} leads to '${target}', not to ${expected}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
