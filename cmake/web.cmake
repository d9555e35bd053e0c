# SPDX-License-Identifier: GPL-3.0-or-later
# The web page (emcmake, Debian's emscripten): the same sources as WebAssembly,
# with the page's host (the web/ folders beside posix/ and win32/; the POSIX
# files where emscripten's C library does what they ask), the libraries of
# web/deps.sh, and one module holding morventa with zq.exe linked in. The
# page itself (web/) and its data go into the build folder beside the module.
set(MV_HOST web)
set(MV_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "web/deps.sh's libraries")
set(MV_WEB_INC ${CMAKE_SOURCE_DIR} ${MV_WEB_DEPS}/include ${MV_WEB_DEPS}/include/freetype2)
add_compile_options(-O2)

add_library(mv_platform STATIC
  platform/dos/args.cpp platform/dos/conio.cpp platform/dos/dos.cpp platform/dos/messages.cpp platform/dos/sjis.cpp
  platform/dos/posix/dos_files.cpp platform/dos/web/program_folder.cpp platform/dos/web/spawn.cpp platform/dos/spawn.cpp
  platform/display/bgi.cpp
  platform/machine/compose.cpp platform/machine/key_queue.cpp
  platform/machine/screen.cpp platform/machine/text_plane.cpp platform/machine/web/screen.cpp
  platform/process/platform.cpp platform/process/terminal.cpp
  platform/process/web/signals.cpp platform/process/web/terminal_raw.cpp
  platform/process/posix/file_stamp.cpp
  platform/frontends/frontend.cpp platform/frontends/headless.cpp platform/frontends/title.cpp
  platform/frontends/web/window_load.cpp
  platform/machine/web/font_dir.cpp platform/machine/png_out.cpp)
target_include_directories(mv_platform PUBLIC ${MV_WEB_INC})
# CP932, which emscripten's iconv lacks: the shim's header for the
# platform's users of iconv, its converter and glibc's tables beside them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/cp932_tables.cpp
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/web/make_cp932.py ${CMAKE_BINARY_DIR}/cp932_tables.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/web/make_cp932.py VERBATIM)
target_sources(mv_platform PRIVATE platform/compat/web/iconv_cp932.cpp ${CMAKE_BINARY_DIR}/cp932_tables.cpp)
target_include_directories(mv_platform BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/platform/compat/web)
target_link_libraries(mv_platform PUBLIC ${MV_WEB_DEPS}/lib/libpng16.a ${MV_WEB_DEPS}/lib/libz.a)
# The screen font: the platform's own over FreeType draws the page's table
# at build time (make_glyphs); the programs of the page read that table.
set(MV_WEB_FONT_FT ${CMAKE_SOURCE_DIR}/platform/machine/font.cpp)
set(MV_WEB_FONT_TABLE ${CMAKE_SOURCE_DIR}/platform/machine/web/font_table.cpp)

add_library(mv_syntax STATIC script/syntax.cpp)
target_include_directories(mv_syntax PUBLIC ${CMAKE_SOURCE_DIR})
add_library(mv_settings STATIC settings/settings.cpp)
target_include_directories(mv_settings PUBLIC ${CMAKE_SOURCE_DIR})
add_library(mv_palette STATIC palette/palette_store.cpp)
target_link_libraries(mv_palette PUBLIC mv_platform)
add_library(mv_console STATIC console/console.cpp console/menu_bar.cpp)
target_link_libraries(mv_console PUBLIC mv_palette mv_settings mv_platform)
add_library(mv_script STATIC script/text.cpp script/append.cpp)
target_link_libraries(mv_script PUBLIC mv_syntax mv_palette mv_settings mv_platform)
add_library(mv_app STATIC app/morventa.cpp app/editor.cpp app/script_commands.cpp app/palette_files.cpp)
target_link_libraries(mv_app PUBLIC mv_script mv_console mv_palette mv_settings mv_platform)
add_library(mv_zq STATIC picture/zq_format.cpp picture/file_io.cpp picture/picture_name.cpp)
target_link_libraries(mv_zq PUBLIC mv_platform)

# The window's key table and pointer, compiled against emscripten's own SDL headers
# (types and constants only: nothing of SDL is linked).
add_library(mv_web_frontend OBJECT platform/frontends/web/web_frontend.cpp platform/frontends/window/window_input.cpp
  platform/frontends/window/window_pointer.cpp)
target_include_directories(mv_web_frontend PRIVATE ${MV_WEB_INC})

# zq.exe's main under another name, called by spawnlp.
add_library(mv_web_zq OBJECT displayer/zq_main.cpp web/programs/zq_linked.cpp)
target_include_directories(mv_web_zq PRIVATE ${MV_WEB_INC})
set_source_files_properties(displayer/zq_main.cpp PROPERTIES COMPILE_DEFINITIONS "main=zq_exe_main")
target_compile_definitions(mv_web_zq PRIVATE MORVENTA_VERSION="${PROJECT_VERSION}")

set(MV_WEB_LINK -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1
  -sINVOKE_RUN=0 -sMODULARIZE=1 -sEXPORT_NAME=createMorventa -sENVIRONMENT=web
  -sEXPORTED_RUNTIME_METHODS=FS,ENV,callMain,ccall,cwrap,UTF8ToString,stringToUTF8,lengthBytesUTF8
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free -sFORCE_FILESYSTEM=1 -sTOTAL_STACK=1048576)
add_executable(morventa web/programs/page_main.cpp app/main.cpp $<TARGET_OBJECTS:mv_web_zq> $<TARGET_OBJECTS:mv_web_frontend>
  ${MV_WEB_FONT_TABLE})
set_source_files_properties(app/main.cpp PROPERTIES COMPILE_DEFINITIONS "main=morventa_program_main")
target_link_libraries(morventa PRIVATE mv_app mv_zq)
target_compile_definitions(morventa PRIVATE MORVENTA_VERSION="${PROJECT_VERSION}")
target_link_options(morventa PRIVATE ${MV_WEB_LINK})
set_target_properties(morventa PROPERTIES SUFFIX .js)

# The sample picture, drawn by make_sample run under node at build time.
add_executable(make_sample tools/make_sample.cpp ${MV_WEB_FONT_TABLE})
target_link_libraries(make_sample PRIVATE mv_zq)
target_link_options(make_sample PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
set_target_properties(make_sample PROPERTIES SUFFIX .js)
find_program(MV_NODE node REQUIRED)
find_program(MV_MSGFMT msgfmt REQUIRED)

# The screen font's table, drawn from the X fonts by make_glyphs under node.
add_executable(make_glyphs web/programs/make_glyphs.cpp ${MV_WEB_FONT_FT})
target_link_libraries(make_glyphs PRIVATE mv_platform ${MV_WEB_DEPS}/lib/libfreetype.a ${MV_WEB_DEPS}/lib/libz.a)
target_include_directories(make_glyphs BEFORE PRIVATE ${CMAKE_SOURCE_DIR}/platform/compat/web ${MV_WEB_DEPS}/include/freetype2)
target_link_options(make_glyphs PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1)
set_target_properties(make_glyphs PROPERTIES SUFFIX .js)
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
file(GLOB MV_PO_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/po/*.po)
foreach(po ${MV_PO_FILES})
  get_filename_component(lang ${po} NAME_WE)
  set(mo ${CMAKE_BINARY_DIR}/data/locale/${lang}/LC_MESSAGES/morventa.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data/locale/${lang}/LC_MESSAGES
    COMMAND ${MV_MSGFMT} --check -o ${mo} ${po} DEPENDS ${po} VERBATIM)
  list(APPEND MV_WEB_DATA ${mo})
endforeach()
foreach(page index.html page.js page.css)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${page}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${page} ${CMAKE_BINARY_DIR}/${page}
    DEPENDS ${CMAKE_SOURCE_DIR}/web/${page} VERBATIM)
  list(APPEND MV_WEB_DATA ${CMAKE_BINARY_DIR}/${page})
endforeach()
add_custom_target(web_page ALL DEPENDS ${MV_WEB_DATA} morventa)

# The tools module (morventa-tools.js): zqconv and fadeview with their mains
# renamed, started afresh for each run the page asks of them.
add_library(mv_picture STATIC picture/palette_formats.cpp
  picture/png_import.cpp picture/quantize.cpp picture/picture_size.cpp picture/fit.cpp
  picture/picture_import.cpp picture/small_formats.cpp)
target_link_libraries(mv_picture PUBLIC mv_zq mv_syntax ${MV_WEB_DEPS}/lib/libimagequant.a)
add_library(mv_fadeview STATIC fadeview/script_reader.cpp fadeview/frames.cpp fadeview/describe.cpp
  fadeview/gif_out.cpp fadeview/sheet.cpp fadeview/out_file.cpp)
target_link_libraries(mv_fadeview PUBLIC mv_zq mv_syntax)
set_source_files_properties(tools/zqconv.cpp PROPERTIES COMPILE_DEFINITIONS "main=zqconv_main")
set_source_files_properties(fadeview/fadeview_main.cpp PROPERTIES COMPILE_DEFINITIONS "main=fadeview_main")
add_executable(morventa_tools web/programs/tools_main.cpp tools/zqconv.cpp fadeview/fadeview_main.cpp
  platform/compat/web/no_dlsym.cpp ${MV_WEB_FONT_TABLE})
target_link_libraries(morventa_tools PRIVATE mv_picture mv_fadeview)
target_compile_definitions(morventa_tools PRIVATE MORVENTA_VERSION="${PROJECT_VERSION}")
target_link_options(morventa_tools PRIVATE -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sINVOKE_RUN=0 -sMODULARIZE=1
  -sEXPORT_NAME=createMorventaTools -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=FS,ENV,callMain)
set_target_properties(morventa_tools PROPERTIES OUTPUT_NAME morventa-tools SUFFIX .js)
add_dependencies(web_page morventa_tools)
