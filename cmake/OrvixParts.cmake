# orvix_include_parts(): includes every *.cmake file of the current source folder in name
# order. A folder whose concerns grow side by side keeps one file of targets per concern,
# so adding a concern never edits another concern's lines.
macro(orvix_include_parts)
  file(GLOB _orvix_parts CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _orvix_parts)
  foreach(_orvix_part IN LISTS _orvix_parts)
    include(${_orvix_part})
  endforeach()
endmacro()
