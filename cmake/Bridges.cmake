# Host libraries carry the C++ runtime and libgcc, so that the test kit loads
# on older Linux distributions (not under the sanitizers, whose runtimes need
# the shared ones), and name their sources as the DLLs do, without the build's
# folders, so that the test kit's copies do not depend on where it was built.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(BRIDGE_SANITIZED ON)
else()
  set(BRIDGE_SANITIZED OFF)
endif()
# The run path to the stand-in as $ORIGIN, not the build folder: it is linked in.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(BRIDGE_NO_PATHS -ffile-prefix-map=${PROJECT_SOURCE_DIR}=/bridges -ffile-prefix-map=${PROJECT_BINARY_DIR}=/bridges/build)
#
# Carried, they would need the glibc they were built against (2.36 on Debian
# 12): glibc_floor.c answers what they take from after 2.28, and every build
# checks each library against that floor. libpthread is named (Debian's
# compiler links as needed), because before glibc 2.34 the first pthread_once
# is there and not in libc.
set(BRIDGE_GLIBC_FLOOR 2.28)
function(bridge_host_library name)
  target_compile_options(${name} PRIVATE ${BRIDGE_NO_PATHS})
  if(NOT BRIDGE_SANITIZED)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/common/linux/glibc_floor.c)
    target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
    target_link_libraries(${name} PRIVATE -Wl,--push-state,--no-as-needed -l:libpthread.so.0 -Wl,--pop-state)
    add_custom_command(TARGET ${name} POST_BUILD
      COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-glibc-floor ${CMAKE_OBJDUMP} ${BRIDGE_GLIBC_FLOOR} $<TARGET_FILE:${name}>
      VERBATIM)
  endif()
endfunction()

# The two libraries, and under them the platform: the real one on Windows,
# the stand-in on the host and in the test kit's Windows builds.
if(NOT WIN32 OR BRIDGE_TEST_BUILDS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/platform-standin ${PROJECT_BINARY_DIR}/platform-standin)
endif()

add_library(bridge-conventions INTERFACE)
target_include_directories(bridge-conventions INTERFACE ${PROJECT_SOURCE_DIR}/common)
target_link_libraries(bridge-conventions INTERFACE bridge-jni)

# Sources are built once as objects, so that the unit tests can link them with
# their own heap accounting.
function(bridge_library name platform description)
  set(objects ${name}-objects)
  add_library(${objects} OBJECT ${ARGN})
  target_link_libraries(${objects} PUBLIC bridge-conventions ${platform})
  set_target_properties(${objects} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${objects} PRIVATE -fno-exceptions -fno-rtti)

  add_library(${name} SHARED $<TARGET_OBJECTS:${objects}>)
  target_link_libraries(${name} PRIVATE ${platform})
  if(BRIDGE_TEST_BUILDS)
    # A test double: the same sources and entry point as the DLL that ships,
    # bound to the stand-in's DLL for every platform call. The entry point is
    # built against the system's headers, for the system's calling convention.
    target_compile_options(${objects} PRIVATE ${BRIDGE_NO_PATHS})
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:bridge-dll-entry>)
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_link_options(${name} PRIVATE -Wl,--kill-at -static-libgcc -static-libstdc++ -nostartfiles
                        -Wl,-e,${BRIDGE_DLL_ENTRY} -Wl,--fatal-warnings -Wl,--no-insert-timestamp)
  elseif(WIN32)
    # The same bytes from any folder: the debug information names the sources
    # under one fixed root, /bridges (a debugger's substitute-path points it at
    # a checkout), and the build folder as /bridges/build. The build folder's map
    # comes last, so that it wins when the folder lies inside the sources.
    target_compile_options(${objects} PRIVATE ${BRIDGE_NO_PATHS})
    target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${BRIDGE_NO_PATHS}>)
    # The version resource, from the one version number.
    set(BRIDGE_DLL ${name})
    set(BRIDGE_DLL_DESCRIPTION "${description}")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${PROJECT_BINARY_DIR}/${name}-version.rc @ONLY)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/common/win32/dll_entry.cpp
                   ${PROJECT_BINARY_DIR}/${name}-version.rc)
    # Plain JNI names, and no runtime DLLs that a user's machine lacks. Our own
    # entry point and none of the runtime's start-up files: nothing runs at load,
    # and the imports are what the methods call. The entry's name is its
    # __stdcall symbol; a wrong one is a link warning, made fatal here. No time
    # stamps, so that two builds give the same bytes.
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_link_options(${name} PRIVATE -Wl,--kill-at -static-libgcc -static-libstdc++
                        -nostartfiles -Wl,-e,_bridgeDllEntry@12 -Wl,--fatal-warnings -Wl,--no-insert-timestamp)
  else()
    target_link_options(${name} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/jni-exports.map
                        -Wl,--no-undefined)
    target_compile_options(${objects} PRIVATE ${BRIDGE_NO_PATHS})
    bridge_host_library(${name})
  endif()
endfunction()

if(BRIDGE_TEST_BUILDS)
  add_library(bridge-dll-entry OBJECT ${PROJECT_SOURCE_DIR}/common/win32/dll_entry.cpp)
  target_compile_options(bridge-dll-entry PRIVATE ${BRIDGE_NO_PATHS})
  # The entry's symbol: __stdcall decorates it at 32 bits only.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(BRIDGE_DLL_ENTRY _bridgeDllEntry@12)
  else()
    set(BRIDGE_DLL_ENTRY bridgeDllEntry)
  endif()
  set(BRIDGE_SPOOLER win32standin)
  set(BRIDGE_USER win32standin)
elseif(WIN32)
  set(BRIDGE_SPOOLER winspool)
  set(BRIDGE_USER user32)
else()
  set(BRIDGE_SPOOLER win32standin)
  set(BRIDGE_USER win32standin)
endif()

bridge_library(Pallomet ${BRIDGE_SPOOLER} "Print spooler access for Java (pallomet.Pallomet)"
  ${PROJECT_SOURCE_DIR}/print-queue-bridge/printers.cpp
  ${PROJECT_SOURCE_DIR}/print-queue-bridge/printer_info.cpp
  ${PROJECT_SOURCE_DIR}/print-queue-bridge/jobs.cpp)

bridge_library(Korrin ${BRIDGE_USER} "Window manager access for Java (korrin.Korrin)"
  ${PROJECT_SOURCE_DIR}/window-bridge/windows.cpp)

if(NOT WIN32 OR BRIDGE_TEST_BUILDS)
  add_subdirectory(${PROJECT_SOURCE_DIR}/testkit ${PROJECT_BINARY_DIR}/testkit)
endif()

# The DLLs as they ship, in the release folder: stripped, each with its debug
# information beside it in NAME.dll.debug, which the DLL names in a debug link
# so that debuggers and addr2line find it. objcopy stamps the time into what it
# writes unless SOURCE_DATE_EPOCH says otherwise; 0 keeps the linker's "none".
if(WIN32 AND NOT BRIDGE_TEST_BUILDS)
  set(shipped)
  foreach(dll Pallomet Korrin)
    set(out ${BRIDGE_RELEASE_DIR}/${dll}.dll)
    set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
    add_custom_command(OUTPUT ${out} ${out}.debug
      COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIDGE_RELEASE_DIR}
      COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${dll}> ${out}.debug
      COMMAND ${objcopy} --strip-all $<TARGET_FILE:${dll}> ${out}
      COMMAND ${objcopy} --add-gnu-debuglink=${out}.debug ${out}
      DEPENDS ${dll}
      COMMENT "Stripping ${dll}.dll into the release folder"
      VERBATIM)
    list(APPEND shipped ${out} ${out}.debug)
  endforeach()
  # Part of every build, so that the tests check what ships.
  add_custom_target(release-dlls ALL DEPENDS ${shipped})
  add_dependencies(release release-dlls)
endif()
