# plumwick_embed(TARGET_SOURCES_VAR SYMBOL FILE): generates a source file that defines
# `extern const std::string_view SYMBOL` holding the bytes of FILE, rebuilt when FILE changes.
set(PLUMWICK_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFile.cmake)
function(plumwick_embed out_var symbol file)
  get_filename_component(abs ${file} ABSOLUTE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/embed_${symbol}.cpp)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DSYMBOL=${symbol}
            -P ${PLUMWICK_EMBED_SCRIPT}
    DEPENDS ${abs} ${PLUMWICK_EMBED_SCRIPT}
    COMMENT "Embedding ${file}")
  set(${out_var} ${${out_var}} ${out} PARENT_SCOPE)
endfunction()
