# Removes from the release folder DIR the artifacts of any version but VERSION:
# what an earlier version built there would otherwise go into dist/ and into
# SHA256SUMS. Included at configure time, or run with cmake -DDIR=... -DVERSION=... -P.
function(bridge_one_release_version dir version)
  string(REPLACE "." "[.]" pattern ${version})
  file(GLOB artifacts ${dir}/bridges-*)
  foreach(artifact IN LISTS artifacts)
    get_filename_component(name ${artifact} NAME)
    if(NOT name MATCHES "^bridges(-testkit)?-${pattern}(-sources|-javadoc)?[.](jar|pom)$")
      file(REMOVE ${artifact})
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  bridge_one_release_version(${DIR} ${VERSION})
endif()
