# The page: the game linked for the browser, its sprites and fonts packed beside it, and the
# files that make it installable and playable offline. Included from the top-level list when
# building with emscripten (scripts/web.sh build).
find_program(TESS_PYFTSUBSET pyftsubset REQUIRED)
find_program(TESS_HOST_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

set(TESS_WEB_PAGE_DIR ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the page is put together")
set(page_dir ${TESS_WEB_PAGE_DIR})
set(pack_dir ${CMAKE_BINARY_DIR}/pack)
file(GLOB sprite_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/sprites/*.png)
set(text_table ${CMAKE_SOURCE_DIR}/src/game/text/texts.cpp)

# Only the glyphs of the game's text table; the faces keep the paths the game names them by.
set(TESS_WEB_FONTS
  "/usr/share/fonts/opentype/roboto/slab/RobotoSlab-Bold.otf"
  "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"
  CACHE STRING "The font files the page carries, subset to the game's texts")
set(packed_fonts)
set(preload_args)
foreach(font ${TESS_WEB_FONTS})
  get_filename_component(font_name ${font} NAME)
  set(packed ${pack_dir}/fonts/${font_name})
  list(APPEND packed_fonts ${packed})
  list(APPEND preload_args "SHELL:--preload-file ${packed}@${font}")
endforeach()
add_custom_command(OUTPUT ${packed_fonts}
  COMMAND ${TESS_HOST_PYTHON} ${CMAKE_SOURCE_DIR}/web/subset_fonts.py
    --pyftsubset ${TESS_PYFTSUBSET} --table ${text_table}
    --out ${pack_dir}/fonts ${TESS_WEB_FONTS}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/subset_fonts.py ${text_table}
  COMMENT "Subsetting the fonts to the game's texts" VERBATIM)

# Sprites as WebP beside the page, decoded by the browser (web/sprites.js): what the first frame
# draws, the rest of the light wood after it, and the dark wood after that.
set(packed_sprites ${page_dir}/sprites_first.pack ${page_dir}/sprites.pack
  ${page_dir}/sprites_later.pack ${page_dir}/sprites_ko.pack ${page_dir}/sprites_later_ko.pack)
add_custom_command(OUTPUT ${packed_sprites}
  COMMAND ${TESS_HOST_PYTHON} ${CMAKE_SOURCE_DIR}/web/pack_sprites.py
    --first-out ${page_dir}/sprites_first.pack --out ${page_dir}/sprites.pack --later-out ${page_dir}/sprites_later.pack
    --ko-out ${page_dir}/sprites_ko.pack --later-ko-out ${page_dir}/sprites_later_ko.pack
    ${sprite_files}
  DEPENDS ${CMAKE_SOURCE_DIR}/web/pack_sprites.py ${sprite_files}
  COMMENT "Packing the sprites for the page" VERBATIM)
# The page's own lines, from the game's text table.
add_custom_command(OUTPUT ${page_dir}/texts.js
  COMMAND ${TESS_HOST_PYTHON} ${CMAKE_SOURCE_DIR}/web/page_texts.py --table ${text_table}
    --out ${page_dir}/texts.js
  DEPENDS ${CMAKE_SOURCE_DIR}/web/page_texts.py ${CMAKE_SOURCE_DIR}/web/subset_fonts.py
    ${text_table}
  COMMENT "Writing the page's texts" VERBATIM)
add_custom_target(tess_page_pack DEPENDS ${packed_fonts} ${packed_sprites} ${page_dir}/texts.js)
add_dependencies(tessaroo tess_page_pack)

set_target_properties(tessaroo PROPERTIES OUTPUT_NAME tessaroo SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${page_dir})
target_compile_definitions(tessaroo PRIVATE TESS_ASSET_DIR="/assets")
set(web_js ${CMAKE_SOURCE_DIR}/web/storage.js ${CMAKE_SOURCE_DIR}/web/sprites.js)
target_link_options(tessaroo PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sTOTAL_STACK=1048576
  -sMAX_WEBGL_VERSION=2
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString']
  -lidbfs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/storage.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/sprites.js"
  "SHELL:--js-library ${CMAKE_SOURCE_DIR}/web/library_tessaroo.js"
  ${preload_args})
set_property(TARGET tessaroo APPEND PROPERTY LINK_DEPENDS ${web_js}
  ${CMAKE_SOURCE_DIR}/web/library_tessaroo.js ${packed_fonts})

# The page around it, with the cache name taken from the build's own files so that a new build
# replaces what an installed page kept.
foreach(f index.html shell.js manifest.webmanifest)
  configure_file(${CMAKE_SOURCE_DIR}/web/${f} ${page_dir}/${f} COPYONLY)
endforeach()
# The icons, cut to a palette: a third of the bytes, and they look the same at any size they
# show. The tab's and the launcher's 256 pixels are the game's own icon sprite; a launcher also
# gets 512 pixels and a full-bleed one it may cut to its own shape (drawn by tools/artgen
# --page-icons into assets/page).
find_program(TESS_PNGQUANT pngquant REQUIRED)
set(quantise ${TESS_PNGQUANT} --quality 0-95 --speed 1 --strip --force --output)
add_custom_command(TARGET tessaroo POST_BUILD
  COMMAND ${quantise} ${page_dir}/icon.png -- ${CMAKE_SOURCE_DIR}/assets/sprites/icon.png
  COMMAND ${quantise} ${page_dir}/icon-512.png -- ${CMAKE_SOURCE_DIR}/assets/page/icon-512.png
  COMMAND ${quantise} ${page_dir}/icon-maskable.png --
    ${CMAKE_SOURCE_DIR}/assets/page/icon-maskable.png
  COMMAND ${TESS_HOST_PYTHON} ${CMAKE_SOURCE_DIR}/web/service_worker.py ${page_dir}
  VERBATIM)

# The floor the browser test measures the page against: the same SDL and the same link, a canvas
# and plain frames (web/floor/floor.cpp). Beside the page, not in it.
pkg_check_modules(SDL2_FLOOR REQUIRED IMPORTED_TARGET sdl2)
set(TESS_WEB_FLOOR_DIR ${CMAKE_BINARY_DIR}/floor CACHE PATH "Where the floor page is put")
add_executable(tess_floor ${CMAKE_SOURCE_DIR}/web/floor/floor.cpp)
target_link_libraries(tess_floor PRIVATE PkgConfig::SDL2_FLOOR)
set_target_properties(tess_floor PROPERTIES OUTPUT_NAME floor SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${TESS_WEB_FLOOR_DIR})
target_link_options(tess_floor PRIVATE -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1
  -sMAX_WEBGL_VERSION=2)
configure_file(${CMAKE_SOURCE_DIR}/web/floor/index.html ${TESS_WEB_FLOOR_DIR}/index.html COPYONLY)
add_dependencies(tessaroo tess_floor)
