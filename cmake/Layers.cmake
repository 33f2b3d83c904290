# The libraries of src/, one per folder, and which lie below which.
#
#   orvalen_layer(<name> DIR <folder under src> [USES <layers>...]
#                 [PUBLIC <targets>...] [PRIVATE <targets>...])
#
# makes the library orvalen_<name> of every .cpp directly in the folder and
# links it to the layers it USES, which must be declared before it: a layer
# links only what lies below it. The same edges go to layers.txt in the
# build folder, which tools/check_layers.py reads to fail a file that
# includes a header of a layer its own may not use.
function(orvalen_layer name)
  cmake_parse_arguments(L "" "DIR" "USES;PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${L_DIR}/*.cpp")
  add_library(orvalen_${name} STATIC ${sources})
  target_include_directories(orvalen_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(used IN LISTS L_USES)
    if(NOT TARGET orvalen_${used})
      message(FATAL_ERROR "layer ${name} uses ${used}, which is not declared below it")
    endif()
    target_link_libraries(orvalen_${name} PUBLIC orvalen_${used})
  endforeach()
  target_link_libraries(orvalen_${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  target_compile_options(orvalen_${name} PRIVATE ${ORVALEN_WARNINGS})
  list(JOIN L_USES " " uses)
  set_property(GLOBAL APPEND_STRING PROPERTY ORVALEN_LAYERS "${name} ${L_DIR} ${uses}\n")
endfunction()

# Writes the edges declared so far for the layering check.
function(orvalen_write_layers)
  get_property(layers GLOBAL PROPERTY ORVALEN_LAYERS)
  file(WRITE "${CMAKE_BINARY_DIR}/layers.txt"
       "# <layer> <folder under src> <layers it uses>..., bottom first\n${layers}")
endfunction()
