# Guest x86 code of our own, assembled by nasm at build time into flat
# binaries and handed to C++ as constant byte arrays in generated headers.
find_program(ZV_NASM nasm REQUIRED DOC "The Netwide Assembler, for our own boot code")

set(ZV_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

# zv_nasm_code(TARGET tgt FOLDER dir NAMESPACE ns CODE file:Name ...)
# Assembles each dir/file.asm (relative to the calling CMakeLists) into a
# flat binary and writes ${ZV_GENERATED_DIR}/dir/file_code.h holding
# `inline constexpr std::array<uint8_t, N> Name` in namespace ns; tgt gets
# the generated folder on its include path and is built after them.
function(zv_nasm_code)
  cmake_parse_arguments(ARG "" "TARGET;FOLDER;NAMESPACE" "CODE" ${ARGN})
  set(source_dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_FOLDER})
  set(binary_dir ${ZV_GENERATED_DIR}/${ARG_FOLDER})
  foreach(code ${ARG_CODE})
    string(REPLACE ":" ";" code ${code})
    list(GET code 0 file)
    list(GET code 1 name)
    set(source ${source_dir}/${file}.asm)
    set(binary ${binary_dir}/${file}.bin)
    set(header ${binary_dir}/${file}_code.h)
    # Files it includes (%include) are found beside it; -MD lists them for
    # the rebuild.
    add_custom_command(OUTPUT ${binary}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${binary_dir}
      COMMAND ${ZV_NASM} -f bin -w+all -Werror -I${source_dir}/ -MD ${binary}.d -o ${binary} ${source}
      DEPENDS ${source}
      DEPFILE ${binary}.d
      COMMENT "Assembling ${ARG_FOLDER}/${file}.asm"
      VERBATIM)
    add_custom_command(OUTPUT ${header}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DOUTPUT=${header} -DNAMESPACE=${ARG_NAMESPACE}
              -DNAME=${name} -DSOURCE=${ARG_FOLDER}/${file}.asm
              -P ${PROJECT_SOURCE_DIR}/cmake/bytes_to_header.cmake
      DEPENDS ${binary} ${PROJECT_SOURCE_DIR}/cmake/bytes_to_header.cmake
      COMMENT "Writing ${ARG_FOLDER}/${file}_code.h"
      VERBATIM)
    target_sources(${ARG_TARGET} PRIVATE ${header})
  endforeach()
  target_include_directories(${ARG_TARGET} PUBLIC ${ZV_GENERATED_DIR})
endfunction()
