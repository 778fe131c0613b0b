#!/usr/bin/env bash
# The table in docs/vornex.md of what each vornex export returns before attachment,
# after detachment and attached with empty host handles, made from the
# sweep annotations of vornex/exports.txt (exports with the same results in
# one family share a row).
#   tools/sweep-refusals.sh            print the table
#   tools/sweep-refusals.sh --check    exit 1 unless docs/vornex.md holds it as printed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

table() {
  awk '
    function flush(   i) {
      for (i = 1; i <= n; i++) print "| " (i == 1 ? family : "") " | " names[keys[i]] " | " keys[i] " |"
      n = 0; delete names; delete keys
    }
    /^# .*\(.*\.h\)$/ { flush(); family = $0; sub(/^# /, "", family); sub(/ \(.*$/, "", family); next }
    /^_[A-Za-z0-9_]+@[0-9]+/ {
      name = $1; sub(/^_/, "", name); sub(/@.*/, "", name)
      text = $0; if (!sub(/.*# sweep:[ \t]*/, "", text)) text = "(no annotation)"
      split(text, f, /[ \t]*\|[ \t]*/)
      if (text ~ /^skip/) key = "skip | skip"
      else key = "`" f[2] "` | `" f[3] "`"
      gsub(/`skip [^`]*`/, "skip", key)
      if (!(key in names)) { keys[++n] = key; names[key] = "`" name "`" }
      else names[key] = names[key] ", `" name "`"
    }
    END { flush() }
  ' "$root/vornex/exports.txt"
}

begin='<!-- sweep-refusals: begin (tools/sweep-refusals.sh) -->'
end='<!-- sweep-refusals: end -->'
if [ "${1:-}" = "--check" ]; then
  in_doc=$(sed -n "\|$begin|,\|$end|p" "$root/docs/vornex.md" | sed '1d;$d' | sed '1,2d')
  if [ "$in_doc" != "$(table)" ]; then
    echo "docs/vornex.md's table of refusals differs from vornex/exports.txt; put in the output of tools/sweep-refusals.sh:" >&2
    diff <(echo "$in_doc") <(table) >&2 || true
    exit 1
  fi
  echo "docs/vornex.md's table of refusals agrees with vornex/exports.txt"
  exit 0
fi
table
