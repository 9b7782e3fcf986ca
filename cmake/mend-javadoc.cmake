# Mends the anchors that javadoc (JDK 17) writes but that lead nowhere as
# written, in the pages of PAGES. Run with cmake -P, or included with PAGES set.
#  - The constant values' contents link each group of packages by its name
#    ("#io.bridges"), but the group's section takes the id of its first package.
#  - A constructor's anchor is "<init>(...)": its links carry it percent-encoded,
#    which matches the id only once decoded. It becomes "new(...)", which no
#    method can be named.
function(bridge_mend_javadoc pages)
  set(constants ${pages}/constant-values.html)
  if(EXISTS ${constants})
    file(READ ${constants} page)
    string(REGEX MATCHALL "<section class=\"constants-summary\" id=\"[^\"]+\">[\r\n]*<h2 title=\"[^\"]+\">" groups
           "${page}")
    foreach(group IN LISTS groups)
      string(REGEX REPLACE ".* id=\"([^\"]+)\".*" "\\1" id "${group}")
      string(REGEX REPLACE ".*<h2 title=\"([^\"]+)\">" "\\1" title "${group}")
      string(REPLACE "href=\"#${title}\"" "href=\"#${id}\"" page "${page}")
    endforeach()
    file(WRITE ${constants} "${page}")
  endif()

  file(GLOB_RECURSE files ${pages}/*.html ${pages}/*.js)
  foreach(file IN LISTS files)
    file(READ ${file} page)
    string(REPLACE "%3Cinit%3E(" "new(" mended "${page}")
    string(REPLACE "&lt;init&gt;(" "new(" mended "${mended}")
    if(NOT mended STREQUAL page)
      file(WRITE ${file} "${mended}")
    endif()
  endforeach()
endfunction()

bridge_mend_javadoc(${PAGES})
