# Shared set-up for the run and test commands: Debian packages, configure, build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Packages needed to build, test and benchmark.
ORVENIX_PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libjpeg62-turbo-dev qt6-base-dev
  dcmtk libdcmtk-dev libgdcm-tools libgdcm-dev
  clang libclang-rt-14-dev
  python3-pydicom python3-numpy locales libxml2-utils
  xvfb xauth xdotool imagemagick libjpeg-turbo-progs ccache x11-utils
  x11-xserver-utils  # xrandr: two monitors on one virtual screen in the window tests
  libssl-dev
  lld  # links the sanitizer test programs in under half the time of ld.bfd
)

# Peers and libraries of benchmarks only, installed by the scripts that need
# them: the viewer peer and the X client that watches the screen
# (bench/viewer_peer.sh).
ORVENIX_BENCH_PACKAGES=(aeskulap libx11-dev libxext-dev)

ensure_packages() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# Generates a locale if the system lacks it (tests check that number texts
# never follow a locale whose decimal separator is a comma).
ensure_locale() {
  local name="$1"
  if ! locale -a 2>/dev/null | grep -qix "${name/UTF-8/utf8}"; then
    grep -q "^${name} UTF-8" /etc/locale.gen 2>/dev/null || echo "${name} UTF-8" >> /etc/locale.gen
    locale-gen >/dev/null
  fi
}

# configure_and_build BUILD_DIR [cmake args...]
configure_and_build() {
  local dir="$1"; shift
  local launcher=()
  if command -v ccache >/dev/null; then
    # Paths inside the checkout are hashed relative to it, so another clone
    # of the same sources reuses the cache.
    export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
