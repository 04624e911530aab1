# The browser build: the program as revazi.js and revazi.wasm, with its page
# (index.html) and resource file, in REVAZI_WEB_DIR, a static folder that any
# web server serves. The resource file comes from the native build's resource
# compiler (REVAZI_RSC_FILE); the system font is compiled in, from the native
# build's glyph tables (REVAZI_FONT_TABLES, host/machine).
set(REVAZI_WEB_DIR ${CMAKE_SOURCE_DIR}/build/web CACHE PATH "Folder of the page and its files")
set(REVAZI_RSC_FILE "" CACHE FILEPATH "REVAZI.RSC made by the native build")
set(REVAZI_ICON_DIR "" CACHE PATH "The native build's icons/ (web-192.png, web-512.png)")
if(NOT REVAZI_ICON_DIR)
  get_filename_component(REVAZI_ICON_DIR ${REVAZI_RSC_FILE} DIRECTORY)
  set(REVAZI_ICON_DIR ${REVAZI_ICON_DIR}/icons)
endif()
if(NOT REVAZI_RSC_FILE)
  message(FATAL_ERROR "The browser build needs REVAZI_RSC_FILE, the native build's REVAZI.RSC (make web sets it)")
endif()

set(web_src ${CMAKE_SOURCE_DIR}/host/machine/web)

set_target_properties(revazi PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${REVAZI_WEB_DIR}
                      LINK_DEPENDS "${web_src}/canvas.js;${web_src}/page.js")
target_link_options(revazi PRIVATE
  -sASYNCIFY -sASYNCIFY_IMPORTS=gemweb_wait
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=web
  -lidbfs.js
  "SHELL:--js-library ${web_src}/canvas.js"
  "SHELL:--pre-js ${web_src}/page.js")

# REVAZI.RSC beside the program, as the native build's target of that name
# puts it beside the native one.
add_custom_command(
  OUTPUT ${REVAZI_WEB_DIR}/REVAZI.RSC
  COMMAND ${CMAKE_COMMAND} -E make_directory ${REVAZI_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${REVAZI_RSC_FILE} ${REVAZI_WEB_DIR}/REVAZI.RSC
  DEPENDS ${REVAZI_RSC_FILE}
  COMMENT "The resource file REVAZI.RSC"
  VERBATIM)
add_custom_target(revazi_rsc ALL DEPENDS ${REVAZI_WEB_DIR}/REVAZI.RSC)

add_custom_command(
  OUTPUT ${REVAZI_WEB_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E make_directory ${REVAZI_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_src}/index.html ${REVAZI_WEB_DIR}/index.html
  DEPENDS ${web_src}/index.html
  COMMENT "The page index.html"
  VERBATIM)
add_custom_target(web_page ALL DEPENDS ${REVAZI_WEB_DIR}/index.html)

# The manifest and the icons that make the page installable, then the worker
# with its digest of every file, and the compressed copies.
set(web_extra ${REVAZI_WEB_DIR}/manifest.webmanifest ${REVAZI_WEB_DIR}/icon-192.png ${REVAZI_WEB_DIR}/icon-512.png)
add_custom_command(
  OUTPUT ${web_extra}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${REVAZI_WEB_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_src}/manifest.webmanifest ${REVAZI_WEB_DIR}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${REVAZI_ICON_DIR}/web-192.png ${REVAZI_WEB_DIR}/icon-192.png
  COMMAND ${CMAKE_COMMAND} -E copy ${REVAZI_ICON_DIR}/web-512.png ${REVAZI_WEB_DIR}/icon-512.png
  DEPENDS ${web_src}/manifest.webmanifest ${REVAZI_ICON_DIR}/web-192.png ${REVAZI_ICON_DIR}/web-512.png
  COMMENT "The page's manifest and icons"
  VERBATIM)
add_custom_target(web_manifest ALL DEPENDS ${web_extra})
add_custom_target(web_files ALL
  COMMAND ${CMAKE_COMMAND} -DDIR=${REVAZI_WEB_DIR} -DSRC=${web_src} -P ${CMAKE_SOURCE_DIR}/cmake/WebFiles.cmake
  COMMENT "The page's worker and its files' compressed copies"
  VERBATIM)
add_dependencies(web_files revazi revazi_rsc web_page web_manifest)
