# Builds the Windows libraries the program needs from the running Debian release's own sources, into
# one prefix. Sourced by package-windows; its text is part of the cache key, so a change here builds
# the toolchain afresh.
# shellcheck shell=bash

# The source packages, each at the version this release has (Qt at the host's own version, since the
# cross build runs the host's moc, rcc and uic).
toolchain_sources() {
  echo "qt6-base=$(dpkg-query -W -f='${Version}' qt6-base-dev) icu curl sqlite3"
}

# Runs a step's commands with their output in BUILD/<name>.log, shown only when the step fails.
logged() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log"; return 1; }
}

# toolchain_build SOURCES BUILD PREFIX REPO
toolchain_build() {
  local src=$1 build=$2 prefix=$3 repo=$4
  local jobs
  jobs=$(nproc)
  local cross=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix")
  export YJX_WIN_PREFIX=$prefix
  mkdir -p "$build" "$prefix"

  # ICU, for GB18030: Wine has no code page 54936, and Qt on Windows decodes GB18030 only through
  # ICU. ICU cross-builds with its own tools built for the host first.
  if step "ICU"; then
    local icu
    icu=$(echo "$src"/icu-*/source)
    mkdir -p "$build/icu-host" "$build/icu"
    logged "$build/icu-host.log" bash -c "cd '$build/icu-host' && '$icu/configure' --disable-tests \
      --disable-samples --disable-extras --disable-icuio --disable-layoutex && make -j $jobs"
    logged "$build/icu.log" bash -c "cd '$build/icu' && '$icu/configure' --host=x86_64-w64-mingw32 \
      CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix --with-cross-build='$build/icu-host' \
      --prefix='$prefix' --disable-tests --disable-samples --disable-extras --disable-icuio --disable-layoutex \
      --disable-tools --enable-shared --disable-static && make -j $jobs && make install"
    done_step "ICU"
  fi

  # libcurl with Schannel: HTTPS through Windows' own TLS and certificate store, no CA bundle to ship.
  # Unicode, so that a CA file's path is taken as UTF-8.
  if step "libcurl"; then
    cmake -S "$(echo "$src"/curl-*/)" -B "$build/curl" "${cross[@]}" -DBUILD_SHARED_LIBS=ON \
      -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON \
      -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_BROTLI=OFF \
      -DCURL_ZSTD=OFF -DCURL_USE_LIBPSL=OFF -DCURL_ZLIB=ON -DENABLE_UNICODE=ON -DCURL_CA_BUNDLE=none \
      -DCURL_CA_PATH=none >"$build/curl-configure.log" || { tail -n 40 "$build/curl-configure.log"; return 1; }
    logged "$build/curl.log" cmake --build "$build/curl" -j "$jobs"
    cmake --install "$build/curl" >/dev/null
    done_step "libcurl"
  fi

  # SQLite: the amalgamation, made with the host's tclsh, compiled into a static library with secure
  # deletion on, as Debian builds it.
  if step "SQLite"; then
    mkdir -p "$build/sqlite"
    (cd "$build/sqlite" && "$(echo "$src"/sqlite3-*/)configure" -q >/dev/null && make -s sqlite3.c >/dev/null &&
      x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -DSQLITE_SECURE_DELETE -c sqlite3.c &&
      x86_64-w64-mingw32-ar rcs libsqlite3.a sqlite3.o &&
      install -D -m 644 libsqlite3.a "$prefix/lib/libsqlite3.a" &&
      install -D -m 644 sqlite3.h "$prefix/include/sqlite3.h")
    done_step "SQLite"
  fi

  # GoogleTest, from the host's own copy of its source, for the tests run under Wine.
  if step "GoogleTest"; then
    cmake -S /usr/src/googletest -B "$build/googletest" "${cross[@]}" -DBUILD_SHARED_LIBS=OFF >/dev/null
    logged "$build/googletest.log" cmake --build "$build/googletest" -j "$jobs"
    cmake --install "$build/googletest" >/dev/null
    done_step "GoogleTest"
  fi

  # Qt: shared, Core/Gui/Widgets/Test only, its third-party libraries bundled. FreeType too, since the
  # offscreen platform the window tests use is built only with it. The Debian tarball leaves out the
  # Wintab headers, so no tablet events; Direct2D stays on, as the Windows plugin needs it to link.
  if step "Qt"; then
    cmake -S "$(echo "$src"/qt6-base-*/)" -B "$build/qt" "${cross[@]}" \
      -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DFEATURE_dbus=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF \
      -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_vulkan=OFF -DFEATURE_tabletevent=OFF \
      -DFEATURE_icu=ON -DICU_ROOT="$prefix" -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
      -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_jpeg=OFF \
      -DFEATURE_system_doubleconversion=OFF -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF \
      -DFEATURE_testlib=ON >"$build/qt-configure.log" ||
      { tail -n 40 "$build/qt-configure.log"; return 1; }
    logged "$build/qt.log" cmake --build "$build/qt" -j "$jobs"
    cmake --install "$build/qt" >/dev/null
    done_step "Qt"
  fi
}
