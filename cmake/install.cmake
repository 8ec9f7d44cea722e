# What `cmake --install` puts under the prefix: the engine and the three tools
# in bin/, and the README's text about running a game in share/doc/vanu/.
# Nothing else (the demo, the tests, the benchmarks and the fuzzers stay in
# the build tree).
include(GNUInstallDirs)
install(TARGETS vanu vanu-sysdat vanu-sdt vanu-picture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The installed text is the README's opening paragraph and its sections for
# players, cut from README.md at configure time, so that it has one source.
set(VANU_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(VANU_DOC_SECTIONS "Running a game" "Fonts" "The window" "What the engine does not do")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VANU_README})
file(READ ${VANU_README} readme)
string(FIND "${readme}" "\n## " intro_end)
string(SUBSTRING "${readme}" 0 ${intro_end} doc)
foreach(title IN LISTS VANU_DOC_SECTIONS)
  string(FIND "${readme}" "\n## ${title}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "README.md has no section \"## ${title}\" for the installed text")
  endif()
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${readme}" ${at} -1 rest)
  string(FIND "${rest}" "\n## " section_end)
  string(SUBSTRING "${rest}" 0 ${section_end} section)
  string(APPEND doc "\n${section}")
endforeach()

# Written only when it changed, so that a new configure rebuilds nothing.
set(VANU_DOC ${CMAKE_BINARY_DIR}/doc/README.md)
set(old_doc "")
if(EXISTS ${VANU_DOC})
  file(READ ${VANU_DOC} old_doc)
endif()
if(NOT "${old_doc}" STREQUAL "${doc}")
  file(WRITE ${VANU_DOC} "${doc}")
endif()
install(FILES ${VANU_DOC} DESTINATION ${CMAKE_INSTALL_DOCDIR})
