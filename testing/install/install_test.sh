#!/usr/bin/env bash
# Usage: install_test.sh BUILD-DIR. Installs BUILD-DIR into a temporary prefix, runs the installed
# binary and sources the installed bash completion. Exits non-zero, saying why, on a fault.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/orvo share/bash-completion/completions/orvo share/zsh/vendor-completions/_orvo \
  share/fish/vendor_completions.d/orvo.fish; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done
[ -x "$prefix/bin/orvo" ] || fail "bin/orvo is not executable"
head -n 1 "$prefix/share/zsh/vendor-completions/_orvo" | grep -qx '#compdef orvo' ||
  fail "_orvo is no zsh completion for orvo"
grep -q '^complete -c orvo ' "$prefix/share/fish/vendor_completions.d/orvo.fish" ||
  fail "orvo.fish is no fish completion for orvo"

version=$(env -i PATH=/usr/bin:/bin HOME="$prefix" "$prefix/bin/orvo" --version)
[[ $version == "orvo version "* ]] || fail "the installed orvo printed: $version"

# The installed completion, with the installed binary first on PATH.
export PATH="$prefix/bin:$PATH" HOME="$prefix"
# shellcheck source=/dev/null
source "$prefix/share/bash-completion/completions/orvo"
complete -p orvo | grep -q _orvo_complete || fail "the completion is not registered for orvo"
# The candidates bash would offer for the words given, the last one being completed.
candidates() {
  COMP_WORDS=(orvo "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _orvo_complete
  printf '%s\n' "${COMPREPLY[@]}"
}
[ "$(candidates inst)" = $'instance\ninstance-data' ] || fail "orvo inst<TAB>: $(candidates inst)"
[ "$(candidates instance --outpo)" = --outpost ] || fail "--outpo<TAB>: $(candidates instance --outpo)"
for words in "--env|" "--env|st" "--output|" "instance|--outpost|" "instance|list|--output|j"; do
  IFS='|' read -r -a argv <<<"$words"
  [[ $words == *"|" ]] && argv+=("")
  [ -z "$(candidates "${argv[@]}")" ] || fail "a flag's value ($words) completed to: $(candidates "${argv[@]}")"
done
echo "installed into a temporary prefix: binary, completions for bash, zsh and fish"
