#!/usr/bin/env bash
# Installs what the build, the tests and the screenshots need on a Debian 12 machine.
# Idempotent and non-interactive: packages already present are not asked for again.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    clang libclang-rt-dev  # the fuzz target: libFuzzer and its sanitizer runtimes
    qt6-base-dev libqscintilla2-qt6-dev
    libgtest-dev libgmock-dev
    xvfb xauth x11-utils imagemagick poppler-utils hyperfine time dbus-daemon
    fonts-dejavu-core fonts-liberation2 locales
    util-linux  # setpriv: tests run a helper program as an ordinary user
    python3     # the check that the folders are the libraries
)

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}"
fi

# The number tests also run under a locale whose decimal separator is a comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
    echo "setup: generating the de_DE.UTF-8 locale"
    as_root localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
