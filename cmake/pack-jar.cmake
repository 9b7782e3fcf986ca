# Packs a bridges jar (see bridge_native_jar in Java.cmake): the classes of
# CLASSES, the version beside the loader, and LIBRARIES ("|"-separated) under
# META-INF/native/PLATFORM/ with their natives.list (write-native-manifest.cmake;
# each loads LOAD_FIRST first, where it is set), with the licence and notice
# under META-INF/ and the pom under META-INF/maven/, where Maven's own jars
# keep theirs. Run with cmake -P.
#
# The same inputs give the same bytes (reproducible-jar.cmake), with nothing
# from the build folder's paths.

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
# The module descriptor where only Java 9 and later look for it.
if(MODULE_INFO)
  file(MAKE_DIRECTORY ${content}/META-INF/versions/9)
  file(COPY_FILE ${MODULE_INFO} ${content}/META-INF/versions/9/module-info.class)
endif()
# Only beside the loader: a test kit jar holds no class of that package, which is the bridges' module's.
if(EXISTS ${content}/io/bridges/loading)
  file(WRITE ${content}/io/bridges/loading/version "${VERSION}\n")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/jar-legal.cmake)
bridge_jar_legal(${content})
# As Maven writes them, less the date, so that two builds give the same bytes.
set(maven ${content}/META-INF/maven/io.bridges/bridges)
set(PROJECT_VERSION ${VERSION})
configure_file(${CMAKE_CURRENT_LIST_DIR}/bridges.pom.in ${maven}/pom.xml @ONLY)
file(WRITE ${maven}/pom.properties "artifactId=bridges\ngroupId=io.bridges\nversion=${VERSION}\n")
string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
set(native ${content}/META-INF/native/${PLATFORM})
file(MAKE_DIRECTORY ${native})
set(entries)
if(LOAD_FIRST)
  list(APPEND entries ${LOAD_FIRST})
endif()
foreach(library IN LISTS LIBRARIES)
  get_filename_component(name ${library} NAME)
  file(COPY_FILE ${library} ${native}/${name})
  if(LOAD_FIRST AND NOT name STREQUAL LOAD_FIRST)
    list(APPEND entries "${name}:${LOAD_FIRST}")
  elseif(NOT LOAD_FIRST)
    list(APPEND entries ${name})
  endif()
  # The test build's libraries find the stand-in as a library already loaded,
  # not through the build folder.
  if(REMOVE_RPATH)
    file(RPATH_REMOVE FILE ${native}/${name})
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDER=${native} "-DLIBRARIES=${entries}"
                        -P ${CMAKE_CURRENT_LIST_DIR}/write-native-manifest.cmake
  COMMAND_ERROR_IS_FATAL ANY)

set(DIR ${content})
set(OUT ${STAGE}/packed.jar)
include(${CMAKE_CURRENT_LIST_DIR}/reproducible-jar.cmake)
file(COPY_FILE ${STAGE}/packed.jar ${OUTPUT} ONLY_IF_DIFFERENT)
