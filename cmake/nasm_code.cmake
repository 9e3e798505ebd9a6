# Guest x86 code of our own, assembled by nasm at build time into flat
# binaries and handed to C++ as constant byte arrays in generated headers.
find_program(ZV_NASM nasm REQUIRED DOC "The Netwide Assembler, for our own boot code")

set(ZV_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)

# zv_nasm_code(TARGET tgt SOURCE file.asm HEADER rel/path.h NAMESPACE ns NAME Name
#              [DEFINES SYM=VALUE ...])
# Assembles SOURCE into a flat binary and writes ${ZV_GENERATED_DIR}/HEADER
# with `inline constexpr std::array<uint8_t, N> Name` in namespace ns; tgt
# gets the generated folder on its include path and is built after it.
function(zv_nasm_code)
  cmake_parse_arguments(ARG "" "TARGET;SOURCE;HEADER;NAMESPACE;NAME" "DEFINES" ${ARGN})
  get_filename_component(source ${ARG_SOURCE} ABSOLUTE)
  get_filename_component(source_dir ${source} DIRECTORY)
  set(binary ${ZV_GENERATED_DIR}/${ARG_HEADER}.bin)
  set(header ${ZV_GENERATED_DIR}/${ARG_HEADER})
  get_filename_component(binary_dir ${binary} DIRECTORY)
  set(defines)
  foreach(define ${ARG_DEFINES})
    list(APPEND defines -D${define})
  endforeach()
  # Included files (%include) are found beside the source; -MD lists them
  # for the rebuild.
  add_custom_command(OUTPUT ${binary}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${binary_dir}
    COMMAND ${ZV_NASM} -f bin -w+all -Werror -I${source_dir}/ ${defines}
            -MD ${binary}.d -o ${binary} ${source}
    DEPENDS ${source}
    DEPFILE ${binary}.d
    COMMENT "Assembling ${ARG_NAME} from ${ARG_SOURCE}"
    VERBATIM)
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${binary} -DOUTPUT=${header}
            -DNAMESPACE=${ARG_NAMESPACE} -DNAME=${ARG_NAME} -DSOURCE=${ARG_SOURCE}
            -P ${PROJECT_SOURCE_DIR}/cmake/bytes_to_header.cmake
    DEPENDS ${binary} ${PROJECT_SOURCE_DIR}/cmake/bytes_to_header.cmake
    COMMENT "Writing ${ARG_HEADER}"
    VERBATIM)
  target_sources(${ARG_TARGET} PRIVATE ${header})
  target_include_directories(${ARG_TARGET} PUBLIC ${ZV_GENERATED_DIR})
endfunction()
