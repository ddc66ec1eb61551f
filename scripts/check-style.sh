#!/usr/bin/env bash
# Style gate of CI: the tracked C++ files must match the repo's .clang-format, their includes must
# run from a higher layer to a lower one, the program's own sources must be free of dead code
# (clang-tidy), and the shell scripts must pass shellcheck. Prints what fails; exits non-zero then.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run -Werror "${sources[@]}"; then
  echo "clang-format: reformat the files above (clang-format -i FILE)" >&2
  status=1
fi

if ! scripts/check-layers.sh; then
  status=1
fi

# Dead stores and dead code (clang-analyzer-deadcode) in the program's own sources, through the
# build folder's compile_commands.json; a cmake configure makes one when there is no build yet.
# Headers count through the sources that include them. tests/ is left out for time (gtest makes
# it several minutes more), bench/ because the benchmark loop `for (auto _ : state)` reads as a
# dead store.
build=${BUILD:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  generator=(-G Ninja)
  [ -f "$build/CMakeCache.txt" ] && generator=()
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
mapfile -t tidied < <(git ls-files '*.cpp' | grep -v '^tests/\|^bench/\|^fuzz/')
if ! printf '%s\n' "${tidied[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet --warnings-as-errors='*' \
    --checks='-*,clang-analyzer-deadcode.*' \
    --header-filter="^$PWD/(MyLib|apps|converter|datalog|emulator|mainwindow|platform)/" 2>&1 |
  { grep -Ev '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' || true; }; then
  echo "clang-tidy: remove the dead code above" >&2
  status=1
fi

mapfile -t scripts < <(git ls-files '*.sh' '.ci/run')
if ! shellcheck "${scripts[@]}"; then
  status=1
fi

exit "$status"
