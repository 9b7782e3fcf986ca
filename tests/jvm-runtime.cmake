# The JVM that runs the JVM tests and the soak. It need not be the JDK that
# builds the jars: a 32-bit build is tested in a 32-bit JVM.
set(BRIDGE_TEST_JAVA "${Java_JAVA_EXECUTABLE}" CACHE FILEPATH "java launcher that runs the JVM tests")

# The jars as they would ship for this build's platform: the bridges jar with the host libraries,
# and the test kit jar with its builds of them, so that the JVM tests load through the loader as a
# user's tests do, and never through java.library.path.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(BRIDGE_HOST_PLATFORM linux-x86)
else()
  set(BRIDGE_HOST_PLATFORM linux-x86-64)
endif()
set(BRIDGE_TEST_JAR ${PROJECT_BINARY_DIR}/tests/bridges-test.jar)
bridge_native_jar(bridges-test-jar OUTPUT ${BRIDGE_TEST_JAR} PLATFORM ${BRIDGE_HOST_PLATFORM}
  LIBRARIES $<TARGET_FILE:Pallomet> $<TARGET_FILE:Korrin> REMOVE_RPATH
  DEPENDS Pallomet Korrin)
set(BRIDGE_TESTKIT_TEST_JAR ${PROJECT_BINARY_DIR}/tests/bridges-testkit-test.jar)
get_target_property(BRIDGE_TESTKIT_CLASSES testkit-classes JAR_FILE)
bridge_native_jar(testkit-test-jar OUTPUT ${BRIDGE_TESTKIT_TEST_JAR} PLATFORM ${BRIDGE_HOST_PLATFORM}
  CLASSES ${BRIDGE_TESTKIT_CLASSES} MODULE_INFO ${BRIDGE_TESTKIT_MODULE_INFO}
  LIBRARIES $<TARGET_FILE:win32standin> $<TARGET_FILE:Pallomet> $<TARGET_FILE:Korrin> $<TARGET_FILE:BridgesTestKit>
  LOAD_FIRST libwin32standin.so REMOVE_RPATH
  DEPENDS testkit-classes testkit-module-info win32standin Pallomet Korrin BridgesTestKit)

# bridge_jvm_test(TEST JAR SOURCES... [JARS more jars...]): the sources compiled into JAR against the
# bridges and the test kit's classes, and run as TEST by run-jvm-tests in a JVM that checks every JNI
# call, with the bridges jar and the test kit jar of this build's platform on the class path, and a
# cache folder of the test's own.
function(bridge_jvm_test test jar)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;JARS")
  add_jar(${jar} SOURCES ${arg_SOURCES} INCLUDE_JARS bridges testkit-classes ${arg_JARS})
  add_dependencies(${jar} bridges-test-jar testkit-test-jar)
  get_target_property(tests_jar ${jar} JAR_FILE)
  add_test(NAME ${test}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/java/run-jvm-tests ${BRIDGE_TEST_JAVA} ${JUNIT_CONSOLE}
            "${tests_jar}:${BRIDGE_TEST_JAR}:${BRIDGE_TESTKIT_TEST_JAR}" ${PROJECT_BINARY_DIR}/tests/jvm-cache/${test})
endfunction()
