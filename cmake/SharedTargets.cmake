# What the Linux and the Windows build set up alike on their layers' libraries.

# The results page's template, compiled into the reports library.
function(zentak_embed_page_template target)
  set(template ${PROJECT_SOURCE_DIR}/src/reports/ResultsPage.mustache)
  set(text ${CMAKE_BINARY_DIR}/generated/ResultsPageTemplate.inc)
  add_custom_command(OUTPUT ${text}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${template} -DOUTPUT=${text} -P ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${template} ${PROJECT_SOURCE_DIR}/cmake/EmbedText.cmake)
  target_sources(${target} PRIVATE ${text})
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()

# The build facts the system description reports: version, compile flags, build type.
function(zentak_describe_build target)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  string(JOIN " " flags ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}} ${ZENTAK_CODEGEN_FLAGS})
  target_compile_definitions(${target} PRIVATE
    ZENTAK_PROGRAM_VERSION="${PROJECT_VERSION}"
    ZENTAK_COMPILE_FLAGS="${flags}"
    ZENTAK_BUILD_TYPE="${CMAKE_BUILD_TYPE}")
endfunction()
