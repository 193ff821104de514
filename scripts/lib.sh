# Shared by the scripts: installs what the program needs from Debian's packages, and
# builds it.
# Sourced, not run.

GLIMMERTAP_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# What building and running the program needs (the test libraries too: a build with
# tests is the default), and x11-utils: xdpyinfo for scripts/run, xprop for check-package.
BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-qpa-plugins libgl-dev
    libtesseract-dev libleptonica-dev tesseract-ocr-rus
    libx11-dev libxext-dev libxtst-dev libxcb1-dev libxcb-xinput-dev
    libgtest-dev libgmock-dev
    fonts-liberation x11-utils
    libwayland-dev wayland-protocols librust-wayland-protocols-dev
    libpipewire-0.3-dev qt6-base-private-dev plasma-wayland-protocols
)

# What the tests and the headless demonstration need on top: the X servers, the engine's
# command line to compare with, the Russian locale's sources, xrandr for two monitors,
# Xwayland and grim (the sway tests' X server and screenshots), headless GNOME and KDE with
# their portals (KDE's dialog needs the Qt 5 Wayland plugin and Plasma's QML pieces), and
# systemd for a private user manager.
TEST_PACKAGES=(
    xvfb tesseract-ocr locales
    xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
    openbox tint2 picom
    sway qt6-wayland xwayland grim
    mutter pipewire pipewire-bin wireplumber xdg-desktop-portal dbus-daemon libglib2.0-bin systemd
    kwin-wayland xdg-desktop-portal-kde qtwayland5 plasma-workspace qml-module-org-kde-kirigami2
    qml-module-qtquick-controls2 qml-module-qtquick-layouts
)

# What building and checking the Debian package needs (scripts/package, scripts/check-package):
# dpkg-shlibdeps, file (which CPack uses to find the binaries), the validators, and gio to
# start the program from its menu entry. CPack writes the package as root itself: no fakeroot.
PACKAGE_PACKAGES=(
    dpkg-dev file lintian appstream desktop-file-utils libglib2.0-bin
)

# What building for Windows needs (scripts/windows-toolchain, scripts/build-windows): Debian's
# mingw-w64 compilers with posix threads and the host's Qt tools (moc, rcc, uic) for the
# cross build; and to run the Windows tests: wine, a private X server (Xvfb, or the X server
# with the dummy driver and xrandr for two monitors), the openbox window manager and xprop
# to see it up, the fonts the window is laid out with, and the engine's Russian data.
WINDOWS_PACKAGES=(
    cmake ninja-build xz-utils
    mingw-w64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    qt6-base-dev qt6-base-dev-tools
    wine64 xvfb xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils openbox
    fonts-dejavu-core fonts-liberation tesseract-ocr-rus locales
)

# What making the Windows packages needs as well (scripts/package-windows): NSIS for the
# installer, and the packages whose licence files go with the libraries linked into the exe.
WINDOWS_PACKAGE_PACKAGES=(
    nsis libtesseract5 liblept5 mingw-w64-common gcc-mingw-w64-base
)

# What renders the icon's PNG sizes from its SVG and packs them into the Windows icon
# (scripts/render-icons).
ICON_PACKAGES=(librsvg2-bin icoutils)

say() { printf '%s\n' "$*" >&2; }
die() { say "error: $*"; exit 1; }

# Runs a command as root: directly when we are root, through sudo when that
# works without a password prompt we cannot answer.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
        sudo -n "$@"
    elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
        sudo "$@"
    else
        die "installing packages needs root: run this as root, or as a user who may use sudo"
    fi
}

missing_packages() {
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
    done
}

install_packages() {
    local missing
    missing=$(missing_packages "$@")
    [ -z "$missing" ] && return 0
    say "installing: $(echo $missing)"
    command -v apt-get >/dev/null 2>&1 || die "apt-get not found: this set-up expects Debian"
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null \
        || die "apt-get update failed"
    # shellcheck disable=SC2086
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing \
        >/dev/null || die "apt-get install failed for: $(echo $missing)"
}

# The tests run the program under the locales its users have: Russian (a comma as the
# decimal sign), and German numbers alone.
ensure_test_locales() {
    local locale
    for locale in ru_RU de_DE; do
        locale -a 2>/dev/null | grep -qi "^$locale\.utf-\?8\$" && continue
        say "generating the $locale.UTF-8 locale"
        as_root localedef -i "$locale" -f UTF-8 "$locale.UTF-8" || die "could not generate $locale.UTF-8"
    done
}

# build_preset PRESET [TARGET...]: configures the preset and builds it (or just the targets).
build_preset() {
    local preset=$1
    shift
    local targets=()
    [ $# -gt 0 ] && targets=(--target "$@")
    (cd "$GLIMMERTAP_ROOT" && cmake --preset "$preset" >/dev/null) || die "configuring ($preset) failed"
    (cd "$GLIMMERTAP_ROOT" && cmake --build --preset "$preset" "${targets[@]}") \
        || die "building ($preset) failed"
}
