# Installs the Debian packages a step needs, only when one is missing. Sourced by run and test.
# shellcheck shell=bash

RUN_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-translations-l10n libcurl4-openssl-dev libsqlite3-dev libfontconfig-dev
  ca-certificates fonts-wqy-microhei xvfb xauth librsvg2-bin)
TEST_PACKAGES=("${RUN_PACKAGES[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev clang
  sqlite3 curl desktop-file-utils appstream)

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
