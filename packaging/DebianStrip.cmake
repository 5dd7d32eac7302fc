# Run by CPack on the files it is about to package (CPACK_PRE_BUILD_SCRIPTS): strips them
# as Debian's dh_strip does. Programs and shared libraries lose their symbols and the
# .comment and .note sections; static libraries keep the symbols a program links against
# and lose their debugging information and those sections, their members written without
# dates or owners so that a rebuild gives the same archive.
set(sections --remove-section=.comment --remove-section=.note)
file(GLOB_RECURSE files LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file ${files})
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 8 HEX)
  if(magic STREQUAL "213c617263683e0a")  # "!<arch>\n"
    set(options --strip-debug ${sections} --enable-deterministic-archives)
  elseif(magic MATCHES "^7f454c46")  # ELF
    set(options ${sections})
    if(file MATCHES "\\.so(\\.[0-9]+)*$")
      list(APPEND options --strip-unneeded)
    endif()
  else()
    continue()
  endif()
  execute_process(COMMAND "${CPACK_QX_STRIP}" ${options} "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
