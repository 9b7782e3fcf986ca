# bridge_jar_legal(DIR): the licence and the notice as DIR/META-INF/LICENSE and
# DIR/META-INF/NOTICE, which every jar of the release carries.
function(bridge_jar_legal dir)
  get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR} DIRECTORY)
  foreach(file LICENSE NOTICE)
    configure_file(${root}/${file} ${dir}/META-INF/${file} COPYONLY)
  endforeach()
endfunction()
