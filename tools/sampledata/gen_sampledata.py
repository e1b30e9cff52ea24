#!/usr/bin/env python3
"""Writes the sample drive data under data/dat/.

    python3 tools/sampledata/gen_sampledata.py [--out DIR]

DIR defaults to data/dat of the repository.  Everything below DIR is
replaced: the catalogue Inverter.ini and one folder per type and CPU version
with Info.ini, the definition files <T>(Eng|Jap|Ger).inv and the capacity
files <T><form>.cap.  The output is the same on every run.  data/README.md
describes what the data exercises.
"""

import argparse
import os
import shutil
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from params import UNITS, build            # noqa: E402
from monitor import ALARMS, items_for, trips_for  # noqa: E402

LANGS = ('Eng', 'Jap', 'Ger')

# ----------------------------------------------------------------- types
TYPE_CODES = [('QRA1', 21), ('QRB9', 47), ('QRC5', 33), ('QRC5E', 33),
              ('QRH7', 65), ('QRD2', 58)]

# form name -> (form code, kW x100, volts, rated current x10, carrier x10,
#   max carrier x10, standard ramp x100, standard boost x10, braking
#   resistance x10, braking resistor kW x100, stator resistance x1000,
#   rated slip x100, no-load current %, rated speed)
FORMS = {
    'QRA1': {
        '-2004': (1, 40, 200, 33, 120, 160, 1000, 60, 2000, 12, 5200, 500, 60, 1710),
        '-2007': (2, 75, 200, 48, 120, 160, 1000, 60, 2000, 12, 2900, 450, 55, 1720),
        '-2015': (3, 150, 200, 80, 120, 160, 1000, 50, 750, 24, 1400, 400, 50, 1730),
        '-2022': (4, 220, 200, 110, 120, 160, 1000, 50, 750, 24, 900, 370, 45, 1740),
        '-4015': (11, 150, 400, 41, 120, 160, 1000, 50, 3000, 24, 5600, 400, 50, 1730),
    },
    'QRC5': {
        '-2007': (2, 75, 200, 48, 120, 160, 1000, 60, 2000, 12, 2900, 450, 55, 1720),
        '-2015': (3, 150, 200, 80, 120, 160, 1000, 50, 750, 24, 1400, 400, 50, 1730),
        '-2037': (5, 370, 200, 175, 120, 160, 1000, 30, 400, 44, 500, 330, 40, 1750),
        '-4022': (14, 220, 400, 55, 120, 160, 1000, 40, 2000, 24, 3600, 370, 45, 1740),
    },
    'QRC5E': {
        '-2015': (3, 150, 200, 80, 120, 160, 1000, 50, 750, 24, 1400, 400, 50, 1730),
        '-2037': (5, 370, 200, 175, 120, 160, 1000, 30, 400, 44, 500, 330, 40, 1750),
        '-4022': (14, 220, 400, 55, 120, 160, 1000, 40, 2000, 24, 3600, 370, 45, 1740),
        '-4037': (15, 370, 400, 91, 120, 160, 1000, 30, 1600, 44, 2000, 330, 40, 1750),
    },
    'QRH7': {
        '-4055': (21, 550, 400, 130, 80, 150, 2000, 20, 1000, 88, 1200, 300, 38, 1760),
        '-4075': (22, 750, 400, 170, 80, 150, 2000, 20, 800, 88, 900, 280, 36, 1765),
        '-4110': (23, 1100, 400, 230, 80, 120, 3000, 15, 550, 176, 600, 250, 34, 1770),
        '-4150': (24, 1500, 400, 310, 80, 120, 3000, 15, 400, 176, 450, 230, 32, 1775),
    },
    'QRB9': {
        '-2037': (5, 370, 200, 175, 100, 160, 1000, 30, 400, 44, 500, 330, 40, 1750),
        '-4037': (15, 370, 400, 91, 100, 160, 1000, 30, 1600, 44, 2000, 330, 40, 1750),
        '-4055': (16, 550, 400, 130, 100, 150, 2000, 20, 1000, 88, 1200, 300, 38, 1760),
        'S-4022': (142, 220, 400, 55, 120, 160, 1000, 40, 2000, 24, 3600, 370, 45, 1740),
    },
    # in the catalogue only: no data folder
    'QRD2': {
        '-2004': (1,), '-2007': (2,),
    },
}

# variant key -> folder settings
VARIANTS = {
    'A2': dict(type='QRA1', cpu='V020', forms=['-2004', '-2007', '-2015', '-4015'],
               checksum=0x3A71, quote='needed', crlf=False),
    'A3': dict(type='QRA1', cpu='V030', forms=['-2004', '-2007', '-2015', '-2022', '-4015'],
               checksum=0x41C9, quote='needed', crlf=False),
    'B': dict(type='QRB9', cpu='V310', forms=['-2037', '-4037', '-4055', 'S-4022'],
              checksum=0xC0F7, quote='names', crlf=True),
    'C': dict(type='QRC5', cpu='V110', forms=['-2007', '-2015', '-2037', '-4022'],
              checksum=0x7D02, quote='all', crlf=False),
    'E': dict(type='QRC5E', cpu='V120', forms=['-2015', '-2037', '-4022', '-4037'],
              checksum=0x8E14, quote='all', crlf=False),
    'H': dict(type='QRH7', cpu='V105', forms=['-4055', '-4075', '-4110', '-4150'],
              checksum=0x5B36, quote='needed', crlf=False, spaced=True),
}

# [Setup] of Info.ini; None: key left out
SETUP = {
    'A2': dict(Disp=None, Unit=0, Option1=0, Option2=0, MLD_flt=0, MLD_ID='-'),
    'A3': dict(Disp='0*', Unit=0, Option1=0, Option2=0, MLD_flt=0, MLD_ID='-'),
    'B': dict(Disp='0*', Unit=1, Option1=1, Option2=1, MLD_flt=0, MLD_ID='-'),
    'C': dict(Disp='0*', Unit=1, Option1=0, Option2=0, MLD_flt=1, MLD_ID='MVN-QRC5'),
    'E': dict(Disp='A0', Unit=1, Option1=1, Option2=0, MLD_flt=1, MLD_ID='MVN-QRC5E'),
    'H': dict(Disp='0*', Unit=0, Option1=0, Option2=1, MLD_flt=0, MLD_ID='-'),
}

_PARA = [('Para_Protocol', '0807'), ('Para_Baudrate', '0800'),
         ('Para_Parity', '0801'), ('Para_InvNo', '0802')]
DEF_COMMS = {
    # every key
    'A2': [('Protocol', 0), ('Protocol_B', 0), ('Baudrate', 1), ('Baudrate_B', 3),
           ('Parity', 1), ('Parity_B', 0), ('InvNo', 0), ('InvNo_B', 0)] + _PARA,
    'A3': [('Protocol', 0), ('Protocol_B', 0), ('Baudrate', 1), ('Baudrate_B', 3),
           ('Parity', 1), ('Parity_B', 0), ('InvNo', 0), ('InvNo_B', 0)] + _PARA,
    # "Baudrate" missing
    'C': [('Protocol', 0), ('Protocol_B', 0), ('Baudrate_B', 3),
          ('Parity', 1), ('Parity_B', 0), ('InvNo', 0), ('InvNo_B', 0)] + _PARA,
    # every "Para_" key "-"
    'E': [('Protocol', 0), ('Protocol_B', 0), ('Baudrate', 1), ('Baudrate_B', 3),
          ('Parity', 1), ('Parity_B', 0), ('InvNo', 0), ('InvNo_B', 0),
          ('Para_Protocol', '-'), ('Para_Baudrate', '-'), ('Para_Parity', '-'),
          ('Para_InvNo', '-')],
    # "Fixed" entries (protocol 1 is applied, parity 0 is not)
    'H': [('Protocol', 1), ('Protocol_B', 0), ('Baudrate', 2), ('Baudrate_B', 3),
          ('Parity', 0), ('Parity_B', 0), ('InvNo', 1), ('InvNo_B', 0),
          ('Para_Protocol', 'Fixed'), ('Para_Baudrate', '0800'),
          ('Para_Parity', 'Fixed(none)'), ('Para_InvNo', '0802')],
    # some but not all "Para_" keys "-"
    'B': [('Protocol', 0), ('Protocol_B', 0), ('Baudrate', 0), ('Baudrate_B', 3),
          ('Parity', 1), ('Parity_B', 0), ('InvNo', 0), ('InvNo_B', 0),
          ('Para_Protocol', '0807'), ('Para_Baudrate', '0800'),
          ('Para_Parity', '0801'), ('Para_InvNo', '-')],
}

FREQ_COMM_NO = [('QRA1', 'FA01'), ('QRC5', 'FA01'), ('QRC5E', 'FA01'), ('QRH7', 'FA05')]
TYPE_IDENT = {33: [('Ident', '0099'), ('Typ_1', 'QRC5'), ('Typ_2', 'QRC5E')]}

# definition lines written with 16 fields (no quick field)
FIELDS16 = {
    'A2': {'0018', '0261', '0504', '0735', '0880', 'FE73'},
    'A3': {'0018', '0261', '0504', '0735', '0880', 'FE73'},
    'B': {'0006', '0295', '0634', '0880', 'FC10'},
    'C': {'0008', '0146', '0700', '0880', 'FB72'},
    'E': {'0008', '0146', '0700', 'A027', 'FB72'},
    'H': {'0018', '0312', '0721', '0880', 'FE39'},
}
# lines whose TMul, Mul and Memory fields are written empty
EMPTY3 = {
    'A2': {'0008', '0261', '0732'},
    'A3': {'0008', '0261', '0732'},
    'B': {'0008', '0312', '0732'},
    'C': {'0001', '0312', '0732'},
    'E': {'0001', '0312', '0732'},
    'H': {'0008', '0261', '0732'},
}
# lines whose Memory field only is written empty
EMPTYMEM = {
    'A2': {'0105', '0602'}, 'A3': {'0105', '0602'}, 'B': {'0105', '0602'},
    'C': {'0105', '0602'}, 'E': {'0105', '0602'}, 'H': {'0105', '0602'},
}


def cpu_number(cpu):
    return int(cpu[1:])


def typecode(name):
    return dict(TYPE_CODES)[name]


def folder(v):
    return '%s(%s)' % (VARIANTS[v]['type'], VARIANTS[v]['cpu'])


# ------------------------------------------------------ definition lines
def text_field(s, style, kind):
    if s == '':
        return ''          # never '""' (a doubled quote is read specially)
    need = (',' in s) or (' ' in s)
    if style == 'all' or need or (style == 'names' and kind == 'name'):
        return '"%s"' % s
    return s


def ref_or_num(x):
    return x if isinstance(x, str) else str(x)


def def_fields(v, p, lang):
    style = VARIANTS[v]['quote']
    li = LANGS.index(lang)
    d_index = '1' if isinstance(p.default, str) else '0'
    h_index = '1' if isinstance(p.high, str) else '0'
    if isinstance(p.low, str):
        l_index, low = ('-1', p.low[1:]) if p.low.startswith('-') else ('1', p.low)
    else:
        l_index, low = '0', str(p.low)
    signed = l_index == '-1' or (not isinstance(p.low, str) and p.low < 0)
    tmul, mul, mem = p.tmul, str(p.mul), p.mem
    if p.com in EMPTY3[v]:
        assert p.tmul == '#' and p.mem == 'EEP'
        tmul, mul, mem = '', '', ''
    if p.com in EMPTYMEM[v]:
        assert p.mem == 'EEP'
        mem = ''
    f = [p.com, d_index, ref_or_num(p.default),
         text_field(p.names[li], style, 'name'),
         text_field(p.title, style, 'title'),
         text_field(UNITS[p.unit][li], style, 'unit'),
         str(p.byte), '1' if signed else '0',
         h_index, ref_or_num(p.high), l_index, low,
         tmul, mul, mem, str(p.flag)]
    if p.com not in FIELDS16[v]:
        f.append(str(p.quick))
    else:
        assert p.quick == 0
    return f


def def_lines(v, params, lang):
    lines = []
    for i, p in enumerate(params):
        f = def_fields(v, p, lang)
        sep = ', ' if VARIANTS[v].get('spaced') and i % 9 == 4 else ','
        lines.append(sep.join(f))
    return lines


# ------------------------------------------------------------ capacity
def cap_lines(v, form):
    t = VARIANTS[v]['type']
    (code, kw, volts, amps, carrier, cmax, ramp, boost, dbr, dbkw, r1, slip,
     noload, rpm) = FORMS[t][form]
    size = '%.2fkW' % (kw / 100.0)
    rows = []
    if v != 'H':
        rows.append(('FB05', [], code))
    rows += [
        ('FB58', [size], code),
        ('FE70', ['"Rated current, A"'], amps),
        ('FE71', [], volts),
        ('FB20', [size, '%.2fs' % (ramp / 100.0)], ramp),
        ('FB21', [size], boost),
        ('FB22', [size], cmax),
        ('FB60', ['"Reserved, option board"'], 0),   # not in the definitions
        ('0300', [size, 'carrier'], carrier),
        ('0040', [size], volts * 10),
        ('0308', [size], dbr),
        ('0309', [size], dbkw),
        ('0405', [size], kw),
        ('0410', [size], r1),
        ('0412', [size], slip),
        ('0416', [size], noload),
        ('0417', [size], rpm),
    ]
    out = []
    for i, (com, mid, val) in enumerate(rows):
        if v in ('C', 'E'):
            mid = []           # two fields only
        elif v == 'H' and i % 2:
            mid = [m for m in mid if not m.startswith('"')]
        out.append(','.join([com] + mid + [str(val)]))
    return out


def cap_values(v, form):
    vals = {}
    for line in cap_lines(v, form):
        f, _ = split_fields(line)
        vals[f[0]] = f[-1]
    return vals


def split_fields(line):
    """Field splitting of definition and capacity lines: commas outside
    double quotes separate; white space outside quotes is dropped. Also
    tells whether a quote was left open."""
    fields, cur, inq = [], [], False
    for ch in line:
        if ch == '"':
            inq = not inq
        elif ch == ',' and not inq:
            fields.append(''.join(cur))
            cur = []
        elif inq or not ch.isspace():
            cur.append(ch)
    fields.append(''.join(cur))
    return fields, inq


# ------------------------------------------------------------ Info.ini
def info_ini(v, params):
    t = VARIANTS[v]['type']
    cpu = VARIANTS[v]['cpu']
    quick = sum(1 for p in params if p.quick)
    out = ['[Info]', 'Type=%s' % t, 'Cpu=%s' % cpu, '', '[Setup]']
    s = SETUP[v]
    if s['Disp'] is not None:
        out.append('Disp=%s' % s['Disp'])
    out.append('Quick=%d' % quick)
    for k in ('Unit', 'Option1', 'Option2', 'MLD_flt', 'MLD_ID'):
        out.append('%s=%s' % (k, s[k]))
    out += ['', '[Disp CV]']
    out += ['%s=%s' % (p.com, p.cv) for p in params if p.cv]
    out += ['', '[Def Comms]']
    out += ['%s=%s' % kv for kv in DEF_COMMS[v]]
    coms = {p.com for p in params}
    items = items_for(v, coms)
    for li, lang in enumerate(LANGS):
        out += ['', '[%s Monitor (%s)]' % (t, lang)]
        out += ['%s=%s' % (key, names[li]) for key, names, _, _ in items]
    out += ['', '[%s Monitor Unit]' % t]
    out += ['%02d%s=%s' % (n, base, alt) for n, (_, _, base, alt) in enumerate(items, 1)]
    for li, lang in enumerate(LANGS):
        out += ['', '[%s Alarm (%s)]' % (t, lang)]
        out += ['Bit%d=%s' % (n, a[li]) for n, a in enumerate(ALARMS)]
    for li, lang in enumerate(LANGS):
        out += ['', '[%s Trip (%s)]' % (t, lang)]
        out += ['%d=%s %s' % (code, mn, names[li]) for code, mn, names in trips_for(v)]
    return out


# ------------------------------------------------------- Inverter.ini
def inverter_ini():
    out = ['[Type]'] + ['%s=%d' % tc for tc in TYPE_CODES]
    for t, _ in TYPE_CODES:
        out += ['', '[%s]' % t]
        out += ['%s=%d' % (f, d[0]) for f, d in FORMS[t].items()]
    for code, kv in TYPE_IDENT.items():
        out += ['', '[Type_Ident_%d]' % code] + ['%s=%s' % x for x in kv]
    out += ['', '[Freq Comm No]'] + ['%s=%s' % x for x in FREQ_COMM_NO]
    return out


# ------------------------------------------------ ignored folder XRZ3
XRZ3_INFO = ['[Info]', 'Type=XRZ3', 'Cpu=V010', '', '[Setup]', 'Disp=0*', 'Quick=0']
XRZ3_INV = [
    '0000,0,0,Command mode selection,CMOd,,2,0,0,2,0,0,#,1,EEP,0,0',
    '0001,0,6000,Maximum frequency,FH,Hz,2,0,0,40000,0,3000,#.##,100,EEP,0,0',
    '0998,0,1,Special setting identification 1,F998,,2,0,0,9,0,0,#,1,EEP,1,0',
    '0999,0,2,Special setting identification 2,F999,,2,0,0,9,0,0,#,1,EEP,1,0',
]


# ---------------------------------------------------------------- main
def write(path, lines, crlf=False):
    eol = '\r\n' if crlf else '\n'
    with open(path, 'w', encoding='utf-8', newline='') as f:
        f.write(eol.join(lines) + eol)


def params_of(v):
    t = VARIANTS[v]['type']
    return build(v, typecode(t), cpu_number(VARIANTS[v]['cpu']),
                 VARIANTS[v]['checksum'])


def generate(out_dir):
    if os.path.isdir(out_dir):
        shutil.rmtree(out_dir)
    os.makedirs(out_dir)
    write(os.path.join(out_dir, 'Inverter.ini'), inverter_ini())
    for v in VARIANTS:
        t = VARIANTS[v]['type']
        d = os.path.join(out_dir, folder(v))
        os.makedirs(d)
        params = params_of(v)
        write(os.path.join(d, 'Info.ini'), info_ini(v, params))
        for lang in LANGS:
            crlf = VARIANTS[v]['crlf'] and lang == 'Eng'
            write(os.path.join(d, '%s(%s).inv' % (t, lang)),
                  def_lines(v, params, lang), crlf)
        for form in VARIANTS[v]['forms']:
            write(os.path.join(d, '%s%s.cap' % (t, form)), cap_lines(v, form))
    d = os.path.join(out_dir, 'XRZ3(V010)')
    os.makedirs(d)
    write(os.path.join(d, 'Info.ini'), XRZ3_INFO)
    write(os.path.join(d, 'XRZ3(Eng).inv'), XRZ3_INV)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--out', default=os.path.join(here, '..', '..', 'data', 'dat'))
    args = ap.parse_args()
    generate(os.path.normpath(args.out))


if __name__ == '__main__':
    main()
