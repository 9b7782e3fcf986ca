# The release as a Maven artifact: the pom, a sources jar and a javadoc jar
# beside the jar, named as a Maven repository names them. Built from the same
# sources in any folder, each comes out byte for byte the same.
if(WIN32 AND NOT BRIDGE_TEST_BUILDS)
  # The jar that the pom describes, the one that ships; tests/maven installs it with the rest.
  set(BRIDGE_MAVEN_JAR ${BRIDGE_RELEASE_JAR})

  set(BRIDGE_MAVEN_BASE ${BRIDGE_RELEASE_DIR}/bridges-${PROJECT_VERSION})
  set(maven_dir ${PROJECT_BINARY_DIR}/maven)
  set(pack_jar ${CMAKE_COMMAND} -DJAR=${Java_JAR_EXECUTABLE})
  set(pack_jar_script -P ${PROJECT_SOURCE_DIR}/cmake/reproducible-jar.cmake)
  set(pack_jar_inputs ${PROJECT_SOURCE_DIR}/cmake/reproducible-jar.cmake ${PROJECT_SOURCE_DIR}/cmake/jar-legal.cmake
                      ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE)

  # What ships in the jar is declared in java/: the sources and the javadoc
  # cover all of it.
  file(GLOB_RECURSE BRIDGE_JAVA_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/java/*.java)
  # The pages are Java 8's, which knows no module descriptor; the sources jar keeps it.
  set(BRIDGE_JAVADOC_SOURCES ${BRIDGE_JAVA_SOURCES})
  list(FILTER BRIDGE_JAVADOC_SOURCES EXCLUDE REGEX "/module-info\\.java$")

  configure_file(${PROJECT_SOURCE_DIR}/cmake/bridges.pom.in ${maven_dir}/bridges.pom @ONLY)
  add_custom_command(OUTPUT ${BRIDGE_MAVEN_BASE}.pom
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIDGE_RELEASE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${maven_dir}/bridges.pom ${BRIDGE_MAVEN_BASE}.pom
    DEPENDS ${maven_dir}/bridges.pom
    VERBATIM)

  add_custom_command(OUTPUT ${BRIDGE_MAVEN_BASE}-sources.jar
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIDGE_RELEASE_DIR}
    COMMAND ${pack_jar} -DDIR=${PROJECT_SOURCE_DIR}/java -DPATTERN=*.java -DLEGAL=${maven_dir}/sources-legal -DOUT=${BRIDGE_MAVEN_BASE}-sources.jar
            ${pack_jar_script}
    DEPENDS ${BRIDGE_JAVA_SOURCES} ${pack_jar_inputs}
    VERBATIM)

  # Any doclint warning fails the build. No time stamps in the pages, and the
  # pages' words in English whatever the build machine's locale (javadoc's
  # -locale leaves some of them in the JVM's own).
  set(title "Pallomet and Korrin ${PROJECT_VERSION}")
  add_custom_command(OUTPUT ${BRIDGE_MAVEN_BASE}-javadoc.jar
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${maven_dir}/javadoc
    COMMAND ${Java_JAVADOC_EXECUTABLE} -J-Duser.language=en -J-Duser.country=US -d ${maven_dir}/javadoc --release 8
            -Xdoclint:all -Werror -quiet -notimestamp
            -encoding UTF-8 -docencoding UTF-8 -charset UTF-8 -doctitle ${title} -windowtitle ${title}
            -overview ${PROJECT_SOURCE_DIR}/java/overview.html ${BRIDGE_JAVADOC_SOURCES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIDGE_RELEASE_DIR}
    COMMAND ${pack_jar} -DDIR=${maven_dir}/javadoc -DLEGAL=${maven_dir}/javadoc-legal -DOUT=${BRIDGE_MAVEN_BASE}-javadoc.jar ${pack_jar_script}
    DEPENDS ${BRIDGE_JAVA_SOURCES} ${PROJECT_SOURCE_DIR}/java/overview.html ${pack_jar_inputs}
    VERBATIM)

  # Built with every build, so that the artifact's test finds it.
  add_custom_target(maven-artifact ALL
    DEPENDS ${BRIDGE_MAVEN_BASE}.pom ${BRIDGE_MAVEN_BASE}-sources.jar ${BRIDGE_MAVEN_BASE}-javadoc.jar
            ${BRIDGE_MAVEN_JAR})
  add_dependencies(maven-artifact release-jar)
  add_dependencies(release maven-artifact)

  # SHA256SUMS: every other file of the release folder, docs/ included,
  # checkable with `sha256sum -c SHA256SUMS` where it is copied.
  set(release_files ${BRIDGE_MAVEN_BASE}.pom ${BRIDGE_MAVEN_BASE}-sources.jar ${BRIDGE_MAVEN_BASE}-javadoc.jar
                    ${BRIDGE_MAVEN_JAR} ${BRIDGE_RELEASE_DOCS})
  foreach(dll Pallomet Korrin)
    list(APPEND release_files ${BRIDGE_RELEASE_DIR}/${dll}.dll ${BRIDGE_RELEASE_DIR}/${dll}.dll.debug)
  endforeach()
  set(BRIDGE_RELEASE_SUMS ${BRIDGE_RELEASE_DIR}/SHA256SUMS)
  add_custom_command(OUTPUT ${BRIDGE_RELEASE_SUMS}
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/write-sha256sums ${BRIDGE_RELEASE_DIR}
    DEPENDS ${release_files} ${PROJECT_SOURCE_DIR}/scripts/write-sha256sums
    VERBATIM)
  add_custom_target(release-sums ALL DEPENDS ${BRIDGE_RELEASE_SUMS})
  add_dependencies(release-sums maven-artifact release-jar release-dlls release-docs)
  add_dependencies(release release-sums)
endif()
