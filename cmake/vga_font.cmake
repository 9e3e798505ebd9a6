# The virtual adapter's own character set: code page 437, as a real VGA
# holds it from power-on. zv_make_font makes it at build time from an 8 x 16
# console font of the build machine, and it reaches C++ as a constant array
# the way the boot code does (nasm_code.cmake), so no font is kept in the
# sources.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/console_font.cmake)
if(NOT ZV_GENERATED_DIR)
  set(ZV_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
endif()

# console-data's default8x16 is the PC's own font and holds all of code page
# 437. console-setup-linux's FullGreek-VGA16 has the VGA's shapes too but
# lacks six of its characters, which are then drawn like similar ones (the
# build names them). Set ZV_VGA_FONT_SOURCE to use another.
zv_find_console_font(ZV_VGA_FONT_SOURCE
  NAMES default8x16.psf.gz FullGreek-VGA16.psf.gz
  DOC "8 x 16 PSF console font from which the virtual VGA's code page 437 font is made")
if(NOT ZV_VGA_FONT_SOURCE)
  message(FATAL_ERROR "No console font for the virtual VGA's own font: install console-data "
                      "(scripts/setup-deps does), or set ZV_VGA_FONT_SOURCE to an 8 x 16 PSF font "
                      "with the characters of code page 437")
endif()

# zv_vga_font(TARGET tgt TOOL exe)
# Runs the font tool `exe` (a target) on the source font and writes
# ${ZV_GENERATED_DIR}/platform/pc/vga_font_glyphs.h, holding
# `inline constexpr std::array<uint8_t, 4096> VgaFontGlyphs` in zv::pc;
# tgt gets the generated folder on its include path and is built after it.
function(zv_vga_font)
  cmake_parse_arguments(ARG "" "TARGET;TOOL" "" ${ARGN})
  set(folder ${ZV_GENERATED_DIR}/platform/pc)
  set(font ${folder}/vga_font_437.fnt)
  set(header ${folder}/vga_font_glyphs.h)
  get_filename_component(source_name ${ZV_VGA_FONT_SOURCE} NAME)
  zv_console_font_file(OUTPUT ${font} SOURCE ${ZV_VGA_FONT_SOURCE} TOOL ${ARG_TOOL} ARGS --code-page 437
    COMMENT "Making the virtual VGA's font (code page 437) from ${source_name}")
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${font} -DOUTPUT=${header} -DNAMESPACE=zv::pc -DNAME=VgaFontGlyphs
            -DSOURCE=${source_name} -DMADE_BY=zv_make_font
            -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/bytes_to_header.cmake
    DEPENDS ${font} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/bytes_to_header.cmake
    COMMENT "Writing platform/pc/vga_font_glyphs.h"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${header})
  target_include_directories(${ARG_TARGET} PUBLIC ${ZV_GENERATED_DIR})
endfunction()
