# The two libraries, and under them the platform: the real one on Windows,
# the stand-in on the host.
if(NOT WIN32)
  add_subdirectory(${PROJECT_SOURCE_DIR}/platform-standin ${PROJECT_BINARY_DIR}/platform-standin)
endif()

add_library(bridge-conventions INTERFACE)
target_include_directories(bridge-conventions INTERFACE ${PROJECT_SOURCE_DIR}/common)
target_link_libraries(bridge-conventions INTERFACE bridge-jni)

# Sources are built once as objects, so that the unit tests can link them with
# their own heap accounting.
function(bridge_library name platform)
  set(objects ${name}-objects)
  add_library(${objects} OBJECT ${ARGN})
  target_link_libraries(${objects} PUBLIC bridge-conventions ${platform})
  set_target_properties(${objects} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${objects} PRIVATE -fno-exceptions -fno-rtti)

  add_library(${name} SHARED $<TARGET_OBJECTS:${objects}>)
  target_link_libraries(${name} PRIVATE ${platform})
  if(WIN32)
    # Plain JNI names, and no runtime DLLs that a user's machine lacks.
    set_target_properties(${name} PROPERTIES PREFIX "")
    target_link_options(${name} PRIVATE -Wl,--kill-at -static-libgcc -static-libstdc++)
  else()
    target_link_options(${name} PRIVATE -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/jni-exports.map
                        -Wl,--no-undefined)
  endif()
endfunction()

if(WIN32)
  set(BRIDGE_SPOOLER winspool)
  set(BRIDGE_USER user32)
else()
  set(BRIDGE_SPOOLER win32standin)
  set(BRIDGE_USER win32standin)
endif()

bridge_library(Pallomet ${BRIDGE_SPOOLER}
  ${PROJECT_SOURCE_DIR}/print-queue-bridge/printers.cpp
  ${PROJECT_SOURCE_DIR}/print-queue-bridge/printer_info.cpp
  ${PROJECT_SOURCE_DIR}/print-queue-bridge/jobs.cpp)

bridge_library(Korrin ${BRIDGE_USER}
  ${PROJECT_SOURCE_DIR}/window-bridge/windows.cpp)

# The DLLs as they ship, in the release folder.
if(WIN32)
  add_custom_target(release-dlls
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BRIDGE_RELEASE_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Pallomet> $<TARGET_FILE:Korrin> ${BRIDGE_RELEASE_DIR}/
    VERBATIM)
  add_dependencies(release release-dlls)
endif()
