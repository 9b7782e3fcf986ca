# The declaring classes: compiled into a jar, with the JNI headers that the
# native sources include, so that a signature mismatch fails the build.
find_package(Java 17 REQUIRED COMPONENTS Development)
include(UseJava)

# Class files for Java 8, the oldest JVM that a user's 32-bit Windows may run.
set(CMAKE_JAVA_COMPILE_FLAGS --release 8 -Xlint:all -Werror)
add_jar(bridges
  SOURCES
    ${PROJECT_SOURCE_DIR}/java/pallomet/Pallomet.java
    ${PROJECT_SOURCE_DIR}/java/korrin/Korrin.java
    ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/BridgeLibrary.java
    ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/BridgeLoader.java
    ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/CachePlace.java
    ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/CopyCache.java
    ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/LibraryFile.java
    ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/NativeJar.java
    ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/NewCopies.java
    ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/StaleCopies.java
    ${PROJECT_SOURCE_DIR}/java/io/bridges/loading/TestBuilds.java
  GENERATE_NATIVE_HEADERS bridge-jni-headers DESTINATION ${PROJECT_BINARY_DIR}/jni-headers)
unset(CMAKE_JAVA_COMPILE_FLAGS)

# bridge_module_info(TARGET NAME SOURCE CLASSES_JAR [MODULE_PATH path] [PATCH name=jar...]):
# the module descriptor NAME for Java 9 and later, compiled against the Java 8 classes of
# CLASSES_JAR, into ${PROJECT_BINARY_DIR}/module-info/NAME/module-info.class; the packed jars carry
# it as META-INF/versions/9/module-info.class of a multi-release jar. The descriptor names the
# release's version, as the jar's other parts do.
function(bridge_module_info target name source classes)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "MODULE_PATH" "PATCH;DEPENDS;LINT")
  set(out ${PROJECT_BINARY_DIR}/module-info/${name})
  set(patches)
  foreach(patch IN LISTS arg_PATCH)
    list(APPEND patches --patch-module ${patch})
  endforeach()
  set(module_path)
  if(arg_MODULE_PATH)
    set(module_path --module-path ${arg_MODULE_PATH})
  endif()
  add_custom_command(OUTPUT ${out}/module-info.class
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}
    COMMAND ${Java_JAVAC_EXECUTABLE} --release 9 -Xlint:all${arg_LINT} -Werror -d ${out} ${module_path}
            --module-version ${PROJECT_VERSION} --patch-module ${name}=${classes} ${patches} ${source}
    DEPENDS ${source} ${classes} ${arg_DEPENDS}
    VERBATIM)
  add_custom_target(${target} DEPENDS ${out}/module-info.class)
  set_target_properties(${target} PROPERTIES MODULE_INFO ${out}/module-info.class)
endfunction()
get_target_property(BRIDGE_CLASSES_JAR bridges JAR_FILE)
bridge_module_info(bridges-module-info io.bridges ${PROJECT_SOURCE_DIR}/java/module-info.java ${BRIDGE_CLASSES_JAR}
  DEPENDS bridges)
set(BRIDGE_MODULE_INFO ${PROJECT_BINARY_DIR}/module-info/io.bridges/module-info.class)

# bridge_native_jar(NAME OUTPUT PLATFORM LIBRARIES... [REMOVE_RPATH] [LOAD_FIRST file]
#                   [CLASSES jar] [DEPENDS targets...]):
# the bridges jar's classes (or those of CLASSES) and manifest with native libraries under
# META-INF/native/PLATFORM/ and their natives.list; with LOAD_FIRST, the others load that one first.
# Repacked at every build, and rewritten only when its bytes change; the entries come in name
# order with one fixed date, so that two builds give the same bytes.
configure_file(${CMAKE_CURRENT_LIST_DIR}/bridges.mf.in ${PROJECT_BINARY_DIR}/bridges.mf @ONLY)
function(bridge_native_jar name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "REMOVE_RPATH" "OUTPUT;PLATFORM;LOAD_FIRST;CLASSES;MODULE_INFO" "LIBRARIES;DEPENDS")
  string(REPLACE ";" "|" libraries "${arg_LIBRARIES}")
  if(NOT arg_CLASSES)
    set(arg_CLASSES ${BRIDGE_CLASSES_JAR})
    set(arg_MODULE_INFO ${BRIDGE_MODULE_INFO})
  endif()
  add_custom_target(${name} ALL
    COMMAND ${CMAKE_COMMAND} -DJAR=${Java_JAR_EXECUTABLE} -DCLASSES=${arg_CLASSES} "-DLOAD_FIRST=${arg_LOAD_FIRST}"
            -DMANIFEST=${PROJECT_BINARY_DIR}/bridges.mf -DVERSION=${BRIDGE_VERSION} -DMODULE_INFO=${arg_MODULE_INFO}
            -DPLATFORM=${arg_PLATFORM} "-DLIBRARIES=${libraries}" -DREMOVE_RPATH=${arg_REMOVE_RPATH}
            -DSTAGE=${CMAKE_CURRENT_BINARY_DIR}/${name}-stage -DOUTPUT=${arg_OUTPUT}
            -P ${PROJECT_SOURCE_DIR}/cmake/pack-jar.cmake
    BYPRODUCTS ${arg_OUTPUT}
    VERBATIM)
  add_dependencies(${name} bridges bridges-module-info ${arg_DEPENDS})
endfunction()

# The jar that ships: the classes and both DLLs as they are in the release folder.
if(WIN32 AND NOT BRIDGE_TEST_BUILDS)
  set(BRIDGE_RELEASE_JAR ${BRIDGE_RELEASE_DIR}/bridges-${BRIDGE_VERSION}.jar)
  bridge_native_jar(release-jar OUTPUT ${BRIDGE_RELEASE_JAR} PLATFORM win32-x86
    LIBRARIES ${BRIDGE_RELEASE_DIR}/Pallomet.dll ${BRIDGE_RELEASE_DIR}/Korrin.dll
    DEPENDS release-dlls)
  add_dependencies(release release-jar)
endif()

# jni.h as the JDK installs it; jni_md.h from the JDK on the host, ours on Windows.
get_filename_component(BRIDGE_JAVAC "${Java_JAVAC_EXECUTABLE}" REALPATH)
get_filename_component(BRIDGE_JDK "${BRIDGE_JAVAC}" DIRECTORY)
get_filename_component(BRIDGE_JDK "${BRIDGE_JDK}" DIRECTORY)
set(BRIDGE_JDK "${BRIDGE_JDK}" CACHE PATH "JDK whose jni.h the libraries are built with")
add_library(bridge-jni INTERFACE)
target_include_directories(bridge-jni INTERFACE "${BRIDGE_JDK}/include")
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  target_include_directories(bridge-jni INTERFACE "${PROJECT_SOURCE_DIR}/common/win64")
elseif(WIN32)
  target_include_directories(bridge-jni INTERFACE "${PROJECT_SOURCE_DIR}/common/win32")
else()
  target_include_directories(bridge-jni INTERFACE "${BRIDGE_JDK}/include/linux")
endif()
target_link_libraries(bridge-jni INTERFACE bridge-jni-headers)
