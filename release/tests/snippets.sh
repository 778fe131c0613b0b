# Sourced by the release's checks: the code snippets of the docs, each
# written to <prefix>-<n>.<c|cpp> with a first line "#line <n>" so that a
# compiler's message names the doc's line.
#   extract_text <README.txt> <prefix>      indented blocks from a "    #include" line on
#   extract_markdown <file.md> <prefix>     ```c and ```cpp blocks
extract_text() {
  awk -v out="$2" '
    /^    #include/ && !inside { inside = 1; n++; file = sprintf("%s-%d.c", out, n); printf "#line %d\n", NR > file }
    inside && /^[^ ]/ { inside = 0; close(file) }
    inside { sub(/^    /, ""); print > file }' "$1"
}
extract_markdown() {
  awk -v out="$2" '
    /^```(c|cpp)$/ && !inside { inside = 1; n++; file = sprintf("%s-%d.%s", out, n, substr($0, 4)); printf "#line %d\n", NR + 1 > file; next }
    inside && /^```/ { inside = 0; close(file); next }
    inside { print > file }' "$1"
}
