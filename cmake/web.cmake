# SPDX-License-Identifier: GPL-3.0-or-later
# The web page's own targets, over the libraries the top CMakeLists.txt
# defines for MV_HOST web: one module holding morventa with zq.exe and the
# canvas frontend linked in, the tools module, the screen font's table drawn
# at build time, and the page itself (web/) with its data in the build
# folder beside the modules.
find_program(MV_NODE node REQUIRED)

# The canvas frontend, the window module's entry linked in, over the
# window's key table and pointer compiled against emscripten's own SDL
# headers (types and constants only: nothing of SDL is linked).
add_library(mv_web_frontend OBJECT platform/frontends/web/web_frontend.cpp platform/frontends/window/window_input.cpp
  platform/frontends/window/window_pointer.cpp)
target_link_libraries(mv_web_frontend PRIVATE mv_platform)

# zq.exe's main under another name, called by spawnlp.
add_library(mv_web_zq OBJECT displayer/zq_main.cpp web/programs/zq_linked.cpp)
target_link_libraries(mv_web_zq PRIVATE mv_zq)
set_source_files_properties(displayer/zq_main.cpp PROPERTIES COMPILE_DEFINITIONS "main=zq_exe_main")
target_compile_definitions(mv_web_zq PRIVATE MORVENTA_VERSION="${PROJECT_VERSION}")

# Asyncify instruments only what can be on the stack at the key wait: not
# the calls that reach a function pointer of the C library's or libpng's
# own (the new handler, a FILE's write, libpng's error and I/O callbacks),
# none of which ever waits for a key.
set(MV_WEB_ASYNCIFY_REMOVE "operator new*" "png_*" fflush snprintf vsnprintf fputs fwrite __stdio_write printf_core)
list(JOIN MV_WEB_ASYNCIFY_REMOVE "\",\"" mv_remove)
set(MV_WEB_LINK -sASYNCIFY "SHELL:-sASYNCIFY_REMOVE='[\"${mv_remove}\"]'" -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sINVOKE_RUN=0 -sMODULARIZE=1 -sEXPORT_NAME=createMorventa -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=FS,ENV,callMain,ccall,cwrap,UTF8ToString,stringToUTF8,lengthBytesUTF8
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sFORCE_FILESYSTEM=1 -sTOTAL_STACK=1048576)
add_executable(morventa web/programs/page_main.cpp app/main.cpp $<TARGET_OBJECTS:mv_web_zq> $<TARGET_OBJECTS:mv_web_frontend>)
set_source_files_properties(app/main.cpp PROPERTIES COMPILE_DEFINITIONS "main=morventa_program_main")
target_link_libraries(morventa PRIVATE mv_app mv_zq)
target_compile_definitions(morventa PRIVATE MORVENTA_VERSION="${PROJECT_VERSION}")
target_link_options(morventa PRIVATE ${MV_WEB_LINK})
set_target_properties(morventa PROPERTIES SUFFIX .js)

# The sample picture, drawn by make_sample run under node at build time.
set(MV_WEB_NODE_LINK -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)
add_executable(make_sample tools/make_sample.cpp)
target_link_libraries(make_sample PRIVATE mv_zq)
target_link_options(make_sample PRIVATE ${MV_WEB_NODE_LINK})
set_target_properties(make_sample PROPERTIES SUFFIX .js)

# The screen font's table, drawn from the X fonts by make_glyphs under node
# with the platform's own font code over FreeType (in place of the table).
add_executable(make_glyphs web/programs/make_glyphs.cpp platform/machine/font.cpp
  platform/machine/web/font_dir.cpp platform/machine/png_out.cpp)
set_target_properties(make_glyphs PROPERTIES MV_MEDIA_MODULE ON SUFFIX .js)
target_link_libraries(make_glyphs PRIVATE mv_platform Freetype::Freetype PNG::PNG)
target_link_options(make_glyphs PRIVATE ${MV_WEB_NODE_LINK})
set(MV_WEB_GLYPHS ${CMAKE_BINARY_DIR}/data/fonts/morventa-glyphs.bin)
add_custom_command(OUTPUT ${MV_WEB_GLYPHS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data/fonts
  COMMAND ${MV_NODE} $<TARGET_FILE:make_glyphs> /usr/share/fonts/X11/misc ${MV_WEB_GLYPHS}
  DEPENDS make_glyphs /usr/share/fonts/X11/misc/shnm8x16r.pcf.gz /usr/share/fonts/X11/misc/shnmk16.pcf.gz
    /usr/share/fonts/X11/misc/unifont.pcf.gz VERBATIM)

# The page's folder: the page, its script, the module, and data/ (the
# sample picture, the screen font's table, the catalogues), fetched by the page.
set(MV_WEB_DATA ${CMAKE_BINARY_DIR}/data/sample.zq ${MV_WEB_GLYPHS})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/data/sample.zq
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND ${MV_NODE} $<TARGET_FILE:make_sample> ${CMAKE_BINARY_DIR}/data/sample.zq
  DEPENDS make_sample VERBATIM)
list(APPEND MV_WEB_DATA ${MV_MO_FILES})  # the catalogues, made in data/locale
foreach(page index.html page.js page.css)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${page} ${CMAKE_BINARY_DIR}/${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${page} VERBATIM)
  list(APPEND MV_WEB_DATA ${CMAKE_BINARY_DIR}/${page})
endforeach()
add_custom_target(web_page ALL DEPENDS ${MV_WEB_DATA} morventa)

# The tools module (morventa-tools.js): zqconv and fadeview with their mains
# renamed, started afresh for each run the page asks of them.
set_source_files_properties(tools/zqconv.cpp PROPERTIES COMPILE_DEFINITIONS "main=zqconv_main")
set_source_files_properties(fadeview/fadeview_main.cpp PROPERTIES COMPILE_DEFINITIONS "main=fadeview_main")
add_executable(morventa_tools web/programs/tools_main.cpp tools/zqconv.cpp fadeview/fadeview_main.cpp
  platform/compat/web/no_dlsym.cpp)
target_link_libraries(morventa_tools PRIVATE mv_picture mv_fadeview)
target_compile_definitions(morventa_tools PRIVATE MORVENTA_VERSION="${PROJECT_VERSION}")
target_link_options(morventa_tools PRIVATE -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sMODULARIZE=1
  -sEXPORT_NAME=createMorventaTools -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=FS,ENV,callMain)
set_target_properties(morventa_tools PROPERTIES OUTPUT_NAME morventa-tools SUFFIX .js)
add_dependencies(web_page morventa_tools)
