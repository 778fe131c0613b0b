#!/usr/bin/env python3
"""The export reference of a library, made from its C header and its export list.

The header gives each export's group, declaration and one-line comment (what
it does and returns); the export list gives the decorated names the DLL
exports (second names of one entry point included) and, for vornex, the
header that holds each group's code. Both are checked against each other by
tools/check-header.sh, so the reference cannot say what the DLL does not.

  tools/export-reference.py HEADER LIST              print the reference
  tools/export-reference.py HEADER LIST --check DOC  exit 1 unless DOC holds it
                                                     between its two markers
"""
import os
import re
import sys


def read_list(path):
    """Decorated names per C name, and the code header named per group title."""
    names, code = {}, {}
    for line in open(path, encoding="utf-8"):
        group = re.match(r"#\s*(.+?)\s*\((\S+\.h)\)\s*$", line)
        if group:
            code[group.group(1)] = group.group(2)
            continue
        entry = re.match(r"\s*(_\w+@\d+)\s*(?:=\s*(_\w+@\d+))?", line)
        if not entry:
            continue
        decorated, target = entry.group(1), entry.group(2) or entry.group(1)
        cname = re.sub(r"^_|@\d+$", "", decorated)
        names.setdefault(cname, []).append(decorated)
        if target != decorated:
            # A second name of another export's entry point.
            names.setdefault("=" + cname, []).append(target)
    return names, code


def read_header(path):
    """[(group title, [(comment, result type, name, arguments)])] in the header's order."""
    groups, comment = [], None
    decl = re.compile(r"^(.*?)\s*\b[A-Z]+_CALL\s+(\w+)\((.*)\);\s*$")
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        group = re.match(r"^/\* ---- (.*) ---- \*/$", line)
        if group:
            groups.append((group.group(1), []))
            comment = None
            continue
        one = re.match(r"^/\* (.*) \*/$", line)
        if one:
            comment = one.group(1)
            continue
        d = decl.match(line)
        if d and groups:
            result, name, args = d.groups()
            groups[-1][1].append((comment or "", result.strip(), name, args.strip()))
        if line.strip():
            comment = None if not one else comment
    return groups


def tidy(text):
    return text.replace("struct ", "").replace("|", "\\|")


def reference(header, export_list):
    names, code = read_list(export_list)
    # Code headers are named from the list's folder; the document lives in docs/.
    folder = os.path.basename(os.path.dirname(os.path.abspath(export_list)))
    lines = []
    for title, exports in read_header(header):
        lines.append(f"### {title}")
        lines.append("")
        if title in code:
            path = f"{folder}/{code[title]}"
            lines.append(f"Code: [`{path}`](../{path}) and its `.cpp`, the tests beside them.")
            lines.append("")
        lines.append("| export | arguments → result | what it does and returns |")
        lines.append("| --- | --- | --- |")
        for comment, result, name, args in exports:
            decorated = ", ".join(f"`{n}`" for n in names.get(name, ["(not exported)"]))
            if "=" + name in names:
                decorated += f" (entry point of `{names['=' + name][0]}`)"
            shown = "" if args == "void" else args
            lines.append(f"| {decorated} | `({tidy(shown)})` → `{tidy(result)}` | {tidy(comment)} |")
        lines.append("")
    return "\n".join(lines).rstrip("\n")


BEGIN = "<!-- export-reference: begin (tools/export-reference.py) -->"
END = "<!-- export-reference: end -->"


def main(argv):
    if len(argv) not in (3, 5) or (len(argv) == 5 and argv[3] != "--check"):
        print(__doc__, file=sys.stderr)
        return 2
    text = reference(argv[1], argv[2])
    if len(argv) == 3:
        print(text)
        return 0
    doc = open(argv[4], encoding="utf-8").read()
    match = re.search(re.escape(BEGIN) + r"\n(.*?)\n" + re.escape(END), doc, re.S)
    if not match:
        print(f"{argv[4]} has no export reference between {BEGIN} and {END}", file=sys.stderr)
        return 1
    if match.group(1).strip("\n") != text:
        print(f"{argv[4]}'s export reference differs from {argv[1]} and {argv[2]}; "
              f"put in the output of tools/export-reference.py {argv[1]} {argv[2]}", file=sys.stderr)
        import difflib
        sys.stderr.writelines(difflib.unified_diff(match.group(1).strip("\n").splitlines(True),
                                                   text.splitlines(True), "document", "generated"))
        return 1
    print(f"{argv[4]}'s export reference agrees with {argv[1]} and {argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
