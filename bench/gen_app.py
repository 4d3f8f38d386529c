#!/usr/bin/env python3
"""Writes a synthetic application of N blocks:
gen_app.py N [basename] [--types=T1,T2,...] [--modbus=P] [--can] [--canopen] [--nodes]

Blocks are spread over every timed rate group (BLK_CNT grows with N so that
the task functions fit the block files); inputs are linked to outputs of
their kind (real, boolean, integer) into chains and fan-outs (also across
groups), some settings are '*' tunables, repeat groups get two to five
instances, and a SYS_INFO block heads it. Value lines come from the coder's
own template table, so every block reads, and the application is one the
coder takes: every input without a default, and every required setting, is
linked or holds a constant of its kind inside its range; an input that takes
no constant is always linked (to a name block holding a constant when no
output of its kind is made yet).
With --modbus=P it adds a MODBUS_S block of P points in each of its four
groups and a MODBUS_M block of P/2 slaves with one point per group.
With --can the application also holds a ZEPH main card whose four CAN ports
carry J1939 networks of 255 CAN_WRITE and 255 CAN_READ blocks each, every one
with seven signal blocks filling its eight data bytes; the first port sends 253
CAN_WRITE blocks, a J1939_BAM of 60 floats and a J1939_CURV of a 64-point
A_CURVE2 (breakpoints in bench.m).
With --nodes the application holds a ZEPH main card whose four CAN ports carry
CANopen networks of 80 JV_RTD_8C remote I/O nodes each, every node with eight
JV_RTD channels (a port holds at most 255 receive rows, three per node).
With --canopen it holds a ZEPH main card whose four CAN ports carry CANopen
networks of 16 devices and a CO_SDO each.
"""
import math
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEMPLATES = os.path.join(ROOT, "src", "core", "templates")
DEFAULT_TYPES = ["ADD", "SUBTRACT", "MULTIPLY", "DIVIDE", "ABSOLUTE", "NEGATE", "SQRT", "LAG", "LEAD", "LAG_2",
                 "A_LIMITER", "A_MAX", "A_MIN", "AND", "OR", "NOT", "XOR", "A_SW", "A_COMPARE", "COUNTER", "DELAY",
                 "LATCH", "INTEGRATE", "RATE_LIMIT", "PID", "ZMINUS1", "A_NAME", "B_NAME", "I_ADD", "PROP"]
# The signals of every CAN message: eight whole bytes.
CAN_SIGNALS = [("WRITE_I", "READ_I", {"IIN": "5"}), ("WR_BYTE", "READ_BYTE", {}), ("WRITE_B", "READ_B", {}),
               ("WRITE_B", "READ_B", {}), ("WRITE_B", "READ_B", {}), ("WRITE_B", "READ_B", {}),
               ("WRITE_A", "READ_A", {"AIN": "1.5"})]
RATES = ['"5"', '"10"', '"20"', '"40"', '"80"', '"160"']
# The kinds a link carries, each with the name block that holds a value of it.
LINK_KINDS = {"A": "A_NAME", "B": "B_NAME", "I": "I_NAME"}
INT_RANGE = {"I": (-2**31, 2**31 - 1), "R": (-2**31, 2**31 - 1), "U": (0, 2**32 - 1)}


class Field:
    def __init__(self, cells, depth):
        (self.name, self.dir, self.attrs, typ, self.dflt, rng, self.mark, rpt, _descr) = cells
        self.type = typ.split()[0] if typ else ""
        self.enum = [t for t in typ.split() if t.startswith('"')]
        # The kind of value: A real, B boolean, I/R/U integer, T time; '"' a
        # choice among quoted words; C, F, S, % texts, files and block names.
        self.kind = self.type[:1]
        self.range = None
        parts = rng.strip("()").split()
        if rng.startswith("(") and len(parts) == 2:
            try:
                self.range = (float(parts[0]), float(parts[1]))
            except ValueError:
                pass
        self.group = bool(rpt)
        self.sub = []
        self.depth = depth

    def has_line(self):
        return "<" in self.dir or ":" in self.dir

    def record(self):
        return self.group or bool(self.dir)

    def linkable(self):
        return "N" in self.attrs and "<" in self.dir

    def link_only(self):
        """An input that takes no constant: it reads another block's output or nothing."""
        return self.linkable() and "C" not in self.attrs

    def tunable(self):
        return any(c in self.attrs for c in "TSP") and ":" in self.dir

    def tunable_only(self):
        """A setting that takes no constant: the code tunes it in place."""
        return self.tunable() and "C" not in self.attrs

    def needs_value(self):
        """An input without a default, or a required setting without one: the
        coder refuses most of them left empty."""
        if self.dflt:
            return False
        return "<" in self.dir or self.mark == "!"


def load_templates():
    types = {}
    for fn in sorted(os.listdir(TEMPLATES)):
        if not fn.endswith(".txt"):
            continue
        cur = None
        stack = []
        for line in open(os.path.join(TEMPLATES, fn)):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#") or line.startswith("REVISION"):
                continue
            if line.startswith("@"):
                name = line[1:].split("|")[0].strip()
                cur = types.setdefault(name, [])
                stack = [cur]
                continue
            depth = 0
            rest = line
            while rest.lstrip(" ").startswith(". "):
                rest = rest.lstrip(" ")[2:]
                depth += 1
            cells = [c.strip() for c in rest.split("|")]
            f = Field(cells, depth)
            del stack[depth + 1:]
            stack[depth].append(f)
            if f.group:
                stack.append(f.sub)
    return types


class App:
    def __init__(self, n, types, seed=1, can=False, canopen=False, nodes=False):
        self.rnd = random.Random(seed)
        self.templates = load_templates()
        self.types = [t for t in types if t in self.templates]
        self.n = n
        # Outputs per rate group and kind ("BLOCK.FIELD"), the later ones last.
        self.outputs = {(r, k): [] for r in RATES for k in LINK_KINDS}
        # Name blocks holding a constant, made for link-only inputs that no
        # output of their kind feeds yet: (kind, group) -> "BLOCK.FIELD".
        self.sources = {}
        self.source_lines = []
        self.can = can
        self.canopen = canopen
        self.nodes = nodes

    def constant(self, f, setting=False, neutral=False):
        """A constant of the field's kind inside its range: a random one, or
        with `neutral` the value nearest zero (FALSE, the first choice)."""
        if f.enum:
            return f.dflt or f.enum[0]
        lo, hi = f.range or (float("-inf"), float("inf"))
        if f.kind == "A":
            a, b = (0.0, 0.0) if neutral else (0.1, 10.0) if setting else (-100.0, 100.0)
            v = min(max(self.rnd.uniform(a, b), lo), hi)
            text = "%.3f" % v
            return text if lo <= float(text) <= hi else repr(v)
        if f.kind and f.kind in "IRU":
            a, b = (0, 0) if neutral else (0, 100)
            lo = max(math.ceil(lo) if f.range else INT_RANGE[f.kind][0], INT_RANGE[f.kind][0])
            hi = min(math.floor(hi) if f.range else INT_RANGE[f.kind][1], INT_RANGE[f.kind][1])
            return str(min(max(self.rnd.randint(a, b), lo), hi))
        if f.kind == "B":
            return "FALSE" if neutral else self.rnd.choice(["TRUE", "FALSE"])
        if f.kind == "T":
            return "0"
        return ""

    def tunable(self, f, neutral=False):
        """A '*' tunable whose first value is a constant of the field's kind (a
        tunable without a number text stands empty)."""
        first = self.constant(f, setting=True, neutral=neutral)
        return "*" + first if first and f.kind in "AIRUB" else ""

    def link(self, kind, rate):
        """An output of the kind: mostly one of the last forty of the group
        (chains and fan-outs), else one of any group; None when none is made yet."""
        pool = self.outputs[(rate, kind)]
        if pool and self.rnd.random() < 0.85:
            return self.rnd.choice(pool[-40:])
        other = self.outputs[(self.rnd.choice(RATES), kind)]
        if other:
            return self.rnd.choice(other)
        return self.rnd.choice(pool[-40:]) if pool else None

    def source(self, kind, rate):
        """The output of the group's name block of the kind, made on first use."""
        if (kind, rate) not in self.sources:
            t = LINK_KINDS[kind]
            name = "SRC.%s_%s" % (t, rate.strip('"'))
            self.block(self.source_lines, t, name, {"RATEGRP": rate})
            self.sources[(kind, rate)] = name + "." + t
        return self.sources[(kind, rate)]

    def value(self, f, rate, fixed=None, linked=None):
        """The value line of a field; `linked`, when given, names the only inputs that may get a link."""
        if fixed and f.name in fixed:
            return fixed[f.name]
        if f.name == "RATEGRP":
            return rate
        if "<" in f.dir:
            kind = f.kind if f.kind in LINK_KINDS and f.linkable() else None
            if kind and linked is not None and f.name not in linked and not f.link_only():
                kind = None
            if kind:
                # Real inputs are mostly linked; a boolean or integer input
                # with a default of its own now and then.
                if f.link_only() or self.rnd.random() < (0.9 if f.needs_value() or kind == "A" else 0.15):
                    out = self.link(kind, rate)
                    if out:
                        return out
                    if f.link_only():
                        return self.source(kind, rate)
            if f.link_only():
                return ""
            return self.constant(f) if f.needs_value() or kind == "A" else ""
        if f.tunable() and (f.tunable_only() or (f.kind == "A" and self.rnd.random() < 0.2)):
            return self.tunable(f)
        if f.needs_value() or (f.enum and not f.dflt):
            return self.constant(f, setting=True)
        return ""

    def fields(self, flds, rate, out, counts=None, fixed=None, linked=None):
        for f in flds:
            if f.group:
                inst = counts[f.name] if counts and f.name in counts else self.rnd.randint(2, 5)
                per = sum(1 for s in f.sub if s.record())
                out.append(str(per * inst))
                for k in range(inst):
                    if k:
                        out.append(str(k + 1))
                    self.fields(f.sub, rate, out, counts, fixed, linked)
                out.append("END_REPEAT")
            elif f.has_line():
                out.append(self.value(f, rate, fixed, linked))

    def modbus_blocks(self, points, out):
        """A slave of `points` points per group and a master of points/2 one-point slaves."""
        fixed = {"PORT_": "*1", "PORT_1": "*2", "ASC_RTU_": "2", "ASCII_RTU": "2", "TIME_OUT_": "1.0",
                 "NET_ADDR_": "1", "S_ADD_": "1", "SCAN_RATE": "1.0", "BW_ADD_": "0", "BR_ADD_": "0",
                 "AR_ADD_": "0", "AW_ADD_": "0", "RST": "FALSE", "INIT_MOD": "FALSE",
                 # The master uses one port (USE_PORT_2 is FALSE).
                 "PORT_2": ""}
        # The points read and write the application's values; the rest is configuration.
        values = {"BR_V_", "AR_V_", "BW_V_", "AW_V_"}
        blocks = [("MODBUS_S", {"RPTp": 1, "RPTbw": points, "RPTbr": points, "RPTar": points, "RPTaw": points}),
                  ("MODBUS_M", {"RPT": max(1, points // 2), "RPTbw": 1, "RPTbr": 1, "RPTar": 1, "RPTaw": 1})]
        for i, (t, counts) in enumerate(blocks):
            flds = self.templates[t]
            count = sum(1 for f in flds if f.record())
            out += [t, "MB.%s" % t, "%d field count; Block ID = %d" % (count, self.n + 2 + i)]
            self.fields(flds, '"160"', out, counts, fixed, values)

    def block(self, out, t, name, values, lists=None):
        """One block with the given value lines; lists: repeat group -> entry values.
        A field not given that needs a value gets the constant nearest zero ('*'
        tunable where the field takes no constant)."""
        lists = lists or {}
        flds = self.templates[t]
        out += [t, name, "%d field count; Block ID = 0" % sum(1 for f in flds if f.record())]
        for f in flds:
            if f.group:
                entries = lists.get(f.name, [""])
                per = sum(1 for s in f.sub if s.record())
                out.append(str(per * len(entries)))
                for k, e in enumerate(entries):
                    if k:
                        out.append(str(k + 1))
                    for sf in f.sub:
                        if sf.has_line():
                            out.append(e if sf.record() and sf.dir == ":" and sf.type.startswith("%") else "")
                out.append("END_REPEAT")
            elif f.has_line():
                if f.name in values:
                    out.append(values[f.name])
                else:
                    out.append("" if not f.needs_value() or f.link_only() else
                               self.tunable(f, neutral=True) if f.tunable_only() else
                               self.constant(f, neutral=True))

    def can_blocks(self, out):
        self.block(out, "ZEPH", "_MASTER.ZEPH", {"SLOT_1": "_MASTER.MAIN"})
        self.block(out, "ZEPH_MAIN", "_MASTER.MAIN", {"CAN_0%d" % p: "CAN.PORT%d" % p for p in range(1, 5)})
        for p in range(1, 5):
            self.block(out, "CAN_PORT", "CAN.PORT%d" % p, {"RATEGRP": '"10"'}, {"RPT": ["CAN.NET%d" % p]})
            # Port 1 also sends a broadcast and a curve: 253 CAN_WRITE blocks
            # keep its transmit table at the limit of 255 messages.
            transfers = p == 1
            writes = ["CAN%d.W%d" % (p, i) for i in range(253 if transfers else 255)]
            reads = ["CAN%d.R%d" % (p, i) for i in range(255)]
            bam, curv, curve = "CAN%d.BAM" % p, "CAN%d.CURV" % p, "CAN%d.CURVE" % p
            self.block(out, "J1939_NTW", "CAN.NET%d" % p, {"RATEGRP": '"10"', "CAN_NTW_EN": "TRUE"},
                       {"RPTtx": writes + ([bam, curv] if transfers else []), "RPTrcv": reads})
            if transfers:
                # A broadcast of 60 floats and a curve of 64 points sent over J1939.
                floats = ["%s_S%d" % (bam, k) for k in range(60)]
                self.block(out, "J1939_BAM", bam, {"RATEGRP": '"10"'}, {"RPT": floats})
                for f in floats:
                    self.block(out, "WRITE_A", f, {"AIN": "2.5"})
                self.block(out, "A_CURVE2", curve, {"RATEGRP": '"10"', "NUM_PTS": "64", "X_IN": "1.0",
                                                    "FILE": "bench.m", "X_TABLE": "XT"})
                self.block(out, "J1939_CURV", curv, {"RATEGRP": '"10"', "CURVE_BLK": curve + ".A_CURVE2"})
            for w in writes:
                sigs = ["%s_S%d" % (w, k) for k in range(len(CAN_SIGNALS))]
                self.block(out, "CAN_WRITE", w, {"RATEGRP": '"10"'}, {"RPT": sigs})
                for (wt, _rt, vals), s in zip(CAN_SIGNALS, sigs):
                    self.block(out, wt, s, vals)
            for r in reads:
                sigs = ["%s_S%d" % (r, k) for k in range(len(CAN_SIGNALS))]
                self.block(out, "CAN_READ", r, {"RATEGRP": '"10"'}, {"RPT": sigs})
                for (_wt, rt, _vals), s in zip(CAN_SIGNALS, sigs):
                    self.block(out, rt, s, {})

    def canopen_blocks(self, out):
        """Four CANopen ports of 16 devices each (a network holds at most 255 receive rows), cycling over the
        types that code without a prompt, and a CO_SDO each."""
        self.block(out, "ZEPH", "_MASTER.ZEPH", {"SLOT_1": "_MASTER.MAIN"})
        self.block(out, "ZEPH_MAIN", "_MASTER.MAIN", {"CAN_0%d" % p: "CO.PORT%d" % p for p in range(1, 5)})
        for p in range(1, 5):
            self.block(out, "CAN_PORT", "CO.PORT%d" % p, {"RATEGRP": '"10"'}, {"RPT": ["CO.NET%d" % p]})
            t = ("CO_KVQ", "CO_ZMR", "CO_MORVIX", "CO_KVQ")[p - 1]
            devices = [("CO%d.%s%d" % (p, t, i), t) for i in range(16)]
            sdo = "CO%d.SDO" % p
            self.block(out, "COPEN_NTW", "CO.NET%d" % p, {"RATEGRP": '"10"', "CAN_NTW_EN": "TRUE", "NODE_ID": "1"},
                       {"RPTpdo": [d for d, _ in devices], "RPTnmt": [sdo]})
            for i, (d, t) in enumerate(devices):
                self.block(out, t, d, {"RATEGRP": '"10"', "NODE_ID": str(i % 31 + 1)})
            self.block(out, "CO_SDO", sdo, {"RATEGRP": '"10"', "NODE_ID": "9"},
                       {"RPTw": ["CO%d.WI" % p], "RPTr": ["CO%d.RA" % p]})
            self.block(out, "WRITE_I", "CO%d.WI" % p, {"IIN": "0"})
            self.block(out, "READ_A", "CO%d.RA" % p, {})

    def node_blocks(self, out):
        """Four CANopen ports of 80 RTD nodes of eight channels each."""
        self.block(out, "ZEPH", "_MASTER.ZEPH", {"SLOT_1": "_MASTER.MAIN"})
        self.block(out, "ZEPH_MAIN", "_MASTER.MAIN", {"CAN_0%d" % p: "IO.PORT%d" % p for p in range(1, 5)})
        for p in range(1, 5):
            self.block(out, "CAN_PORT", "IO.PORT%d" % p, {"RATEGRP": '"10"'}, {"RPT": ["IO.NET%d" % p]})
            nodes = ["IO%d.N%d" % (p, i) for i in range(80)]
            self.block(out, "COPEN_NTW", "IO.NET%d" % p, {"RATEGRP": '"20"', "CAN_NTW_EN": "TRUE", "NODE_ID": "1"},
                       {"RPTpdo": nodes})
            for i, node in enumerate(nodes):
                chans = ["%s_C%d" % (node, k) for k in range(1, 9)]
                vals = {"NODE_ID": str(i + 2)}
                vals.update({"CH_%d" % k: c for k, c in enumerate(chans, 1)})
                self.block(out, "JV_RTD_8C", node, vals)
                for k, c in enumerate(chans):
                    self.block(out, "JV_RTD", c, {"RATEGRP": RATES[1 + k % 5]})

    def write(self, base, modbus=0):
        # SYS_INFO's inputs are link-only: left empty, they keep their defaults.
        out = ["%% QEL 3.11%% 09/22/16 17:01:18", "SID File = From QEL, same namespace", "END_HDR_INFO",
               "SYS_INFO", "_MASTER._SYS_INFO", "48 field count; Block ID = 1",
               '"BENCH"', "", "", "", "", "", "",
               "1", "2", "3", "4", "5", "6", "0", "0", str(max(50, self.n // 800)), "0.0"]
        blocks = []
        for i in range(self.n):
            t = self.types[i % len(self.types)]
            rate = RATES[(i * 7 // max(1, self.n // 50)) % len(RATES)]
            name = "S%d.%s_%d" % (i // 500, t, i)
            flds = self.templates[t]
            count = sum(1 for f in flds if f.record())
            blocks += [t, name, "%d field count; Block ID = %d" % (count, i + 2)]
            self.fields(flds, rate, blocks)
            for f in flds:
                if ">" in f.dir and f.kind in LINK_KINDS:
                    self.outputs[(rate, f.kind)].append(name + "." + f.name)
        out += self.source_lines + blocks
        if modbus:
            self.modbus_blocks(modbus, out)
        if self.can:
            self.can_blocks(out)
        if self.canopen:
            self.canopen_blocks(out)
        if self.nodes:
            self.node_blocks(out)
        out.append("")
        with open(base + ".CDR", "w") as fp:
            fp.write("\n".join(out) + "\n")
        open(base + ".qelsid", "w").close()
        if self.can:
            # The breakpoints of the curves the J1939_CURV blocks send.
            with open(os.path.join(os.path.dirname(os.path.abspath(base + ".CDR")), "bench.m"), "w") as fp:
                fp.write("XT = [\n" + ", ".join(str(10 * i) for i in range(64)) + "\n]\n")


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    types = DEFAULT_TYPES
    modbus = 0
    for a in sys.argv[1:]:
        if a.startswith("--types="):
            types = a.split("=", 1)[1].split(",")
        if a.startswith("--modbus="):
            modbus = int(a.split("=", 1)[1])
    n = int(args[0]) if args else 2000
    base = args[1] if len(args) > 1 else "bench%d" % n
    App(n, types, can="--can" in sys.argv[1:], canopen="--canopen" in sys.argv[1:],
        nodes="--nodes" in sys.argv[1:]).write(base, modbus)


if __name__ == "__main__":
    main()
