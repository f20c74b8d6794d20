# The kit's functions check what they are given at configure time, so that a mistake is told where it was made,
# naming the function and the fix, rather than by CMake's own commands deep inside the kit or by a test that fails
# later.
include_guard(GLOBAL)

# Refuses the arguments cmake_parse_arguments left over: each names a keyword the function does not take. A word
# that a keyword begins with, or that begins with one (SOURCE, DISK), is offered that keyword.
#   phoneframe_refuse_unknown(FUNCTION NAME "KEYWORD;..." ${ARG_UNPARSED_ARGUMENTS})
function(phoneframe_refuse_unknown function name keywords)
  if(NOT ARGN)
    return()
  endif()
  list(GET ARGN 0 word)
  set(hint "")
  foreach(keyword ${keywords})
    string(FIND ${keyword} ${word} keyword_from_word)
    string(FIND ${word} ${keyword} word_from_keyword)
    if(keyword_from_word EQUAL 0 OR word_from_keyword EQUAL 0)
      set(hint " Did you mean ${keyword}?")
      break()
    endif()
  endforeach()
  list(JOIN keywords ", " known)
  message(FATAL_ERROR "${function}(${name}): unknown argument ${word}.${hint} The keywords are ${known}.")
endfunction()

# Refuses a file or folder that does not exist: a scenario would fail only when ctest runs it. One inside the build
# folder may be made by the build (a disk of generated files), and is left to it.
#   phoneframe_require_path(FUNCTION NAME KEYWORD PATH FILE|DIRECTORY)
function(phoneframe_require_path function name keyword path kind)
  cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} NORMALIZE made_by_the_build)
  if(made_by_the_build)
    return()
  elseif(kind STREQUAL "DIRECTORY" AND NOT IS_DIRECTORY ${path})
    message(FATAL_ERROR "${function}(${name}): ${keyword} ${path} is no folder. Give an existing folder (a path "
                        "relative to ${CMAKE_CURRENT_SOURCE_DIR}, or whole).")
  elseif(kind STREQUAL "FILE" AND (NOT EXISTS ${path} OR IS_DIRECTORY ${path}))
    message(FATAL_ERROR "${function}(${name}): ${keyword} ${path} is no file. Give an existing file (a path "
                        "relative to ${CMAKE_CURRENT_SOURCE_DIR}, or whole).")
  endif()
endfunction()
