# The host JVM presenting itself as a 64-bit Windows JVM, with a test kit jar whose win32-x86-64/
# folder holds this build's host libraries under their Windows names: the loader's choice of the
# test kit's Windows builds, run here (WindowsTestBuildsJvmTest). The DLLs themselves are shown
# under wine64 by the win64-testkit build.
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8 OR NOT EXISTS ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/TestBuilds.java)
  return()
endif()
set(as_windows ${CMAKE_CURRENT_BINARY_DIR}/as-win32-x86-64)
set(copies)
set(copy_commands)
foreach(library win32standin Pallomet Korrin BridgesTestKit)
  list(APPEND copies ${as_windows}/${library}.dll)
  list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${library}> ${as_windows}/${library}.dll)
endforeach()
add_custom_command(OUTPUT ${copies}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${as_windows}
  ${copy_commands}
  DEPENDS win32standin Pallomet Korrin BridgesTestKit
  VERBATIM)
add_custom_target(as-windows-libraries DEPENDS ${copies})
set(win64_testkit_jar ${CMAKE_CURRENT_BINARY_DIR}/bridges-testkit-as-win64.jar)
get_target_property(testkit_classes testkit-classes JAR_FILE)
bridge_native_jar(testkit-as-win64-jar OUTPUT ${win64_testkit_jar} PLATFORM win32-x86-64 CLASSES ${testkit_classes}
  MODULE_INFO ${BRIDGE_TESTKIT_MODULE_INFO} LIBRARIES ${copies} LOAD_FIRST win32standin.dll REMOVE_RPATH
  DEPENDS as-windows-libraries testkit-classes testkit-module-info)

add_jar(windows-testkit-probe SOURCES probe/WindowsTestKitProbe.java INCLUDE_JARS bridges testkit-classes
  OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
add_jar(windows-testbuilds-tests SOURCES io/bridges/loading/WindowsTestBuildsJvmTest.java
  INCLUDE_JARS bridges ${JUNIT_API} ${JUNIT_PARAMS} ${APIGUARDIAN}
  OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR})
add_dependencies(windows-testbuilds-tests bridges-test-jar testkit-as-win64-jar windows-testkit-probe)
get_target_property(windows_probe_jar windows-testkit-probe JAR_FILE)
get_target_property(windows_tests_jar windows-testbuilds-tests JAR_FILE)
add_test(NAME jar-loading-as-windows-x86-64
  COMMAND ${BRIDGE_TEST_JAVA} -Dloading.bridges=${test_jar} -Dloading.testkitWin64=${win64_testkit_jar}
          -Dloading.windowsProbe=${windows_probe_jar} -Dloading.version=${BRIDGE_VERSION}
          -jar ${JUNIT_CONSOLE} --class-path ${windows_tests_jar} --scan-class-path ${windows_tests_jar}
          --disable-banner --details=tree --details-theme=ascii --disable-ansi-colors)
