#!/usr/bin/env python3
"""Checks the drive data under data/dat/ (or --dat DIR) the way the program
reads it: catalogue, data folders, Info.ini, definition and capacity files.

    python3 tools/sampledata/check_sampledata.py [--dat DIR]

Prints one line per problem and a summary per folder; exits 1 on problems.
"""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_sampledata import split_fields  # noqa: E402

LANGS = ('Eng', 'Jap', 'Ger')
TMULS = {'#': 1, '#.#': 10, '#.##': 100, '#.###': 1000, '#.x': 10,
         '#.xx': 100, '#.xxx': 1000, '#.#x': 100, '#.#xx': 1000,
         '#.##x': 1000}
REQUIRED = ['0000', '0630', '0998', '0999', 'FA10', 'FA11', 'FB05', 'FB07',
            'FB58', 'FB72', 'FB91', 'FC10', 'FC90', 'FC91', 'FE08', 'FE10',
            'FE11', 'FE12', 'FE13', 'FE14', 'FE70', 'FE71', 'FE73']
BITS16 = ['0000', '0998', '0999', 'FB05', 'FB07', 'FB91', 'FE08']
COLS = ['ComNo', 'DIndex', 'Default', 'FName', 'FTitle', 'Unit', 'Byte',
        'Sign', 'HIndex', 'High', 'LIndex', 'Low', 'TMul', 'Mul', 'Memory',
        'Flag', 'Quick']
# known on purpose: QRB9 lists monitor item FE42, which it does not define
ABSENT_ITEMS = {'QRB9': {'FE42'}}

problems = []


def bad(where, msg):
    problems.append('%s: %s' % (where, msg))


# ------------------------------------------------------------- reading
def read_raw(path):
    with open(path, 'rb') as f:
        return f.read()


def text_lines(path, where, allow_crlf=False):
    raw = read_raw(path)
    if raw.startswith(b'\xef\xbb\xbf'):
        bad(where, 'byte-order mark')
    try:
        text = raw.decode('utf-8')
    except UnicodeDecodeError:
        bad(where, 'not UTF-8')
        text = raw.decode('latin-1')
    crlf = '\r\n' in text
    if crlf and not allow_crlf:
        bad(where, 'CR LF line ends')
    if crlf:
        if text.replace('\r\n', '').count('\r') or text.replace('\r\n', '').count('\n'):
            bad(where, 'mixed line ends')
        text = text.replace('\r\n', '\n')
    if '\r' in text:
        bad(where, 'stray CR')
    if not text.endswith('\n'):
        bad(where, 'no line end after the last line')
    return text[:-1].split('\n') if text.endswith('\n') else text.split('\n'), crlf


def load_row(line):
    """The loader's column assignment: returns (row dict, field count)."""
    fields, open_quote = split_fields(line)
    n = len(fields)
    row = {c: '' for c in COLS}
    for i, v in enumerate(fields[:17]):
        row[COLS[i]] = v
    if n == 16:
        row['Quick'] = '0'
    for i, d in ((12, '#'), (13, '1'), (14, '-')):
        if i < n - 1 and row[COLS[i]] == '':
            row[COLS[i]] = d
    return row, n, open_quote


def read_ini(path, where):
    lines, _ = text_lines(path, where)
    secs, order, cur = {}, [], None
    for ln in lines:
        s = ln.strip()
        if not s:
            continue
        if s.startswith('[') and s.endswith(']'):
            cur = s[1:-1]
            if cur.lower() in (k.lower() for k in secs):
                bad(where, 'section [%s] twice' % cur)
            secs[cur] = []
            order.append(cur)
            continue
        if cur is None or '=' not in s:
            bad(where, 'stray line %r' % s)
            continue
        k, v = s.split('=', 1)
        if k.lower() in (x[0].lower() for x in secs[cur]):
            bad(where, 'key %s twice in [%s]' % (k, cur))
        secs[cur].append((k, v))
    return secs


def sec(ini, name):
    for k, v in ini.items():
        if k.lower() == name.lower():
            return v
    return None


def key(ini, section, k, default=None):
    s = sec(ini, section)
    if s is None:
        return default
    for kk, v in s:
        if kk.lower() == k.lower():
            return v
    return default


# ------------------------------------------------------------ checking
def is_com(s):
    return re.fullmatch(r'[0-9A-F]{4}', s) is not None


def check_definitions(where, path, allow_crlf):
    lines, crlf = text_lines(path, where, allow_crlf)
    rows = []
    for n, line in enumerate(lines):
        w = '%s line %d' % (where, n + 1)
        if len(line) < 7:
            bad(w, 'shorter than 7 characters (ends the definitions)')
            break
        if '""' in line:
            bad(w, 'doubled double quote')
        row, nf, open_quote = load_row(line)
        if open_quote:
            bad(w, 'unbalanced quote')
        if nf not in (16, 17):
            bad(w, '%d fields' % nf)
        rows.append((row, nf))
    return rows, crlf


def resolver(rows_by_com, where):
    def resolve(com, seen=()):
        if com in seen:
            bad(where, 'default reference loop %s' % ' -> '.join(seen + (com,)))
            return None
        r = rows_by_com.get(com)
        if r is None:
            bad(where, 'reference to missing %s' % com)
            return None
        if r['DIndex'] == '0':
            return int(r['Default'])
        if r['DIndex'] == '1':
            return resolve(r['Default'], seen + (com,))
        bad(where, '%s DIndex %s' % (com, r['DIndex']))
        return None

    def depth(com):
        d = 0
        while rows_by_com[com]['DIndex'] == '1':
            com = rows_by_com[com]['Default']
            d += 1
        return d
    return resolve, depth


def check_folder(dat, name, catalogue, summary):
    where = name
    d = os.path.join(dat, name)
    m = re.fullmatch(r'(.+)\((V\d+)\)', name)
    t, cpu = m.group(1), m.group(2)
    info = read_ini(os.path.join(d, 'Info.ini'), name + '/Info.ini')
    if key(info, 'Info', 'Type') != t or key(info, 'Info', 'Cpu') != cpu:
        bad(where, 'Info Type/Cpu do not match the folder')
    disp = key(info, 'Setup', 'Disp', '0*')
    quick_n = int(key(info, 'Setup', 'Quick', '0'))
    for k in ('Unit', 'Option1', 'Option2', 'MLD_flt', 'MLD_ID'):
        if key(info, 'Setup', k) is None:
            bad(where, 'Setup %s missing' % k)

    # definition files
    langs = {}
    crlf_files = []
    for lang in LANGS:
        p = os.path.join(d, '%s(%s).inv' % (t, lang))
        rows, crlf = check_definitions('%s/%s(%s).inv' % (name, t, lang), p, True)
        if crlf:
            crlf_files.append('%s/%s(%s).inv' % (name, t, lang))
        langs[lang] = rows
    eng = [r for r, _ in langs['Eng']]
    if not 250 <= len(eng) <= 400:
        bad(where, '%d parameters' % len(eng))
    for lang in ('Jap', 'Ger'):
        other = langs[lang]
        if len(other) != len(eng):
            bad(where, '%s has %d lines, Eng %d' % (lang, len(other), len(eng)))
            continue
        differ = 0
        for i, ((a, na), (b, nb)) in enumerate(zip(langs['Eng'], other)):
            if na != nb:
                bad(where, '%s line %d field count differs' % (lang, i + 1))
            for c in COLS:
                if c in ('FName', 'Unit'):
                    continue
                if a[c] != b[c]:
                    bad(where, '%s line %d %s differs: %r / %r' % (lang, i + 1, c, a[c], b[c]))
            if a['FName'] != b['FName']:
                differ += 1
            if lang == 'Jap' and all(ord(ch) < 128 for ch in b['FName']):
                bad(where, 'Jap line %d name is ASCII only: %s' % (i + 1, b['FName']))
        if differ < len(eng) * 0.9:
            bad(where, '%s: only %d names translated' % (lang, differ))

    by_com = {}
    for i, r in enumerate(eng):
        c = r['ComNo']
        if not is_com(c):
            bad(where, 'ComNo %r' % c)
        if c in by_com:
            bad(where, 'ComNo %s twice' % c)
        by_com[c] = r
    coms = [r['ComNo'] for r in eng]
    if coms != sorted(coms, key=lambda x: int(x, 16)):
        bad(where, 'communication numbers not ascending')
    for c in REQUIRED:
        if c not in by_com:
            bad(where, '%s missing' % c)
    for c in BITS16:
        if c in by_com and by_com[c]['Byte'] == '4':
            bad(where, '%s is 32-bit' % c)
    if by_com.get('0998', {}).get('Default') != '1' or by_com.get('0999', {}).get('Default') != '2':
        bad(where, '0998/0999 defaults not 1/2')

    # display limit, maintenance titles, quick
    limit = -1
    for i, c in enumerate(coms):
        if c[0] == '0' or (disp != '0*' and c[:2] == disp):
            limit = i
    for i, r in enumerate(eng):
        maint = r['FTitle'].startswith('Fb') or r['FTitle'] == ''
        if i <= limit and maint:
            bad(where, '%s maintenance title inside the display limit' % r['ComNo'])
        if i > limit and not maint:
            bad(where, '%s ordinary title after the display limit' % r['ComNo'])
    quick = [r for r in eng if r['Quick'] not in ('0', '')]
    if len(quick) != quick_n:
        bad(where, 'Setup Quick %d but %d quick members' % (quick_n, len(quick)))
    if any(eng.index(r) > limit for r in quick):
        bad(where, 'quick member beyond the display limit')

    # fields
    tmuls = set()
    feats = dict(f16=0, empty=0, ram=0, flag1=0, b32=0, signed=0, href=0,
                 lref=0, lneg=0, dref=0, quoted_comma=0)
    for lang in LANGS:
        for r, nf in langs[lang]:
            if ',' in r['FName']:
                feats['quoted_comma'] += 1
    for (r, nf) in langs['Eng']:
        c = r['ComNo']
        if nf == 16:
            feats['f16'] += 1
        tm, mul = r['TMul'], r['Mul']
        tmuls.add(tm)
        if tm not in TMULS:
            bad(where, '%s TMul %r' % (c, tm))
        elif str(TMULS[tm]) != mul:
            bad(where, '%s TMul %s with Mul %s' % (c, tm, mul))
        if r['Memory'] == '-':
            feats['empty'] += 1
        if r['Memory'] == 'RAM':
            feats['ram'] += 1
        if r['Flag'] == '1':
            feats['flag1'] += 1
        elif r['Flag'] != '0':
            bad(where, '%s Flag %r' % (c, r['Flag']))
        if r['Byte'] == '4':
            feats['b32'] += 1
        for col in ('DIndex', 'HIndex'):
            if r[col] not in ('0', '1'):
                bad(where, '%s %s %r' % (c, col, r[col]))
        if r['LIndex'] not in ('0', '1', '-1'):
            bad(where, '%s LIndex %r' % (c, r['LIndex']))
        if r['HIndex'] == '1':
            feats['href'] += 1
            if r['High'] not in by_com:
                bad(where, '%s High names missing %s' % (c, r['High']))
        if r['LIndex'] == '1':
            feats['lref'] += 1
        if r['LIndex'] == '-1':
            feats['lneg'] += 1
        if r['LIndex'] != '0' and r['Low'] not in by_com:
            bad(where, '%s Low names missing %s' % (c, r['Low']))
        if r['LIndex'] == '0' and int(r['Low']) < 0:
            feats['signed'] += 1
        if r['DIndex'] == '1':
            feats['dref'] += 1
        signed = r['LIndex'] == '-1' or (r['LIndex'] == '0' and int(r['Low']) < 0)
        if r['Sign'] != ('1' if signed else '0'):
            bad(where, '%s Sign %s' % (c, r['Sign']))
    if set(TMULS) - tmuls:
        bad(where, 'TMul patterns missing: %s' % sorted(set(TMULS) - tmuls))
    for f, n in feats.items():
        if n == 0:
            bad(where, 'no line with feature %s' % f)

    resolve, depth = resolver(by_com, where)
    chains = [depth(c) for c in coms if by_com[c]['DIndex'] == '1']
    if not chains or max(chains) < 2:
        bad(where, 'no default chain of length 2')

    # capacity files
    caps = sorted(f for f in os.listdir(d) if f.endswith('.cap'))
    forms = [f[len(t):-4] for f in caps]
    if not 3 <= len(forms) <= 5:
        bad(where, '%d forms' % len(forms))
    cat_forms = dict(sec(catalogue, t) or [])
    type_code = key(catalogue, 'Type', t)
    cap_com_all = set()
    for form, fn in zip(forms, caps):
        w = '%s/%s' % (name, fn)
        if not (form.startswith('-') or form.startswith('S-')):
            bad(w, 'form name %r' % form)
        volt = form[2] if form.startswith('S') else form[1]
        if form not in cat_forms:
            bad(w, 'form not in the catalogue')
        lines, _ = text_lines(os.path.join(d, fn), w)
        vals = {}
        unknown = 0
        for ln in lines:
            if ln == '':
                bad(w, 'empty line')
                break
            f, _ = split_fields(ln)
            com, val = f[0], f[-1]
            int(val)
            if com not in by_com:
                unknown += 1
            else:
                vals[com] = val
            cap_com_all.add(com)
        if unknown != 1:
            bad(w, '%d capacity lines for absent numbers (want 1)' % unknown)
        if 'FE71' in vals and int(vals['FE71']) != int(volt) * 100:
            bad(w, 'FE71 %s does not match voltage digit %s' % (vals['FE71'], volt))
        code = cat_forms.get(form)
        if type_code == '65':
            if vals.get('FB58') != code:
                bad(w, 'FB58 %s, form code %s' % (vals.get('FB58'), code))
        elif vals.get('FB05') != code:
            bad(w, 'FB05 %s, form code %s' % (vals.get('FB05'), code))
        # load this form and check every default against its limits
        rows = {c: dict(r) for c, r in by_com.items()}
        for c, v in vals.items():
            rows[c]['Default'] = v
        res, _ = resolver(rows, w)
        for c in coms:
            r = rows[c]
            dv = res(c)
            hi = res(r['High']) if r['HIndex'] != '0' else int(r['High'])
            if r['LIndex'] == '0':
                lo = int(r['Low'])
            else:
                lo = res(r['Low'])
                if r['LIndex'] == '-1':
                    lo = -lo
            if None in (dv, hi, lo):
                continue
            if not lo <= dv <= hi:
                bad(w, '%s default %d outside %d..%d' % (c, dv, lo, hi))
            top = 0xFFFFFFFF if r['Byte'] == '4' else 0xFFFF
            if hi > top or (lo < 0 and hi > top // 2) or lo < -(top // 2) - 1:
                bad(w, '%s limits %d..%d do not fit the width' % (c, lo, hi))
    if type_code != '65':
        if by_com['FB07']['Default'] != type_code:
            bad(where, 'FB07 default %s, type code %s' % (by_com['FB07']['Default'], type_code))
    else:
        if by_com['FB07']['Default'] != '0' or by_com['FB05']['Default'] != '65':
            bad(where, 'type 65: FB07 should be 0 and FB05 65')
    if by_com['FE08']['Default'] != str(int(cpu[1:])):
        bad(where, 'FE08 default %s for %s' % (by_com['FE08']['Default'], cpu))
    cap_refs = sorted(c for c in coms if by_com[c]['DIndex'] == '1'
                      and by_com[c]['Default'] in cap_com_all)
    if not cap_refs:
        bad(where, 'no default refers to a capacity parameter')

    # Info.ini sections
    for c, v in sec(info, 'Disp CV') or []:
        if c not in by_com or v not in ('C', 'V'):
            bad(where, 'Disp CV %s=%s' % (c, v))
    dc = dict(sec(info, 'Def Comms') or [])
    for k in ('Para_Protocol', 'Para_Baudrate', 'Para_Parity', 'Para_InvNo'):
        v = dc.get(k, '-')
        if v != '-' and 'Fixed' not in v and v not in by_com:
            bad(where, '%s=%s not a parameter' % (k, v))
    items = None
    for lang in LANGS:
        it = sec(info, '%s Monitor (%s)' % (t, lang))
        if not it:
            bad(where, 'no monitor items for %s' % lang)
            continue
        keys = [k for k, _ in it]
        if items is None:
            items = keys
        elif keys != items:
            bad(where, 'monitor items of %s differ' % lang)
        al = sec(info, '%s Alarm (%s)' % (t, lang)) or []
        if len(al) != 16:
            bad(where, '%d alarm bits for %s' % (len(al), lang))
        tr = sec(info, '%s Trip (%s)' % (t, lang)) or []
        if not tr or any(not k.isdigit() for k, _ in tr) or tr[0][0] != '0':
            bad(where, 'trip list of %s' % lang)
    units = sec(info, '%s Monitor Unit' % t) or []
    if items and len(units) != len(items):
        bad(where, '%d units for %d items' % (len(units), len(items)))
    for k in items or []:
        if not re.fullmatch(r'[0-9A-F]{4}(-\d{1,2})?', k):
            bad(where, 'item key %s' % k)
        if k[:4] not in by_com and k[:4] not in ABSENT_ITEMS.get(t, ()):
            bad(where, 'item %s not defined' % k)
    for _, alt in units:
        if alt not in ('(-)', '(A)', '(V)'):
            bad(where, 'alternative unit %s' % alt)

    summary.append(dict(folder=name, type=t, cpu=cpu, code=type_code,
                        params=len(eng), limit=limit, quick=quick_n,
                        disp=key(info, 'Setup', 'Disp', '(absent)'),
                        forms=', '.join('%s=%s' % (f, cat_forms.get(f)) for f in forms),
                        crlf=crlf_files, chains=max(chains), cap_refs=cap_refs,
                        tmuls=len(tmuls), feats=feats))
    return by_com


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument('--dat', default=os.path.join(here, '..', '..', 'data', 'dat'))
    args = ap.parse_args()
    dat = os.path.normpath(args.dat)
    catalogue = read_ini(os.path.join(dat, 'Inverter.ini'), 'Inverter.ini')
    types = dict(sec(catalogue, 'Type'))
    folders = sorted(f for f in os.listdir(dat) if os.path.isdir(os.path.join(dat, f)))
    qr = [f for f in folders if f[:2].upper() == 'QR']
    summary = []
    defs = {}
    for f in qr:
        t = re.sub(r'\(V.*\)$', '', f)
        if t not in types:
            bad(f, 'type not in the catalogue')
        defs[f] = check_folder(dat, f, catalogue, summary)
    # CPU version lists: a type name that is a prefix of another
    for t in sorted({re.sub(r'\(V.*\)$', '', f) for f in qr}):
        cpus = [f[len(t) + 1:-1] for f in qr if t in f
                and len(re.sub(r'\(V.*\)$', '', f)) == len(t)]
        print('CPU versions of %-6s %s' % (t, cpus))
    # shared type codes need Type_Ident
    codes = {}
    for t, c in types.items():
        codes.setdefault(c, []).append(t)
    for c, ts in codes.items():
        if len(ts) > 1:
            ident = key(catalogue, 'Type_Ident_' + c, 'Ident')
            if not ident:
                bad('Inverter.ini', 'code %s shared without Ident' % c)
                continue
            for t in ts:
                f = [x for x in qr if x.startswith(t + '(')]
                for x in f:
                    v = defs[x].get(ident, {}).get('Default')
                    if key(catalogue, 'Type_Ident_' + c, 'Typ_%s' % v) != t:
                        bad(x, 'Ident %s=%s does not give %s' % (ident, v, t))
    for t, com in sec(catalogue, 'Freq Comm No') or []:
        for x in qr:
            if x.startswith(t + '('):
                r = defs[x].get(com)
                if r is None or r['Memory'] != 'RAM':
                    bad(x, 'frequency command %s missing or not RAM' % com)
    crlf = [c for s in summary for c in s['crlf']]
    if len(crlf) != 1:
        bad('data', 'CR LF definition files: %s' % crlf)
    for s in summary:
        print('%-12s code %-3s %3d params, display limit %3d, Disp %-8s Quick %2d, '
              'chain %d, forms %s' % (s['folder'], s['code'], s['params'], s['limit'],
                                      s['disp'], s['quick'], s['chains'], s['forms']))
        print('             capacity references: %s; %s' % (', '.join(s['cap_refs']), s['feats']))
    print('CR LF file: %s' % crlf)
    for p in problems:
        print('PROBLEM ' + p)
    print('%d problem(s)' % len(problems))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
