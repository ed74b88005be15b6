# Batches: several source files of a target compiled as one translation unit,
# since most of a first build's time goes to reading the same headers again
# for each file. A batch is a file of the build tree that includes its files
# by their paths relative to its own folder, so that a clone in another folder
# writes the same batch and the compiler cache finds what an earlier build of
# the same sources compiled (an absolute path in a batch would make every
# clone's batch, and so its cache entry, differ).
#   qs_batches(<target> SIZE <n> [FILE_ID <macro>])
#     the target's files in order, n to a batch; with FILE_ID each file is
#     preceded by a definition of <macro>, a name unique to the file
#   qs_batches(<target> GROUPS)
#     each file in the batch its QS_BATCH property names; one without compiles alone
# A file with compile options, definitions or include folders of its own, or
# with the property QS_BATCH_ALONE, compiles alone. Call it in the folder whose
# CMakeLists sets those properties, after it sets them.
function(qs_batches target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GROUPS" "SIZE;FILE_ID" "")
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/batches/${target})
  set(batches "")
  set(count 0)
  foreach(source ${sources})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE file)
    if(NOT file MATCHES "\\.(cpp|c)$")
      continue()
    endif()
    set(alone OFF)
    foreach(property QS_BATCH_ALONE COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(value ${file} ${property})
      if(value)
        set(alone ON)
      endif()
    endforeach()
    if(alone)
      continue()
    endif()
    string(REGEX MATCH "[^.]+$" language ${file})
    if(arg_GROUPS)
      get_source_file_property(batch ${file} QS_BATCH)
      if(NOT batch)
        continue()
      endif()
    else()
      math(EXPR batch "${count} / ${arg_SIZE}")
      set(batch batch_${batch})
      math(EXPR count "${count} + 1")
    endif()
    set(batch ${batch}.${language})
    if(NOT batch IN_LIST batches)
      list(APPEND batches ${batch})
      set(content_${batch} "// Written by the build (cmake/Batches.cmake).\n")
    endif()
    cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${dir} OUTPUT_VARIABLE included)
    if(arg_FILE_ID)
      cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE id)
      string(MD5 id "${id}")
      string(APPEND content_${batch} "#undef ${arg_FILE_ID}\n#define ${arg_FILE_ID} file_${id}\n")
    endif()
    string(APPEND content_${batch} "#include \"${included}\"\n")
    set_source_files_properties(${file} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  foreach(batch ${batches})
    # Written only when it changes, so that a new configuration compiles
    # again only the batches whose files changed.
    set(path ${dir}/${batch})
    set(old "")
    if(EXISTS ${path})
      file(READ ${path} old)
    endif()
    if(NOT old STREQUAL content_${batch})
      file(WRITE ${path} "${content_${batch}}")
    endif()
    target_sources(${target} PRIVATE ${path})
  endforeach()
endfunction()
