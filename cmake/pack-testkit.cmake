# Packs the test kit artifact (see testkit/CMakeLists.txt): BASE.jar with the
# test kit's classes, both host builds' libraries under
# META-INF/native/linux-x86-64/ and linux-x86/, and the Windows test doubles
# under win32-x86/ and win32-x86-64/ as their builds made those folders, each
# folder with its natives.list (write-native-manifest.cmake); BASE.pom,
# BASE-sources.jar and BASE-javadoc.jar beside it. Run with cmake -P. The same
# inputs give the same bytes (reproducible-jar.cmake): the libraries lose
# their debug information and their build-folder run path.
string(REPLACE "|" ";" HOST_LIBRARIES "${HOST_LIBRARIES}")
string(REPLACE "|" ";" HOST32_LIBRARIES "${HOST32_LIBRARIES}")
foreach(library IN LISTS HOST32_LIBRARIES)
  if(NOT EXISTS ${library})
    message(FATAL_ERROR "The test kit carries the 32-bit host build too, and ${library} is missing: "
                        "build it first (cmake --preset host32 && cmake --build --preset host32), "
                        "or point BRIDGE_HOST32_DIR at a host32 build (now ${HOST32_DIR}).")
  endif()
endforeach()

foreach(natives IN ITEMS ${WIN32_NATIVES} ${WIN64_NATIVES})
  if(NOT EXISTS ${natives}/natives.list)
    get_filename_component(build ${natives} DIRECTORY)
    get_filename_component(preset ${build} NAME)
    message(FATAL_ERROR "The test kit carries the Windows test doubles too, and ${natives} is missing: "
                        "build them first (cmake --preset ${preset} && cmake --build --preset ${preset}), "
                        "or point BRIDGE_WIN32_TESTKIT_DIR or BRIDGE_WIN64_TESTKIT_DIR at such a build.")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGE})
set(content ${STAGE}/content)
file(ARCHIVE_EXTRACT INPUT ${CLASSES} DESTINATION ${content})
# The services that the classes declare stay: the test kit's listener for the JUnit Platform.
if(EXISTS ${content}/META-INF/services)
  file(RENAME ${content}/META-INF/services ${STAGE}/services)
endif()
file(REMOVE_RECURSE ${content}/META-INF)
if(EXISTS ${STAGE}/services)
  file(MAKE_DIRECTORY ${content}/META-INF)
  file(RENAME ${STAGE}/services ${content}/META-INF/services)
endif()
file(MAKE_DIRECTORY ${content}/META-INF/versions/9)
file(COPY_FILE ${MODULE_INFO} ${content}/META-INF/versions/9/module-info.class)
# Every jar of the artifact carries the licence and the notice.
include(${CMAKE_CURRENT_LIST_DIR}/jar-legal.cmake)
bridge_jar_legal(${content})

function(place platform libraries)
  set(native ${content}/META-INF/native/${platform})
  file(MAKE_DIRECTORY ${native})
  set(first libwin32standin.so)
  set(entries ${first})
  foreach(library IN LISTS libraries)
    get_filename_component(name ${library} NAME)
    execute_process(COMMAND ${OBJCOPY} --strip-debug ${library} ${native}/${name} COMMAND_ERROR_IS_FATAL ANY)
    # In the jar the stand-in is loaded first, before each library that calls it.
    file(RPATH_REMOVE FILE ${native}/${name})
    if(NOT name STREQUAL first)
      list(APPEND entries "${name}:${first}")
    endif()
  endforeach()
  write_manifest(${native} "${entries}")
endfunction()

function(write_manifest folder libraries)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} "-DLIBRARIES=${libraries}"
                          -P ${CMAKE_CURRENT_LIST_DIR}/write-native-manifest.cmake
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# A Windows build's folder as it is, its libraries in their list's order.
function(place_windows platform natives)
  set(native ${content}/META-INF/native/${platform})
  file(MAKE_DIRECTORY ${native})
  file(STRINGS ${natives}/natives.list lines REGEX "^[^#]")
  set(listed)
  foreach(line IN LISTS lines)
    string(REPLACE " " ";" fields "${line}")
    list(GET fields 0 name)
    list(LENGTH fields count)
    file(COPY_FILE ${natives}/${name} ${native}/${name})
    if(count GREATER 3)
      list(GET fields 3 firsts)
      list(APPEND listed ${name}:${firsts})
    else()
      list(APPEND listed ${name})
    endif()
  endforeach()
  write_manifest(${native} "${listed}")
endfunction()

place(linux-x86-64 "${HOST_LIBRARIES}")
place(linux-x86 "${HOST32_LIBRARIES}")
place_windows(win32-x86 ${WIN32_NATIVES})
place_windows(win32-x86-64 ${WIN64_NATIVES})

get_filename_component(release ${BASE} DIRECTORY)
file(MAKE_DIRECTORY ${release})
set(DIR ${content})
set(OUT ${BASE}.jar)
set(MANIFEST ${TESTKIT_MANIFEST})
include(${CMAKE_CURRENT_LIST_DIR}/reproducible-jar.cmake)
set(MANIFEST "")

file(COPY_FILE ${POM} ${BASE}.pom ONLY_IF_DIFFERENT)

set(DIR ${SOURCES})
set(PATTERN *.java)
set(OUT ${BASE}-sources.jar)
set(LEGAL ${STAGE}/sources-legal)
include(${CMAKE_CURRENT_LIST_DIR}/reproducible-jar.cmake)

# Any doclint warning fails; no time stamps; the pages' words in English.
file(GLOB_RECURSE sources ${SOURCES}/*.java)
# The pages are Java 8's, which knows no module descriptor.
list(FILTER sources EXCLUDE REGEX "/module-info\\.java$")
list(SORT sources)
set(pages ${STAGE}/javadoc)
execute_process(COMMAND ${JAVADOC} -J-Duser.language=en -J-Duser.country=US -d ${pages} --release 8
                        -Xdoclint:all -Werror -quiet -notimestamp -encoding UTF-8 -docencoding UTF-8 -charset UTF-8
                        -doctitle ${TITLE} -windowtitle ${TITLE} -classpath ${CLASS_PATH} ${sources}
  COMMAND_ERROR_IS_FATAL ANY)
set(DIR ${pages})
set(PATTERN *)
set(OUT ${BASE}-javadoc.jar)
set(LEGAL ${STAGE}/javadoc-legal)
include(${CMAKE_CURRENT_LIST_DIR}/reproducible-jar.cmake)
