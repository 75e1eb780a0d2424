# Page scripts compiled in as text: quenlor_embed_scripts(<output .cpp> <namespace> <name>...)
# writes, for each scripts/<name>.js of the calling folder, a `std::string_view k_<name>_js`
# in the namespace given. Editing a script reconfigures the build.
function(quenlor_embed_scripts output namespace)
  set(embedded "// Generated from the .js files of ${CMAKE_CURRENT_SOURCE_DIR}/scripts.\n")
  string(APPEND embedded "#include <string_view>\n\nnamespace ${namespace} {\n")
  foreach(name ${ARGN})
    set(js ${CMAKE_CURRENT_SOURCE_DIR}/scripts/${name}.js)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${js})
    file(READ ${js} text)
    string(APPEND embedded "extern const std::string_view k_${name}_js;\n"
                           "const std::string_view k_${name}_js = R\"quenlorjs(${text})quenlorjs\";\n")
  endforeach()
  string(APPEND embedded "}  // namespace ${namespace}\n")
  # Written through a copy so that an unchanged text leaves the file's time alone.
  file(WRITE ${output}.tmp "${embedded}")
  configure_file(${output}.tmp ${output} COPYONLY)
endfunction()
