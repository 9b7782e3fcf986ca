# cmake -DJAR=jar-tool -DDIR=folder -DOUT=file.jar [-DPATTERN=*.java] [-DMANIFEST=file] [-DLEGAL=staging-folder]
#       -P reproducible-jar.cmake
# Packs the files under DIR into OUT so that the jar's bytes depend on the
# files alone: entries in sorted order, named relative to DIR (the jar tool
# would take them in the order the file system lists them), each with the same
# time read in UTC, whatever the build machine's clock and time zone.
# LEGAL adds the licence and notice under META-INF/, for a DIR that has none,
# staged in the folder it names.
# pack-jar.cmake includes it too.
set(JAR_DATE 2000-01-01T00:00:00Z)
if(NOT PATTERN)
  set(PATTERN *)
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${DIR} ${DIR}/${PATTERN})
list(SORT entries)
if(NOT entries)
  message(FATAL_ERROR "no ${PATTERN} under ${DIR}")
endif()
set(manifest_option)
if(MANIFEST)
  set(manifest_option --manifest=${MANIFEST})
endif()
set(legal_entries)
if(LEGAL)
  include(${CMAKE_CURRENT_LIST_DIR}/jar-legal.cmake)
  file(REMOVE_RECURSE ${LEGAL})
  bridge_jar_legal(${LEGAL})
  set(legal_entries -C ${LEGAL} META-INF/LICENSE -C ${LEGAL} META-INF/NOTICE)
endif()
file(REMOVE ${OUT})
execute_process(COMMAND ${JAR} -J-Duser.timezone=UTC --create --file ${OUT} --date=${JAR_DATE} ${manifest_option}
                        ${legal_entries} ${entries}
  WORKING_DIRECTORY ${DIR} COMMAND_ERROR_IS_FATAL ANY)
