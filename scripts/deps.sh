# Installs the Debian packages a step needs, only when one is missing. Sourced by run and test.
# shellcheck shell=bash

RUN_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libcurl4-openssl-dev libsqlite3-dev libfontconfig-dev
  ca-certificates fonts-wqy-microhei xvfb xauth librsvg2-bin icoutils)
TEST_PACKAGES=("${RUN_PACKAGES[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev clang
  sqlite3 curl desktop-file-utils appstream)
# The Windows package: MinGW-w64, the tools its libraries' sources build with, Wine to test it, and
# the host's Qt tools and translations, which the cross build uses as they are.
WINDOWS_PACKAGES=("${TEST_PACKAGES[@]}" g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine
  fonts-wine dpkg-dev perl tcl python3 zip unzip locales xdotool)

install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  # Without recommends, so that a missing font or library shows here and not on a user's machine.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# The major version of the release's default clang (its package depends on clang-NN), once clang is
# installed: libFuzzer and the sanitizer runtimes come in a package per version, and each release has
# its own.
clang_major() {
  dpkg-query -W -f='${Depends}' clang | tr ',' '\n' | sed -n 's/^ *clang-\([0-9]\+\)\( .*\)\?$/\1/p' | head -n 1
}

# The machine's own Debian archives (main and security), from its apt sources in either form, as
# one-line `deb-src` entries: for fetching the release's sources through whatever mirror apt uses.
debian_source_entries() {
  # A file that is not there is no error: either form may be absent.
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    sed -n 's/^deb[[:space:]]\+\(\(\[[^]]*\][[:space:]]\+\)\?[^[:space:]]*\/debian\(-security\)\?\/\?[[:space:]].*\)/deb-src \1/p'
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk 'function flush() {
           if (uris ~ /\/debian(-security)?\/?$/ && types ~ /deb/ && enabled != "no")
             for (i = 1; i <= nsuites; i++)
               print "deb-src " (key != "" ? "[signed-by=" key "] " : "") uris " " s[i] " " comps
           uris = types = comps = key = enabled = ""; nsuites = 0
         }
         /^[[:space:]]*$/ { flush(); next }
         /^Types:/ { types = $0 }
         /^URIs:/ { uris = $2 }
         /^Suites:/ { nsuites = split(substr($0, index($0, ":") + 1), t, " "); for (i = 1; i <= nsuites; i++) s[i] = t[i]; n = 0
                      for (i = 1; i <= nsuites; i++) if (s[i] != "") s[++n] = s[i]; nsuites = n }
         /^Components:/ { comps = substr($0, index($0, ":") + 2) }
         /^Signed-By:/ { key = $2 }
         /^Enabled:/ { enabled = $2 }
         END { flush() }' "$f"
  done
}
