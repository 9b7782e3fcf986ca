cmake_minimum_required(VERSION 3.25)
# Writes FOLDER/natives.list, the list by which the loader knows a jar's
# platform folder: one line per library, "file size sha256[ first,first]",
# in load order, where each "first" is a library of the same folder that
# loads before it. Run with
#   cmake -DFOLDER=<platform folder> "-DLIBRARIES=<entry;entry;...>" -P write-native-manifest.cmake
# each entry "name" or "name:first1,first2". Sizes and digests come from the
# files in FOLDER. UTF-8, LF line ends, no BOM; the same files give the same bytes.

if(NOT DEFINED FOLDER OR NOT IS_DIRECTORY "${FOLDER}")
  message(FATAL_ERROR "write-native-manifest: FOLDER (${FOLDER}) is no folder")
endif()
if(LIBRARIES STREQUAL "")
  message(FATAL_ERROR "write-native-manifest: LIBRARIES names no library")
endif()

# A plain file name: the loader refuses anything else, so the build does first.
function(check_name name what)
  if(NOT name MATCHES "^[A-Za-z0-9][A-Za-z0-9._-]*$")
    message(FATAL_ERROR "write-native-manifest: ${what} \"${name}\" is not a plain file name "
                        "(letters, digits, '.', '_', '-', starting with a letter or digit)")
  endif()
endfunction()

set(text "# Native libraries of this folder, written by the build: file, size, SHA-256, libraries loaded first.\n")
set(written)
foreach(entry IN LISTS LIBRARIES)
  string(FIND "${entry}" ":" colon)
  if(colon EQUAL -1)
    set(name "${entry}")
    set(firsts "")
  else()
    string(SUBSTRING "${entry}" 0 ${colon} name)
    math(EXPR rest "${colon} + 1")
    string(SUBSTRING "${entry}" ${rest} -1 firsts)
    if(firsts STREQUAL "")
      message(FATAL_ERROR "write-native-manifest: \"${entry}\" names no library to load first after its ':'")
    endif()
  endif()
  check_name("${name}" "library")
  if(name IN_LIST written)
    message(FATAL_ERROR "write-native-manifest: ${name} is listed twice")
  endif()
  set(file "${FOLDER}/${name}")
  if(NOT EXISTS "${file}" OR IS_DIRECTORY "${file}" OR IS_SYMLINK "${file}")
    message(FATAL_ERROR "write-native-manifest: ${file} is not a file of the folder")
  endif()
  file(SIZE "${file}" size)
  file(SHA256 "${file}" hash)
  set(line "${name} ${size} ${hash}")
  if(NOT firsts STREQUAL "")
    if(NOT firsts MATCHES "^[^,]+(,[^,]+)*$")
      message(FATAL_ERROR "write-native-manifest: \"${entry}\" has an empty name among its libraries to load first")
    endif()
    string(REPLACE "," ";" first_list "${firsts}")
    foreach(first IN LISTS first_list)
      check_name("${first}" "library to load first")
      if(NOT first IN_LIST written)
        message(FATAL_ERROR "write-native-manifest: ${name} loads ${first} first, "
                            "so ${first} must come before it in LIBRARIES")
      endif()
    endforeach()
    string(APPEND line " ${firsts}")
  endif()
  string(APPEND text "${line}\n")
  list(APPEND written "${name}")
endforeach()
file(WRITE "${FOLDER}/natives.list" "${text}")
