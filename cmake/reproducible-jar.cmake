# cmake -DJAR=jar-tool -DDIR=folder -DOUT=file.jar -DDATE=time [-DPATTERN=*.java] -P reproducible-jar.cmake
# Packs the files under DIR into OUT so that the jar's bytes depend on the
# files alone: entries in sorted order, each with the same time, named relative
# to DIR (the jar tool would take them in the order the file system lists them).
if(NOT PATTERN)
  set(PATTERN *)
endif()
file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE ${DIR} ${DIR}/${PATTERN})
list(SORT entries)
if(NOT entries)
  message(FATAL_ERROR "no ${PATTERN} under ${DIR}")
endif()
file(REMOVE ${OUT})
execute_process(COMMAND ${JAR} --create --file ${OUT} --date ${DATE} ${entries}
  WORKING_DIRECTORY ${DIR} COMMAND_ERROR_IS_FATAL ANY)
