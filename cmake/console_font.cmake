# The fonts the build makes with zv_make_font from a console font of the
# build machine: the program's screen font vi98.fnt (tools/) and the
# virtual VGA's own one (vga_font.cmake). Both find their source and run the
# tool the same way.
include_guard(GLOBAL)

# zv_find_console_font(VAR DOC text NAMES name...)
# Sets the cache variable VAR to the first of the PSF fonts in
# /usr/share/consolefonts, unless the user set it; a font found once and
# removed since is looked for again. VAR stays false when none is there.
function(zv_find_console_font var)
  cmake_parse_arguments(ARG "" "DOC" "NAMES" ${ARGN})
  if(${var} AND NOT EXISTS "${${var}}")
    unset(${var} CACHE)
  endif()
  find_file(${var}
    NAMES ${ARG_NAMES}
    PATHS /usr/share/consolefonts
    NO_DEFAULT_PATH
    DOC "${ARG_DOC}")
endfunction()

# zv_console_font_file(OUTPUT file SOURCE font TOOL exe COMMENT text [ARGS arg...])
# Makes `file` from the console font `source` with the font tool `exe` (a
# target), giving it ARGS before the two files.
function(zv_console_font_file)
  cmake_parse_arguments(ARG "" "OUTPUT;SOURCE;TOOL;COMMENT" "ARGS" ${ARGN})
  get_filename_component(folder ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(OUTPUT ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${ARG_TOOL} ${ARG_ARGS} ${ARG_SOURCE} ${ARG_OUTPUT}
    DEPENDS ${ARG_TOOL} ${ARG_SOURCE}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
endfunction()
