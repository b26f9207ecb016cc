# Shared set-up of ./run, ./test and ./bench: bootstrap, ccache across clones, job count.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/bootstrap"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
JOBS="${JOBS:-$(nproc)}"

# configure_and_build PRESET [TARGET...]
configure_and_build() {
  local preset="$1"; shift
  if [ ! -f "$ROOT/build/$preset/CMakeCache.txt" ]; then
    cmake --preset "$preset" -S "$ROOT" >/dev/null
  fi
  if [ $# -gt 0 ]; then
    cmake --build "$ROOT/build/$preset" -j "$JOBS" --target "$@"
  else
    cmake --build "$ROOT/build/$preset" -j "$JOBS"
  fi
}
