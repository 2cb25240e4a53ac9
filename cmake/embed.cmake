# embed: compiles a binary asset into the program as a const byte array.
set(FLAMECUBE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

# flamecube_embed(<out_var> <asset file> <C++ symbol in namespace demo> <expected size>)
function(flamecube_embed out asset symbol size)
  get_filename_component(name ${asset} NAME_WE)
  set(cpp ${CMAKE_CURRENT_BINARY_DIR}/embedded_${name}.cpp)
  add_custom_command(
    OUTPUT ${cpp}
    COMMAND ${CMAKE_COMMAND} -DIN=${asset} -DOUT=${cpp} -DSYMBOL=${symbol} -DSIZE=${size} -P ${FLAMECUBE_EMBED_SCRIPT}
    DEPENDS ${asset} ${FLAMECUBE_EMBED_SCRIPT}
    COMMENT "Embedding ${name}")
  set(${out} ${cpp} PARENT_SCOPE)
endfunction()
