#!/usr/bin/env python3
"""Writes a synthetic application of N blocks: gen_app.py N [basename] [--types T1,T2,...] [--modbus=P] [--can]

Blocks are spread over every timed rate group (BLK_CNT grows with N so that
the task functions fit the block files); real inputs are linked into
chains and fan-outs (also across groups), some settings are '*' tunables,
repeat groups get two to five instances, and a SYS_INFO block heads it.
Value lines come from the coder's own template table, so every block reads.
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
"""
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


class Field:
    def __init__(self, cells, depth):
        (self.name, self.dir, self.attrs, typ, self.dflt, _rng, _mark, rpt, _descr) = cells
        self.type = typ.split()[0] if typ else ""
        self.enum = [t for t in typ.split() if t.startswith('"')]
        self.group = bool(rpt)
        self.sub = []
        self.depth = depth

    def has_line(self):
        return "<" in self.dir or ":" in self.dir

    def record(self):
        return self.group or bool(self.dir)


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
        self.outputs = {r: [] for r in RATES}  # real outputs per group: "BLOCK.FIELD"
        self.lines = []
        self.can = can
        self.canopen = canopen
        self.nodes = nodes

    def value(self, f, rate, block, fixed=None):
        if fixed and f.name in fixed:
            return fixed[f.name]
        if f.name == "RATEGRP":
            return rate
        if f.type == "A" and "N" in f.attrs and "<" in f.dir:
            pool = self.outputs[rate]
            if pool and self.rnd.random() < 0.85:
                return self.rnd.choice(pool[-40:])
            other = self.outputs[self.rnd.choice(RATES)]
            if other and self.rnd.random() < 0.5:
                return self.rnd.choice(other)
            return "%.3f" % self.rnd.uniform(-100, 100)
        if f.type == "A" and "T" in f.attrs and ":" in f.dir and self.rnd.random() < 0.2:
            return "*%.2f" % self.rnd.uniform(0.1, 10)
        if f.type == "A" and not f.dflt and f.has_line():
            return "%.2f" % self.rnd.uniform(0.1, 10)
        if f.enum and not f.dflt:
            return f.enum[0]
        return ""

    def fields(self, flds, rate, block, out, counts=None, fixed=None):
        for f in flds:
            if f.group:
                inst = counts[f.name] if counts and f.name in counts else self.rnd.randint(2, 5)
                per = sum(1 for s in f.sub if s.record())
                out.append(str(per * inst))
                for k in range(inst):
                    if k:
                        out.append(str(k + 1))
                    self.fields(f.sub, rate, block, out, counts, fixed)
                out.append("END_REPEAT")
            elif f.has_line():
                out.append(self.value(f, rate, block, fixed))

    def modbus_blocks(self, points, out):
        """A slave of `points` points per group and a master of points/2 one-point slaves."""
        fixed = {"PORT_": "*1", "PORT_1": "*2", "ASC_RTU_": "2", "ASCII_RTU": "2", "TIME_OUT_": "1.0",
                 "NET_ADDR_": "1", "S_ADD_": "1", "SCAN_RATE": "1.0", "BW_ADD_": "0", "BR_ADD_": "0",
                 "AR_ADD_": "0", "AW_ADD_": "0"}
        blocks = [("MODBUS_S", {"RPTp": 1, "RPTbw": points, "RPTbr": points, "RPTar": points, "RPTaw": points}),
                  ("MODBUS_M", {"RPT": max(1, points // 2), "RPTbw": 1, "RPTbr": 1, "RPTar": 1, "RPTaw": 1})]
        for i, (t, counts) in enumerate(blocks):
            flds = self.templates[t]
            count = sum(1 for f in flds if f.record())
            out += [t, "MB.%s" % t, "%d field count; Block ID = %d" % (count, self.n + 2 + i)]
            self.fields(flds, '"160"', t, out, counts, fixed)

    def block(self, out, t, name, values, lists=None):
        """One block with the given value lines; lists: repeat group -> entry values."""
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
                out.append(values.get(f.name, ""))

    def can_blocks(self, out):
        self.block(out, "ZEPH", "_MASTER.ZEPH", {})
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

    def input_constants(self, t):
        """A constant for every input of the type that has no default."""
        return {f.name: "0.0" if f.type == "A" else "FALSE" if f.type == "B" else "0"
                for f in self.templates[t] if not f.group and "<" in f.dir and not f.dflt}

    def canopen_blocks(self, out):
        """Four CANopen ports of 16 devices each (a network holds at most 255 receive rows), cycling over the
        types that code without a prompt, and a CO_SDO each."""
        self.block(out, "ZEPH", "_MASTER.ZEPH", {})
        self.block(out, "ZEPH_MAIN", "_MASTER.MAIN", {"CAN_0%d" % p: "CO.PORT%d" % p for p in range(1, 5)})
        for p in range(1, 5):
            self.block(out, "CAN_PORT", "CO.PORT%d" % p, {"RATEGRP": '"10"'}, {"RPT": ["CO.NET%d" % p]})
            t = ("CO_KVQ", "CO_ZMR", "CO_MORVIX", "CO_KVQ")[p - 1]
            devices = [("CO%d.%s%d" % (p, t, i), t) for i in range(16)]
            sdo = "CO%d.SDO" % p
            self.block(out, "COPEN_NTW", "CO.NET%d" % p, {"RATEGRP": '"10"', "CAN_NTW_EN": "TRUE", "NODE_ID": "1"},
                       {"RPTpdo": [d for d, _ in devices], "RPTnmt": [sdo]})
            for i, (d, t) in enumerate(devices):
                self.block(out, t, d, dict(self.input_constants(t), RATEGRP='"10"', NODE_ID=str(i % 31 + 1)))
            self.block(out, "CO_SDO", sdo, {"RATEGRP": '"10"', "NODE_ID": "9"},
                       {"RPTw": ["CO%d.WI" % p], "RPTr": ["CO%d.RA" % p]})
            self.block(out, "WRITE_I", "CO%d.WI" % p, {"IIN": "0"})
            self.block(out, "READ_A", "CO%d.RA" % p, {})

    def node_blocks(self, out):
        """Four CANopen ports of 80 RTD nodes of eight channels each."""
        self.block(out, "ZEPH", "_MASTER.ZEPH", {})
        self.block(out, "ZEPH_MAIN", "_MASTER.MAIN", {"CAN_0%d" % p: "IO.PORT%d" % p for p in range(1, 5)})
        for p in range(1, 5):
            self.block(out, "CAN_PORT", "IO.PORT%d" % p, {"RATEGRP": '"10"'}, {"RPT": ["IO.NET%d" % p]})
            nodes = ["IO%d.N%d" % (p, i) for i in range(80)]
            self.block(out, "COPEN_NTW", "IO.NET%d" % p, {"RATEGRP": '"20"', "CAN_NTW_EN": "TRUE", "NODE_ID": "1"},
                       {"RPTpdo": nodes})
            for i, node in enumerate(nodes):
                chans = ["%s_C%d" % (node, k) for k in range(1, 9)]
                vals = dict(self.input_constants("JV_RTD_8C"), NODE_ID=str(i + 2))
                vals.update({"CH_%d" % k: c for k, c in enumerate(chans, 1)})
                self.block(out, "JV_RTD_8C", node, vals)
                for k, c in enumerate(chans):
                    self.block(out, "JV_RTD", c, dict(self.input_constants("JV_RTD"), RATEGRP=RATES[1 + k % 5]))

    def write(self, base, modbus=0):
        out = ["%% QEL 3.11%% 09/22/16 17:01:18", "SID File = From QEL, same namespace", "END_HDR_INFO",
               "SYS_INFO", "_MASTER._SYS_INFO", "48 field count; Block ID = 1",
               '"BENCH"', "FALSE", "", "FALSE", "FALSE", "FALSE", "FALSE",
               "1", "2", "3", "4", "5", "6", "0", "0", str(max(50, self.n // 800)), "0.0"]
        for i in range(self.n):
            t = self.types[i % len(self.types)]
            rate = RATES[(i * 7 // max(1, self.n // 50)) % len(RATES)]
            name = "S%d.%s_%d" % (i // 500, t, i)
            flds = self.templates[t]
            count = sum(1 for f in flds if f.record())
            out += [t, name, "%d field count; Block ID = %d" % (count, i + 2)]
            self.fields(flds, rate, name, out)
            for f in flds:
                if f.name == t and ">" in f.dir and f.type == "A":
                    self.outputs[rate].append(name + "." + f.name)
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
