# Packs a bridges jar (see bridge_native_jar in Java.cmake): the classes of
# CLASSES, the version beside the loader, and LIBRARIES ("|"-separated) under
# META-INF/native/PLATFORM/. Run with cmake -P.
#
# The same inputs give the same bytes: entries in name order, one fixed date
# read in UTC, nothing from the build folder's paths.
set(DATE 2000-01-01T00:00:00Z)

file(REMOVE_RECURSE ${STAGE})
set(content ${STAGE}/content)
file(ARCHIVE_EXTRACT INPUT ${CLASSES} DESTINATION ${content})
file(REMOVE_RECURSE ${content}/META-INF)
file(WRITE ${content}/io/bridges/loading/version "${VERSION}\n")
string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
set(native ${content}/META-INF/native/${PLATFORM})
file(MAKE_DIRECTORY ${native})
foreach(library IN LISTS LIBRARIES)
  get_filename_component(name ${library} NAME)
  file(COPY_FILE ${library} ${native}/${name})
  # The test build's libraries find the stand-in as a library already loaded,
  # not through the build folder.
  if(REMOVE_RPATH)
    file(RPATH_REMOVE FILE ${native}/${name})
  endif()
endforeach()

file(GLOB_RECURSE entries RELATIVE ${content} LIST_DIRECTORIES false ${content}/*)
list(SORT entries)
set(arguments)
foreach(entry IN LISTS entries)
  list(APPEND arguments -C ${content} ${entry})
endforeach()
execute_process(
  COMMAND ${JAR} -J-Duser.timezone=UTC --create --file ${STAGE}/packed.jar --date=${DATE}
          --manifest=${MANIFEST} ${arguments}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "jar failed (${status}) packing ${OUTPUT}")
endif()
file(COPY_FILE ${STAGE}/packed.jar ${OUTPUT} ONLY_IF_DIFFERENT)
