# The JVM that runs the JVM tests and the soak. It need not be the JDK that
# builds the jars: a 32-bit build is tested in a 32-bit JVM.
set(BRIDGE_TEST_JAVA "${Java_JAVA_EXECUTABLE}" CACHE FILEPATH "java launcher that runs the JVM tests")

# bridge_jvm_test(TEST JAR SOURCES... [JARS more jars...]): the sources compiled into JAR against the
# bridges and the test kit's classes, and run as TEST by run-jvm-tests in a JVM that checks every JNI
# call and finds the host libraries in the build's bin folder.
function(bridge_jvm_test test jar)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;JARS")
  add_jar(${jar} SOURCES ${arg_SOURCES} INCLUDE_JARS bridges testkit-classes ${arg_JARS})
  add_dependencies(${jar} Pallomet Korrin win32standin BridgesTestKit)
  get_target_property(bridges_jar bridges JAR_FILE)
  get_target_property(testkit_jar testkit-classes JAR_FILE)
  get_target_property(tests_jar ${jar} JAR_FILE)
  add_test(NAME ${test}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/java/run-jvm-tests ${BRIDGE_TEST_JAVA} ${JUNIT_CONSOLE}
            "${tests_jar}:${bridges_jar}:${testkit_jar}" ${PROJECT_BINARY_DIR}/bin)
endfunction()
