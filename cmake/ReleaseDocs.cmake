# The release folder explains itself: README.txt (with the version), the
# licence, the notice, the changelog and the guides, laid out as in the
# sources so that the guides' links between each other resolve there too.
if(WIN32)
  set(BRIDGE_RELEASE_DOC_SOURCES LICENSE NOTICE CHANGELOG.md docs/deployment.md docs/testing.md
                                 docs/platform-fidelity.md)
  set(BRIDGE_RELEASE_DOCS ${BRIDGE_RELEASE_DIR}/README.txt)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/README.txt.in ${PROJECT_BINARY_DIR}/release-docs/README.txt @ONLY)
  add_custom_command(OUTPUT ${BRIDGE_RELEASE_DIR}/README.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_BINARY_DIR}/release-docs/README.txt ${BRIDGE_RELEASE_DIR}/README.txt
    DEPENDS ${PROJECT_BINARY_DIR}/release-docs/README.txt
    VERBATIM)
  foreach(doc IN LISTS BRIDGE_RELEASE_DOC_SOURCES)
    get_filename_component(folder ${BRIDGE_RELEASE_DIR}/${doc} DIRECTORY)
    add_custom_command(OUTPUT ${BRIDGE_RELEASE_DIR}/${doc}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${doc} ${BRIDGE_RELEASE_DIR}/${doc}
      DEPENDS ${PROJECT_SOURCE_DIR}/${doc}
      VERBATIM)
    list(APPEND BRIDGE_RELEASE_DOCS ${BRIDGE_RELEASE_DIR}/${doc})
  endforeach()
  add_custom_target(release-docs ALL DEPENDS ${BRIDGE_RELEASE_DOCS})
  add_dependencies(release release-docs)
endif()
