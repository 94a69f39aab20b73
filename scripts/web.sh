#!/usr/bin/env bash
# The game in the browser.
#   scripts/web.sh build         sets up emscripten, chromium and node if missing, builds the
#                                libraries for WebAssembly once, then the page into build-web/
#   scripts/web.sh serve [PORT]  serves build-web/ on 127.0.0.1 (default port 8080)
#   scripts/web.sh test [--shots DIR]   builds, then plays the page in headless Chromium (and
#                                saves pictures of the home screen and a game into DIR)
#
# The libraries (SDL2, SDL2_ttf with FreeType, SDL2_mixer, libdeflate, and zlib, libpng,
# libjpeg-turbo and pugixml for the picture codec and the catalogue) come
# from Debian's source packages, fetched with apt-get through a configuration of our own under
# build-web/apt (the system's apt configuration is only read, to learn its mirrors). They are
# built into a sysroot kept in $TESS_WEB_CACHE (default $XDG_CACHE_HOME/tessaroo-web, else
# ~/.cache/tessaroo-web), one folder per set of versions, so a second clone on the same machine
# reuses it; build-web/sysroot points at the one in use.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
out=$root/build-web
cache=${TESS_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tessaroo-web}
jobs=${TESS_WEB_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Bump when the recipe below changes what lands in the sysroot.
recipe=12

log() { echo "web: $*"; }

# Debian's emscripten runs its JavaScript tools on node with Debian's node modules (acorn); a
# node from elsewhere does not look there. Node 20's own fetch disturbs those tools' output.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
export NODE_OPTIONS="${NODE_OPTIONS:+$NODE_OPTIONS }--no-experimental-fetch"

install_tools() {
    # One list for every build: the browser's tools are in it too.
    "$root/scripts/setup.sh"
}

# --- private apt: the system's mirrors as deb-src, lists and downloads under build-web/apt -----
apt_dir=$out/apt
apt_opts=()
setup_apt() {
    mkdir -p "$apt_dir"/{lists/partial,archives/partial,parts}
    : >"$apt_dir/sources.list"
    local f
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
    fi
    for f in /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$f" >>"$apt_dir/sources.list"
    done
    : >"$apt_dir/parts/debian.sources"
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        sed 's/^Types:.*/Types: deb-src/' "$f" >>"$apt_dir/parts/debian.sources"
        echo >>"$apt_dir/parts/debian.sources"
    done
    apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/parts"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Dir::Cache=$apt_dir/cache"
        -o "Dir::Cache::Archives=$apt_dir/archives"
        -o "APT::Sandbox::User=root")
    # Lists younger than a day are good enough to name the versions.
    if [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mtime -1 2>/dev/null | head -1)" ]; then
        log "reading the source package lists"
        apt-get "${apt_opts[@]}" update -qq
    fi
}

deps=(libsdl2 libsdl2-ttf libsdl2-mixer freetype libdeflate zlib libpng1.6 libjpeg-turbo pugixml)

# Downloads each source package into the cache's sources folder (once per machine) and prints
# "name=version":
# the newest version the mirrors actually hand out, since a suite's list can name one that its
# pool does not hold.
fetch_sources() {
    local p v dsc
    mkdir -p "$cache/sources"
    for p in "${deps[@]}"; do
        local got=""
        for v in $(apt-cache "${apt_opts[@]}" showsrc "$p" | sed -n 's/^Version: //p' | sort -rV -u); do
            dsc="${p}_${v#*:}.dsc"
            if [ -f "$cache/sources/$dsc" ] ||
                (cd "$cache/sources" && apt-get "${apt_opts[@]}" source --download-only -qq \
                    "$p=$v" >/dev/null 2>&1); then
                got=$v
                break
            fi
        done
        [ -n "$got" ] || { echo "web: cannot fetch the source package $p" >&2; return 1; }
        echo "$p=$got"
    done
}

# --- the sysroot --------------------------------------------------------------------------------
# Built for size, and kept as bitcode so the game's link optimises across them: the page
# downloads all of it.
em_flags="-Oz -flto"

# write_pc PREFIX NAME REQUIRES SOURCE_DIR: a pkg-config file for lib<NAME>.a, versioned from the
# source folder's name.
write_pc() {
    local prefix=$1 name=$2 requires=$3 src=$4
    [ -f "$prefix/lib/pkgconfig/$name.pc" ] && return 0
    local version
    version=$(basename "$src" | sed 's/.*-\([0-9][0-9.]*[0-9]\)[^-]*$/\1/')
    printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: %s\nDescription: %s for WebAssembly\nVersion: %s\nRequires: %s\nLibs: -L${libdir} -l%s\nCflags: -I${includedir}/SDL2\n' \
        "$prefix" "$name" "$name" "$version" "$requires" "$name" >"$prefix/lib/pkgconfig/$name.pc"
}

build_sysroot() {
    local prefix=$1 work=$out/deps
    rm -rf "$work" "$prefix.partial"
    mkdir -p "$work" "$prefix.partial"
    local dest=$prefix.partial
    local pv p v
    for pv in $versions; do
        p=${pv%%=*}
        v=${pv#*=}
        v=${v#*:}
        # apt checked these files against the mirror's signed lists when it fetched them.
        dpkg-source --no-check -x "$cache/sources/${p}_$v.dsc" "$work/$p-${v%-*}" >/dev/null
    done
    local srcdir
    srcdir() { find "$work" -maxdepth 1 -type d -name "$1-[0-9]*" | head -1; }
    local cm=(emcmake cmake -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_INSTALL_PREFIX=$dest" "-DCMAKE_PREFIX_PATH=$dest" "-DCMAKE_FIND_ROOT_PATH=$dest"
        "-DCMAKE_C_FLAGS=$em_flags" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

    log "building libdeflate"
    local d
    d=$(srcdir libdeflate)
    mkdir -p "$work/deflate" "$dest/lib/pkgconfig" "$dest/include"
    (cd "$work/deflate" && for c in "$d"/lib/*.c; do
        emcc $em_flags -I"$d" -c "$c" -o "$(basename "$c" .c).o"
    done && emar rcs "$dest/lib/libdeflate.a" ./*.o)
    cp "$d/libdeflate.h" "$dest/include/"
    local ver
    ver=$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[[:space:]]*"\(.*\)"/\1/p' "$d/libdeflate.h")
    printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: libdeflate\nDescription: DEFLATE library\nVersion: %s\nLibs: -L${libdir} -ldeflate\nCflags: -I${includedir}\n' \
        "$dest" "$ver" >"$dest/lib/pkgconfig/libdeflate.pc"

    log "building zlib, libpng and libjpeg (the picture codec) and pugixml"
    d=$(srcdir zlib)
    (cd "$d" && CC=emcc AR=emar RANLIB=emranlib CFLAGS="$em_flags" ./configure --static \
        --prefix="$dest" >"$work/zlib.log" && make -s -j"$jobs" libz.a >>"$work/zlib.log" &&
        make -s install >>"$work/zlib.log")
    d=$(srcdir libpng1.6)
    "${cm[@]}" -S "$d" -B "$work/png-build" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF "-DZLIB_ROOT=$dest" -Wno-dev >"$work/png.log"
    cmake --build "$work/png-build" -j"$jobs" >>"$work/png.log"
    cmake --install "$work/png-build" >>"$work/png.log"
    d=$(srcdir libjpeg-turbo)
    # Its size_t probe misreads a wasm object; the size is known. A relative library folder
    # would be taken from the working directory.
    "${cm[@]}" -S "$d" -B "$work/jpeg-build" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF "-DCMAKE_INSTALL_LIBDIR=$dest/lib" \
        -DSIZE_T=4 -DHAVE_SIZE_T=TRUE >"$work/jpeg.log"
    cmake --build "$work/jpeg-build" -j"$jobs" >>"$work/jpeg.log"
    cmake --install "$work/jpeg-build" >>"$work/jpeg.log"
    d=$(srcdir pugixml)
    "${cm[@]}" -S "$d" -B "$work/xml-build" -DPUGIXML_BUILD_TESTS=OFF >"$work/xml.log"
    cmake --build "$work/xml-build" -j"$jobs" >>"$work/xml.log"
    cmake --install "$work/xml-build" >>"$work/xml.log"

    log "building SDL2"
    d=$(srcdir libsdl2)
    # No game pads, rumble, sensors or battery. The page draws with its own renderers (WebGL,
    # or the game's software one on the window surface), never SDL's software renderer, and
    # has no video frames or run-length sprites.
    local sdl_lean="-DSDL_VIDEO_RENDER_SW=0 -DSDL_HAVE_YUV=0 -DSDL_HAVE_RLE=0"
    "${cm[@]}" -S "$d" -B "$work/sdl2-build" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF \
        -DSDL_SENSOR=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF \
        "-DCMAKE_C_FLAGS=$em_flags $sdl_lean" >"$work/sdl2.log"
    cmake --build "$work/sdl2-build" -j"$jobs" >>"$work/sdl2.log"
    cmake --install "$work/sdl2-build" >>"$work/sdl2.log"

    log "building FreeType"
    d=$(srcdir freetype)
    # The page's two faces are TrueType and OpenType (CFF) outlines: only their drivers, their
    # hinters and the renderers, none of the bitmap, Type 1 or distance-field modules.
    cat >"$d/include/freetype/config/ftmodule.h" <<'MODULES'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Driver_ClassRec, cff_driver_class )
FT_USE_MODULE( FT_Module_Class, psaux_module_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, pshinter_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
MODULES
    # On the zlib above: its own copy would clash with it in the link.
    "${cm[@]}" -S "$d" -B "$work/ft-build" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$work/ft.log"
    cmake --build "$work/ft-build" -j"$jobs" >>"$work/ft.log"
    cmake --install "$work/ft-build" >>"$work/ft.log"

    log "building SDL2_ttf"
    d=$(srcdir libsdl2-ttf)
    "${cm[@]}" -S "$d" -B "$work/ttf-build" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
        -DSDL2TTF_SAMPLES=OFF >"$work/ttf.log"
    cmake --build "$work/ttf-build" -j"$jobs" >>"$work/ttf.log"
    cmake --install "$work/ttf-build" >>"$work/ttf.log"

    log "building SDL2_mixer"
    d=$(srcdir libsdl2-mixer)
    # The game mixes its own clips only: no music codecs.
    off=()
    for f in CMD FLAC MOD MP3 MIDI OPUS VORBIS WAVE GME WAVPACK; do off+=("-DSDL2MIXER_$f=OFF"); done
    "${cm[@]}" -S "$d" -B "$work/mix-build" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
        -DSDL2MIXER_SAMPLES=OFF "${off[@]}" >"$work/mix.log"
    cmake --build "$work/mix-build" -j"$jobs" >>"$work/mix.log"
    cmake --install "$work/mix-build" >>"$work/mix.log"

    # These versions install no pkg-config files of their own for a static build.
    write_pc "$dest" SDL2_ttf "sdl2 freetype2" "$(srcdir libsdl2-ttf)"
    write_pc "$dest" SDL2_mixer sdl2 "$(srcdir libsdl2-mixer)"

    # pkg-config files name the folder they were built in; the sysroot may move with the cache.
    find "$dest" -name '*.pc' -exec sed -i "s|$dest|$prefix|g" {} +
    find "$dest" -name '*.cmake' -exec sed -i "s|$dest|$prefix|g" {} +
    rm -rf "$prefix"
    mv "$dest" "$prefix"
    rm -rf "$work"
}

ensure_sysroot() {
    setup_apt
    local versions key
    versions=$(fetch_sources)
    key=$(printf '%s\nrecipe=%s\nemcc=%s\n' "$versions" "$recipe" "$(emcc --version | head -1)" |
        sha256sum | cut -c1-16)
    sysroot=$cache/sysroot-$key
    if [ -f "$sysroot/versions.txt" ]; then
        log "sysroot $sysroot (reused)"
    else
        log "building the libraries for WebAssembly into $sysroot"
        mkdir -p "$cache"
        local t0=$SECONDS
        build_sysroot "$sysroot"
        printf '%s\nrecipe=%s\n' "$versions" "$recipe" >"$sysroot/versions.txt"
        log "sysroot built in $((SECONDS - t0)) s"
    fi
    ln -sfn "$sysroot" "$out/sysroot"
}

build_page() {
    log "building the page"
    # A build configured against another sysroot keeps its old library paths: start it afresh.
    if [ "$(cat "$out/game/.sysroot" 2>/dev/null)" != "$sysroot" ]; then
        rm -rf "$out/game"
        mkdir -p "$out/game"
        echo "$sysroot" >"$out/game/.sysroot"
    fi
    # Every byte is downloaded: the game is built for size, as one unit at the link.
    local size_flags="-Oz -flto -DNDEBUG"
    PKG_CONFIG_LIBDIR="$sysroot/lib/pkgconfig" PKG_CONFIG_PATH="" emcmake cmake -S "$root" \
        -B "$out/game" -DCMAKE_BUILD_TYPE=Release -DTESS_WERROR=ON -DTESS_BENCH=OFF \
        "-DCMAKE_CXX_FLAGS_RELEASE=$size_flags" "-DCMAKE_C_FLAGS_RELEASE=$size_flags" \
        "-DCMAKE_EXE_LINKER_FLAGS_RELEASE=-Oz -flto" \
        "-DCMAKE_FIND_ROOT_PATH=$sysroot" "-DCMAKE_PREFIX_PATH=$sysroot" \
        "-DTESS_WEB_PAGE_DIR=$out/page" "-DTESS_WEB_FLOOR_DIR=$out/floor" >"$out/configure.log" ||
        { cat "$out/configure.log"; return 1; }
    cmake --build "$out/game" -j"$jobs"
    local f size gz
    for f in tessaroo.wasm tessaroo.data sprites_first.pack sprites.pack sprites_later.pack \
        tessaroo.js; do
        size=$(stat -c %s "$out/page/$f")
        gz=$(gzip -9 -c "$out/page/$f" | wc -c)
        log "$(printf '%-18s %8d bytes, %8d gzipped' "$f" "$size" "$gz")"
    done
    # Only what the first frame draws comes before it: the rest of the light wood follows while
    # the intro covers the home screen, then the dark wood; the Korean lettering only in a Korean
    # game, the launcher's big icons only for the offline copy and installing, and the offline
    # copy's script once the page has its files.
    local before=0 play=0 korean
    for f in "$out"/page/*; do
        case $(basename "$f") in
        sprites_later*.pack | sprites_ko.pack | icon-512.png | icon-maskable.png | sw.js) continue ;;
        esac
        gz=$(gzip -9 -c "$f" | wc -c)
        play=$((play + gz))
        [ "$(basename "$f")" = sprites.pack ] || before=$((before + gz))
    done
    korean=$(gzip -9 -c "$out/page/sprites_ko.pack" | wc -c)
    log "the page before its first frame: $before bytes gzipped (each file on its own), $play"
    log "before play, $korean more in Korean, then the dark wood;"
    log "serve it with scripts/web.sh serve"
}

cmd=${1:-build}
case $cmd in
build)
    install_tools
    mkdir -p "$out"
    ensure_sysroot
    build_page
    ;;
serve)
    port=${2:-8080}
    [ -f "$out/page/index.html" ] || { echo "web: no page yet; run scripts/web.sh build" >&2; exit 1; }
    exec node "$root/web/serve.js" "$out/page" "$port" "${TESS_WEB_HOST:-127.0.0.1}"
    ;;
test)
    "$0" build
    exec node "$root/web/browser_test.js" "$out/page" "${@:2}"
    ;;
*)
    echo "usage: scripts/web.sh build | serve [PORT] | test" >&2
    exit 2
    ;;
esac
