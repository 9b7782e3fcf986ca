# The declaring classes: compiled into a jar, with the JNI headers that the
# native sources include, so that a signature mismatch fails the build.
find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)

add_jar(bridges
  SOURCES
    ${PROJECT_SOURCE_DIR}/java/pallomet/Pallomet.java
    ${PROJECT_SOURCE_DIR}/java/korrin/Korrin.java
  GENERATE_NATIVE_HEADERS bridge-jni-headers DESTINATION ${PROJECT_BINARY_DIR}/jni-headers)

# jni.h as the JDK installs it; jni_md.h from the JDK on the host, ours on Windows.
get_filename_component(BRIDGE_JAVAC "${Java_JAVAC_EXECUTABLE}" REALPATH)
get_filename_component(BRIDGE_JDK "${BRIDGE_JAVAC}" DIRECTORY)
get_filename_component(BRIDGE_JDK "${BRIDGE_JDK}" DIRECTORY)
set(BRIDGE_JDK "${BRIDGE_JDK}" CACHE PATH "JDK whose jni.h the libraries are built with")
add_library(bridge-jni INTERFACE)
target_include_directories(bridge-jni INTERFACE "${BRIDGE_JDK}/include")
if(WIN32)
  target_include_directories(bridge-jni INTERFACE "${PROJECT_SOURCE_DIR}/common/win32")
else()
  target_include_directories(bridge-jni INTERFACE "${BRIDGE_JDK}/include/linux")
endif()
target_link_libraries(bridge-jni INTERFACE bridge-jni-headers)
