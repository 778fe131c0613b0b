#!/usr/bin/env python3
"""Puts together the interception benchmark's table (tools/bench-interception.sh).

Reads the native callgrind counts (lines "case|original|floor|intercepted|
interceptor|floor-own", instructions per call) and the Wine benchmark's
output ("entry <name> <module> <offset>" and "row <case> ..." lines), counts
the instructions on each case's path through the interceptor in the built
vornex.dll and through the floor in the benchmark program (objdump's
disassembly, walked from the entry point: conditional branches not taken
unless the case's path takes them, up to the tail jump or return), and
prints the Markdown table with the paths listed below it.

  interception-table.py NATIVE WINE VORNEX_DLL BENCH_EXE
"""
import re
import subprocess
import sys

OBJDUMP = "i686-w64-mingw32-objdump"

# case: (interceptor, floor or None, branches taken on the way: "t" takes
# the next conditional branch, "n" or nothing leaves it)
CASES = {
    "BeginScene": ("BeginScene", None, ""),
    "EndScene": ("EndScene", None, ""),
    "DrawIndexedPrimitiveVB": ("DrawIndexedPrimitiveVB", None, ""),
    "MultiplyTransform": ("MultiplyTransform", None, ""),
    "SetRenderState": ("SetRenderState", "FloorSetRenderState", ""),
    "SetRenderState(ZENABLE)": ("SetRenderState", "FloorSetRenderState", ""),
    "SetRenderState(ZBuffer-locked)": ("SetRenderState", "FloorSetRenderState", "tnn"),
    "SetRenderState(Lights-locked)": ("SetRenderState", "FloorSetRenderState", "tnn"),
    "SetRenderState(LIGHTING,ZBuffer-locked)": ("SetRenderState", "FloorSetRenderState", "tnn"),
    "SetRenderState(LIGHTING,ZWrites-locked)": ("SetRenderState", "FloorSetRenderState", "tnn"),
    "SetRenderState(LIGHTING,Blend-locked)": ("SetRenderState", "FloorSetRenderState", "tnn"),
    "SetRenderState(LIGHTING,AlphaBlending-locked)": ("SetRenderState", "FloorSetRenderState", "tnn"),
    "SetTextureStageState": ("SetTextureStageState", "FloorSetTextureStageState", "nn"),
    "SetTextureStageState(stage0,bump-on)": ("SetTextureStageState", "FloorSetTextureStageState", "ntnt"),
    "SetTextureStageState(stage2,bump-on)": ("SetTextureStageState", "FloorSetTextureStageState", "ntnt"),
}
LABELS = {
    "BeginScene": "`BeginScene`",
    "EndScene": "`EndScene`",
    "DrawIndexedPrimitiveVB": "`DrawIndexedPrimitiveVB`",
    "MultiplyTransform": "`MultiplyTransform`, unlocked",
    "SetRenderState": "`SetRenderState`, a state no lock shields, no lock set",
    "SetRenderState(ZENABLE)": "`SetRenderState`, a lockable state, no lock set",
    "SetRenderState(ZBuffer-locked)": "`SetRenderState`, another state while `LockZBuffer` holds",
    "SetRenderState(Lights-locked)": "`SetRenderState`, another state while `LockLights` holds",
    "SetRenderState(LIGHTING,ZBuffer-locked)": "`SetRenderState(LIGHTING)` while `LockZBuffer` holds",
    "SetRenderState(LIGHTING,ZWrites-locked)": "`SetRenderState(LIGHTING)` while `LockZWrites` holds",
    "SetRenderState(LIGHTING,Blend-locked)": "`SetRenderState(LIGHTING)` while `LockBlend` holds",
    "SetRenderState(LIGHTING,AlphaBlending-locked)": "`SetRenderState(LIGHTING)` while `LockAlphaBlending` holds",
    "SetTextureStageState": "`SetTextureStageState`, bump set-up off, no reset pending",
    "SetTextureStageState(stage0,bump-on)": "`SetTextureStageState` on stage 0, bump set-up on",
    "SetTextureStageState(stage2,bump-on)": "`SetTextureStageState` on stage 2, bump set-up on",
}


def image_base(binary):
    out = subprocess.run([OBJDUMP, "-p", binary], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"^ImageBase\s+([0-9a-fA-F]+)", out, re.M).group(1), 16)


def walk(binary, offset, taken):
    """The instructions on the path from `offset` (relative to the image)."""
    start = image_base(binary) + offset
    end = start + 0x100
    out = subprocess.run([OBJDUMP, "-d", "--no-show-raw-insn", f"--start-address={start:#x}",
                          f"--stop-address={end:#x}", binary], capture_output=True, text=True, check=True).stdout
    code = {}
    for line in out.splitlines():
        m = re.match(r"\s*([0-9a-f]+):\s+(\S+)\s*(.*)", line)
        if m:
            code[int(m.group(1), 16)] = (m.group(2), m.group(3).strip())
    path, address, branches = [], start, list(taken)
    while address in code and len(path) < 64:
        mnemonic, operands = code[address]
        path.append(f"{mnemonic} {operands}".strip())
        following = [a for a in code if a > address]
        next_address = min(following) if following else None
        # A stripped DLL has no symbols, and objdump then writes targets as 0x...
        target = re.match(r"(?:0x)?([0-9a-f]+)", operands)
        if mnemonic.startswith("ret"):
            break
        if mnemonic == "jmp":
            if operands.startswith("*") or not target or not start <= int(target.group(1), 16) < end:
                break
            address = int(target.group(1), 16)
            continue
        if mnemonic.startswith("j"):
            take = branches.pop(0) == "t" if branches else False
            if take:
                if not target or not start <= int(target.group(1), 16) < end:
                    break
                address = int(target.group(1), 16)
                continue
        if next_address is None:
            break
        address = next_address
    # Operands are shown without objdump's symbol guesses.
    return [re.sub(r"\s+<[^>]*>", "", i) for i in path]


def main():
    native_file, wine_file, dll, bench = sys.argv[1:5]
    native = {}
    for line in open(native_file):
        name, *figures = line.strip().split("|")
        native[name] = [float(f) for f in figures]
    entries, rows, note, pictures = {}, {}, "", ""
    for line in open(wine_file):
        words = line.split()
        if not words:
            continue
        if words[0] == "entry":
            entries[words[1]] = (dll if words[2] == "vornex.dll" else bench, int(words[3], 16))
        elif words[0] == "row":
            rows[words[1]] = words[2:]
        elif words[0] == "frame":
            pictures = line.strip()
        elif words[0] == "calls":
            note = f"{words[1]} calls per batch, {words[3]} interleaved rounds"
    paths = {}
    print("| call | instructions in vornex.dll (floor) | callgrind, native (floor) | device's call, ns "
          "| Wine: ratio to the device's call, median (quartiles) | floor ratio | ns added per call (floor) |")
    print("| --- | --- | --- | --- | --- | --- | --- |")
    for case, (interceptor, floor, taken) in CASES.items():
        if case not in rows:
            continue
        path = walk(*entries[interceptor], taken)
        paths.setdefault((interceptor, tuple(path)), []).append(LABELS[case])
        floor_path = walk(*entries[floor], "") if floor else None
        if floor:
            paths.setdefault((floor, tuple(floor_path)), [])
        own, ratio, q1, q3, added, f_ratio, f_q1, f_q3, f_added = rows[case]
        counts = native.get(case)
        dll_count = f"{len(path)}" + (f" ({len(floor_path)})" if floor else "")
        cg = "—" if counts is None else f"{counts[3]:.0f}" + (f" ({counts[4]:.0f})" if floor else "")
        floor_cell = f"{f_ratio} ({f_q1}–{f_q3})" if floor else "—"
        added_cell = f"{added}" + (f" ({f_added})" if floor else "")
        print(f"| {LABELS[case]} | {dll_count} | {cg} | {own} | {ratio} ({q1}–{q3}) | {floor_cell} | {added_cell} |")
    if "Frame" in rows:
        own, ratio, q1, q3, added = rows["Frame"][:5]
        print(f"| a frame: 8 triangles, each after 4 render states, 4 stage states and a transform | — | — | {own} "
              f"| {ratio} ({q1}–{q3}) | — | {added} |")
    print()
    print(f"({note}; {pictures}. Callgrind charges what SetTextureStageState and its floor run from the pop "
          "of the return address on to the caller: it takes that pop for a return.)")
    print()
    for (name, path), labels in paths.items():
        print(f"{name}" + (f" ({'; '.join(labels)})" if labels else "") + ": " + "; ".join(path))


if __name__ == "__main__":
    main()
