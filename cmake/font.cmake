# Compiles the console font's 8x16 glyphs into the program at build time.
# The font comes from the system (Debian's console-data package) and is never
# kept in the repository.

find_file(VANTOLI_CONSOLE_FONT default8x16.psf.gz
  PATHS /usr/share/consolefonts
  NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH
  DOC "8x16 PSF console font whose code-page-437 glyphs are compiled into the program")
if(NOT VANTOLI_CONSOLE_FONT)
  message(FATAL_ERROR
    "The console font default8x16.psf.gz was not found in /usr/share/consolefonts. "
    "Install it with 'apt-get install console-data', or point VANTOLI_CONSOLE_FONT "
    "at an 8x16 PSF font with a Unicode table.")
elseif(NOT EXISTS "${VANTOLI_CONSOLE_FONT}")
  message(FATAL_ERROR
    "VANTOLI_CONSOLE_FONT is set to ${VANTOLI_CONSOLE_FONT}, which does not exist. "
    "Install the default font with 'apt-get install console-data' and clear the "
    "setting, or point it at an 8x16 PSF font with a Unicode table.")
endif()

# A cross build runs the generator of a native build (see platform/web/).
if(CMAKE_CROSSCOMPILING)
  set(vantoli_fontgen ${VANTOLI_HOST_FONTGEN})
else()
  add_executable(vantoli-fontgen ${PROJECT_SOURCE_DIR}/tools/fontgen/fontgen.cpp
                                 ${PROJECT_SOURCE_DIR}/platform/picture/temporary_file.cpp)
  target_include_directories(vantoli-fontgen PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(vantoli-fontgen PRIVATE ZLIB::ZLIB)
  set(vantoli_fontgen vantoli-fontgen)
endif()

# Adds the rule that generates the glyph table source and sets out_var to its
# path; call it once, in the directory of the target that compiles the source.
function(vantoli_font_sources out_var)
  set(output ${CMAKE_BINARY_DIR}/generated/font_glyphs.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND ${vantoli_fontgen} ${VANTOLI_CONSOLE_FONT} ${output}
    DEPENDS ${vantoli_fontgen} ${VANTOLI_CONSOLE_FONT}
    COMMENT "Generating the glyph table from ${VANTOLI_CONSOLE_FONT}"
    VERBATIM)
  set(${out_var} ${output} PARENT_SCOPE)
endfunction()
