#!/usr/bin/env bash
# Style gate of CI: the tracked C++ files must match the repo's .clang-format, their includes must
# run from a higher layer to a lower one, and the shell scripts must pass shellcheck. Prints what
# fails; exits non-zero then.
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

mapfile -t scripts < <(git ls-files '*.sh' '.ci/run')
if ! shellcheck "${scripts[@]}"; then
  status=1
fi

exit "$status"
