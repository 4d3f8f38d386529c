#!/usr/bin/env python3
"""Writes an application whose sequence program has N statements: gen_spl.py N [basename]

The program (basename.spl) declares its globals in ascending order, and its
routines hold nested IF and LOOP statements, long expressions, subscripts
checked at run time and WRITE items. The application file holds the
SYS_INFO block, one ADD block and the VLSPL block that names the program;
basename.qelsid is the editor's side file, empty.
"""
import sys

HEADER = ("%% QEL 3.11%% 09/22/16 17:01:18\nCUR_REVISION = 4\nSID File = From QEL, same namespace\n"
          "END_HDR_INFO\n")
# SYS_INFO's inputs are link-only: left empty, they keep their defaults.
SYS_INFO = ("SYS_INFO\n_MASTER._SYS_INFO\n48 field count; Block ID = 1\n"
            "\"PLANT1\"\n\n\n\n\n\n\n1\n2\n3\n4\n5\n6\n0\n0\n50\n0.0\n")
ADD = "ADD\nSHEET1.ADD_1\n4 field count; Block ID = 17\n\"10\"\nTRUE\n2\n2.0\n2\n1.5\nEND_REPEAT\n"


def vlspl_block(path):
    return "VLSPL\nSEQ.PROG\n1 field count; Block ID = 18\n1\n%s\nEND_REPEAT\n" % path


def statements(n, nglobals):
    """Yields n statements of a few kinds, nesting IF and LOOP."""
    k = 0
    while k < n:
        g = "G%05d" % (k % nglobals)
        h = "G%05d" % ((k * 7 + 3) % nglobals)
        kind = k % 6
        if kind == 0:
            yield "%s := %s + 2 * (%s - 1) + %s * 3 - (%s + 4) * 5 + %s" % (g, h, g, h, g, h)
            k += 1
        elif kind == 1:
            yield "A[I] := A[J] + %s" % g
            k += 1
        elif kind == 2:
            yield ("IF %s > %s THEN BEGIN %s := %s + 1; IF %s < 0 THEN %s := 0 ELSE %s := %s - 1 END"
                   % (g, h, g, g, h, h, h, h))
            k += 4
        elif kind == 3:
            yield "LOOP I := I + 1; IF I > 10 THEN EXITLOOP ENDLOOP"
            k += 3
        elif kind == 4:
            yield "WRITELN(D, 'value ', %s:6, ' of ', %s, ' at ', R:8:3)" % (g, h)
            k += 1
        else:
            yield "R := R * 1.5 + %s / 2" % g
            k += 1


def main():
    n = int(sys.argv[1])
    base = sys.argv[2] if len(sys.argv) > 2 else "app"
    nglobals = max(10, n // 10)
    lines = ["(*$R+*)"]
    for i in range(nglobals):
        lines.append("VAR G%05d : INTEGER;" % i)
    lines.append("VAR A : ARRAY [1..100] OF INTEGER; VAR I : INTEGER; VAR J : INTEGER; VAR R : REAL;")
    lines.append("VAR D : DEVICENUM;")
    body = list(statements(n, nglobals))
    per_routine = 500
    for r in range(0, len(body), per_routine):
        lines.append("PROCEDURE P%05d;" % (r // per_routine))
        lines.append("BEGIN")
        chunk = body[r:r + per_routine]
        for i, s in enumerate(chunk):
            lines.append("  " + s + (";" if i + 1 < len(chunk) else ""))
        lines.append("END;")
    lines.append("PROCESS TOP MAIN; BEGIN I := 1 END;")
    with open(base + ".spl", "w") as f:
        f.write("\n".join(lines) + "\n")
    with open(base + ".CDR", "w") as f:
        f.write(HEADER + SYS_INFO + ADD + vlspl_block(base + ".spl") + "\n")
    # The editor's side file, empty: the coder ends without one.
    open(base + ".qelsid", "w").close()


if __name__ == "__main__":
    main()
