"""Parameter master list of the sample drives.

Every parameter is built by P(); build(t) returns the parameters of one data
folder (t is one of the variant keys of VARIANTS in gen_sampledata.py), in
the order of the definition file (ascending communication number).

Names are given as (English, Japanese, German).  Limits and defaults are raw
values (what the drive holds); a text of four hexadecimal characters in
place of a default or a limit is a reference to another parameter:
  default "0009"  -> DIndex 1 (the default of 0009 is used)
  high    "0011"  -> HIndex 1 (the value of 0011 is the upper limit)
  low     "0013"  -> LIndex 1 (the value of 0013 is the lower limit)
  low     "-0011" -> LIndex -1 (minus the value of 0011 is the lower limit)
"""

UNITS = {
    '':      ('', '', ''),
    'Hz':    ('Hz', 'Hz', 'Hz'),
    's':     ('s', '秒', 's'),
    'ms':    ('ms', 'ミリ秒', 'ms'),
    '%':     ('%', '%', '%'),
    'A':     ('A', 'A', 'A'),
    'V':     ('V', 'V', 'V'),
    'kW':    ('kW', 'kW', 'kW'),
    'kHz':   ('kHz', 'kHz', 'kHz'),
    'min-1': ('min-1', 'min-1', 'min-1'),
    'times': ('times', '回', 'mal'),
    'h':     ('h', '時間', 'h'),
    '100h':  ('100h', '100時間', '100h'),
    'ohm':   ('ohm', 'Ω', 'Ohm'),
    'kWh':   ('kWh', 'kWh', 'kWh'),
    'mH':    ('mH', 'mH', 'mH'),
    'degC':  ('degC', '℃', '°C'),
    'mult':  ('times', '倍', 'fach'),
}

# TMul pattern -> Mul
MULS = {'#': 1, '#.#': 10, '#.##': 100, '#.###': 1000, '#.x': 10, '#.xx': 100,
        '#.xxx': 1000, '#.#x': 100, '#.#xx': 1000, '#.##x': 1000}


class Param:
    __slots__ = ('com', 'title', 'names', 'unit', 'byte', 'low', 'high',
                 'default', 'tmul', 'mem', 'flag', 'quick', 'cv')

    def __init__(self, com, title, names, unit, byte, low, high, default,
                 tmul, mem, flag, quick, cv):
        self.com = com
        self.title = title
        self.names = names
        self.unit = unit
        self.byte = byte
        self.low = low
        self.high = high
        self.default = default
        self.tmul = tmul
        self.mem = mem
        self.flag = flag
        self.quick = quick
        self.cv = cv

    @property
    def mul(self):
        return MULS[self.tmul]

    @property
    def maint(self):
        return not (self.com[0] == '0' or self.com[:2] == 'A0')


def build(t, typecode, cpu_number, checksum):
    """Parameters of variant t.

    t: 'A2' QRA1(V020), 'A3' QRA1(V030), 'C' QRC5, 'E' QRC5E, 'H' QRH7,
       'B' QRB9.
    """
    out = []
    QRA1 = t in ('A2', 'A3')
    big = t in ('C', 'E', 'B', 'H')

    def P(com, title, names, unit='', lo=0, hi=1, df=0, tm='#', byte=2,
          mem='EEP', flag=0, q=0, cv=None, only=None):
        if only is not None and t not in only:
            return
        assert unit in UNITS, unit
        out.append(Param(com, title, names, unit, byte, lo, hi, df, tm, mem,
                         flag, q, cv))

    FH_HI = 12000 if t == 'H' else 50000
    FH_DF = 6000 if t == 'H' else 8000
    VL_DF = 5000 if t == 'B' else 6000

    # ---------------------------------------------------------- basic 00xx
    P('0000', 'AU1', ('Automatic acceleration/deceleration', '自動加減速',
                      'Automatische Beschleunigung/Verzögerung'),
      hi=2, q=1 if t == 'A2' else 0)
    P('0001', 'AU2', ('Automatic torque boost', '自動トルクブースト',
                      'Automatische Drehmomentanhebung'), hi=2)
    P('0002', 'AU4', ('Automatic function setting', '自動機能設定',
                      'Automatische Funktionseinstellung'), hi=7, mem='RAM')
    P('0003', 'CMOd', ('Command mode selection', '運転指令モード選択',
                       'Auswahl Befehlsquelle'), hi=4, df=1, q=1)
    P('0004', 'FMOd', ('Frequency setting mode selection 1',
                       '周波数設定モード選択1',
                       'Auswahl Frequenzsollwertquelle 1'),
      hi=6 if QRA1 else 9, df=0, q=1)
    P('0005', 'FMSL', ('Meter selection', 'メータ選択',
                       'Auswahl Analogausgang (Messgerät)'),
      hi=13, q=1 if t in ('C', 'E') else 0)
    P('0006', 'FM', ('Meter adjustment', 'メータ調整',
                     'Abgleich Analogausgang'), hi=1023, df=512)
    P('0007', 'tYP', ('Default setting', '標準設定モード選択',
                      'Werkseinstellung laden'), hi=13, mem='RAM', flag=1)
    P('0008', 'Fr', ('Forward/reverse run selection (panel)',
                     'パネル正転/逆転選択', 'Drehrichtung (Bedienfeld)'), hi=3)
    P('0009', 'ACC', ('Acceleration time 1', '加速時間1',
                      'Beschleunigungszeit 1'), 's', lo=10, hi=600000,
      df='FB20', tm='#.##', byte=4, q=1)
    P('0010', 'dEC', ('Deceleration time 1', '減速時間1',
                      'Verzögerungszeit 1'), 's', lo=10, hi=600000,
      df='0009', tm='#.##', byte=4, q=1)
    P('0011', 'FH', ('Maximum frequency', '最高周波数', 'Maximalfrequenz'),
      'Hz', lo=3000, hi=FH_HI, df=FH_DF, tm='#.##', q=1)
    P('0012', 'UL', ('Upper limit frequency', '上限周波数',
                     'Obere Grenzfrequenz'), 'Hz', lo=50, hi='0011',
      df='0014', tm='#.##', q=1)
    P('0013', 'LL', ('Lower limit frequency', '下限周波数',
                     'Untere Grenzfrequenz'), 'Hz', lo=0, hi='0012', df=0,
      tm='#.##', q=1)
    P('0014', 'vL', ('Base frequency 1', '基底周波数1', 'Eckfrequenz 1'),
      'Hz', lo=2500, hi=FH_HI, df=VL_DF, tm='#.##', q=1)
    P('0015', 'Pt', ('V/f control mode selection', 'V/f制御モード選択',
                     'Auswahl U/f-Steuerverfahren'), hi=6,
      df=1 if t == 'H' else 0, q=1)
    P('0016', 'vb', ('Torque boost value 1', 'トルクブースト量1',
                     'Drehmomentanhebung 1'), '%', hi=300, df='FB21',
      tm='#.#', q=1 if t in ('A3', 'B') else 0)
    P('0017', 'tHr1', ('Motor electronic-thermal protection level 1',
                       '電子サーマル保護レベル1',
                       'Elektronischer Motorschutz, Pegel 1'), '%', lo=10,
      hi=100, df=100, q=1, cv='C')
    P('0018', 'OLM', ('Electronic-thermal protection characteristic selection',
                      '電子サーマル保護特性選択',
                      'Kennlinie elektronischer Motorschutz'), hi=7)
    for n in range(1, 8):
        P('%04d' % (18 + n), 'Sr%d' % n,
          ('Preset-speed frequency %d' % n, '多段速運転周波数%d' % n,
           'Festfrequenz %d' % n), 'Hz', lo='0013', hi='0012',
          df=1000 + 500 * n, tm='#.##')
    P('0040', 'vLv', ('Base frequency voltage 1', '基底周波数電圧1',
                      'Eckfrequenzspannung 1'), 'V', lo=500, hi=6600,
      df=2000, tm='#.#', q=1 if t in ('C', 'E', 'B') else 0)
    P('0050', 'PSEL', ('Registered parameter display selection',
                       '登録パラメータ表示選択',
                       'Anzeige registrierter Parameter'), hi=2, only=('C', 'E', 'B', 'H'))
    if t in ('C', 'E'):
        ident = 1 if t == 'C' else 2
        P('0099', 'VARI', ('Application variant code', '用途識別コード',
                           'Anwendungskennung'), lo=ident, hi=ident, df=ident,
          flag=1)

    # ------------------------------------------------------ terminals 01xx
    P('0100', 'F100', ('Low-speed signal output frequency',
                       '低速度信号出力周波数',
                       'Frequenz für Niedrigdrehzahlsignal'), 'Hz', hi='0011',
      tm='#.##')
    P('0101', 'F101', ('Speed reach setting frequency',
                       '指定周波数到達検出周波数',
                       'Frequenz für Signal Drehzahl erreicht'), 'Hz',
      hi='0011', tm='#.##')
    P('0102', 'F102', ('Speed reach detection band', '到達検出幅',
                       'Erfassungsband Drehzahl erreicht'), 'Hz', hi='0011',
      df=250, tm='#.##')
    P('0103', 'F103', ('ST signal selection', 'ST信号選択',
                       'Auswahl ST-Signal (Freigabe)'), hi=2)
    P('0104', 'F104', ('Always-active function selection 1', '常時ON機能選択1',
                       'Dauerhaft aktive Funktion 1'), hi=203)
    P('0105', 'F105', ('Priority selection (both F-CC, R-CC ON)',
                       '優先選択（F-CC、R-CC同時ON）',
                       'Priorität (F-CC, R-CC gleichzeitig EIN)'), hi=1, df=1)
    P('0108', 'F108', ('Always-active function selection 2', '常時ON機能選択2',
                       'Dauerhaft aktive Funktion 2'), hi=203,
      only=('C', 'E', 'B'))
    P('0109', 'F109', ('VIA/VIB analog/logic input selection',
                       'VIA/VIB入力選択（アナログ/接点）',
                       'Auswahl VIA/VIB analog/digital'), hi=4)
    terms = [('F', 2), ('R', 4), ('RES', 10), ('S1', 6), ('S2', 7),
             ('S3', 8), ('S4', 9), ('S5', 5)]
    nin = {'A2': 5, 'A3': 5, 'C': 8, 'E': 8, 'H': 6, 'B': 8}[t]
    for n, (name, df) in enumerate(terms[:nin], 1):
        P('%04d' % (110 + n), 'F%03d' % (110 + n),
          ('Input terminal selection %d (%s)' % (n, name),
           '入力端子機能選択%d（%s）' % (n, name),
           'Funktion Eingangsklemme %d (%s)' % (n, name)), hi=203, df=df)
    P('0130', 'F130', ('Output terminal selection 1A (RY-RC)',
                       '出力端子機能選択1A（RY-RC）',
                       'Funktion Ausgangsklemme 1A (RY-RC)'), hi=255, df=4)
    P('0131', 'F131', ('Output terminal selection 2A (OUT-NO)',
                       '出力端子機能選択2A（OUT-NO）',
                       'Funktion Ausgangsklemme 2A (OUT-NO)'), hi=255, df=6)
    P('0132', 'F132', ('Output terminal selection 3 (FLA, FLB, FLC)',
                       '出力端子機能選択3（FLA、FLB、FLC）',
                       'Funktion Ausgangsklemme 3 (FLA, FLB, FLC)'), hi=255,
      df=10)
    P('0137', 'F137', ('Output terminal selection 1B (RY-RC)',
                       '出力端子機能選択1B（RY-RC）',
                       'Funktion Ausgangsklemme 1B (RY-RC)'), hi=255, df=255,
      only=('C', 'E', 'B'))
    P('0139', 'F139', ('Output terminal logic selection (1A, 1B)',
                       '出力端子論理選択（1A、1B）',
                       'Logikauswahl Ausgangsklemmen (1A, 1B)'), hi=3,
      only=('E', 'B'))
    P('0146', 'F146', ('Output terminal delay time', '出力端子遅延時間',
                       'Verzögerungszeit Ausgangsklemmen'), 's', hi=600,
      tm='#.x')
    if t in ('E', 'B'):
        extra = [('S6', 11), ('S7', 12), ('S8', 13), ('S9', 14), ('S10', 15),
                 ('S11', 16)]
        for n, (name, df) in enumerate(extra[:4 if t == 'E' else 6], 9):
            P('%04d' % (142 + n), 'F%03d' % (142 + n),
              ('Input terminal selection %d (%s)' % (n, name),
               '入力端子機能選択%d（%s）' % (n, name),
               'Funktion Eingangsklemme %d (%s)' % (n, name)), hi=203, df=df)
    P('0167', 'F167', ('Frequency command agreement detection range',
                       '周波数指令一致検出幅',
                       'Erfassungsbereich Sollwertübereinstimmung'), 'Hz',
      hi='0011', df=250, tm='#.##')
    P('0170', 'F170', ('Base frequency 2', '基底周波数2', 'Eckfrequenz 2'),
      'Hz', lo=2500, hi=FH_HI, df='0014', tm='#.##')
    P('0171', 'F171', ('Base frequency voltage 2', '基底周波数電圧2',
                       'Eckfrequenzspannung 2'), 'V', lo=500, hi=6600,
      df='0040', tm='#.#')
    P('0172', 'F172', ('Torque boost value 2', 'トルクブースト量2',
                       'Drehmomentanhebung 2'), '%', hi=300, df='0016',
      tm='#.#')
    P('0173', 'F173', ('Motor electronic-thermal protection level 2',
                       '電子サーマル保護レベル2',
                       'Elektronischer Motorschutz, Pegel 2'), '%', lo=10,
      hi=100, df='0017', cv='C')
    P('0185', 'F185', ('Stall prevention level 2', 'ストール防止レベル2',
                       'Kippschutzpegel 2'), '%', lo=10, hi=199, df=150,
      cv='C')
    if big:
        for n in range(1, 6):
            P('%04d' % (188 + 2 * n), 'F%03d' % (188 + 2 * n),
              ('V/f 5-point setting VF%d frequency' % n,
               'V/f 5点設定VF%d周波数' % n,
               'U/f-5-Punkt-Kennlinie, Frequenz VF%d' % n), 'Hz',
              hi='0011', tm='#.##')
            P('%04d' % (189 + 2 * n), 'F%03d' % (189 + 2 * n),
              ('V/f 5-point setting VF%d voltage' % n,
               'V/f 5点設定VF%d電圧' % n,
               'U/f-5-Punkt-Kennlinie, Spannung VF%d' % n), '%', hi=1000,
              tm='#.#', cv='V')

    # -------------------------------------------------------- analog 02xx
    P('0200', 'F200', ('Auto/manual frequency setting switching',
                       '周波数優先選択',
                       'Umschaltung Automatik/Hand-Sollwert'), hi=1)
    P('0201', 'F201', ('VIA input point 1 setting', 'VIA入力ポイント1設定',
                       'VIA-Eingang Punkt 1, Einstellung'), '%', hi=100)
    P('0202', 'F202', ('VIA input point 1 frequency', 'VIA入力ポイント1周波数',
                       'VIA-Eingang Punkt 1, Frequenz'), 'Hz', hi='0011',
      tm='#.##')
    P('0203', 'F203', ('VIA input point 2 setting', 'VIA入力ポイント2設定',
                       'VIA-Eingang Punkt 2, Einstellung'), '%', hi=100,
      df=100)
    P('0204', 'F204', ('VIA input point 2 frequency', 'VIA入力ポイント2周波数',
                       'VIA-Eingang Punkt 2, Frequenz'), 'Hz', hi='0011',
      df='0011', tm='#.##')
    P('0207', 'F207', ('Frequency setting mode selection 2',
                       '周波数設定モード選択2',
                       'Auswahl Frequenzsollwertquelle 2'),
      hi=6 if QRA1 else 9, df=1)
    P('0209', 'F209', ('Analog input filter', 'アナログ入力フィルタ',
                       'Analogeingangsfilter'), 'ms', lo=4, hi=1000, df=64)
    P('0210', 'F210', ('VIB input point 1 setting', 'VIB入力ポイント1設定',
                       'VIB-Eingang Punkt 1, Einstellung'), '%', lo=-100,
      hi=100)
    P('0211', 'F211', ('VIB input point 1 frequency', 'VIB入力ポイント1周波数',
                       'VIB-Eingang Punkt 1, Frequenz'), 'Hz', lo='-0011',
      hi='0011', tm='#.##')
    P('0212', 'F212', ('VIB input point 2 setting', 'VIB入力ポイント2設定',
                       'VIB-Eingang Punkt 2, Einstellung'), '%', lo=-100,
      hi=100, df=100)
    P('0213', 'F213', ('VIB input point 2 frequency', 'VIB入力ポイント2周波数',
                       'VIB-Eingang Punkt 2, Frequenz'), 'Hz', lo='-0011',
      hi='0011', df='0011', tm='#.##')
    if big:
        P('0216', 'F216', ('VIC input point 1 setting', 'VIC入力ポイント1設定',
                           'VIC-Eingang Punkt 1, Einstellung'), '%', hi=100,
          df=20)
        P('0217', 'F217', ('VIC input point 1 frequency',
                           'VIC入力ポイント1周波数',
                           'VIC-Eingang Punkt 1, Frequenz'), 'Hz', hi='0011',
          tm='#.##')
        P('0218', 'F218', ('VIC input point 2 setting', 'VIC入力ポイント2設定',
                           'VIC-Eingang Punkt 2, Einstellung'), '%', hi=100,
          df=100)
        P('0219', 'F219', ('VIC input point 2 frequency',
                           'VIC入力ポイント2周波数',
                           'VIC-Eingang Punkt 2, Frequenz'), 'Hz', hi='0011',
          df='0011', tm='#.##')
    P('0240', 'F240', ('Starting frequency', '始動周波数', 'Startfrequenz'),
      'Hz', lo=50, hi=1000, df=50, tm='#.##')
    P('0241', 'F241', ('Operation starting frequency', '運転開始周波数',
                       'Betriebsstartfrequenz'), 'Hz', hi='0011', tm='#.##')
    P('0242', 'F242', ('Operation starting frequency hysteresis',
                       '運転開始周波数ヒステリシス',
                       'Hysterese Betriebsstartfrequenz'), 'Hz', hi='0011',
      tm='#.##')
    P('0250', 'F250', ('DC braking starting frequency', '直流制動開始周波数',
                       'Startfrequenz Gleichstrombremsung'), 'Hz', hi='0011',
      tm='#.##')
    P('0251', 'F251', ('DC braking current', '直流制動電流',
                       'Gleichstrombremsstrom'), '%', hi=100, df=50, cv='C')
    P('0252', 'F252', ('DC braking time', '直流制動時間',
                       'Gleichstrombremszeit'), 's', hi=200, df=10, tm='#.#')
    P('0256', 'F256', ('Time limit for lower-limit frequency operation',
                       '下限周波数連続運転時間',
                       'Zeitgrenze Betrieb an unterer Grenzfrequenz'), 's',
      hi=6000, tm='#.#')
    P('0260', 'F260', ('Jog run frequency', '寸動運転周波数', 'Tippfrequenz'),
      'Hz', lo='0240', hi=2000, df=500, tm='#.##')
    P('0261', 'F261', ('Jog run stop pattern', '寸動停止パターン',
                       'Stoppmuster Tippbetrieb'), hi=2)
    P('0264', 'F264', ('External contact input - UP response time',
                       '外部接点入力UP応答時間',
                       'Ansprechzeit externer Kontakt AUF'), 's',
      hi=100, df=1, tm='#.#')
    P('0265', 'F265', ('External contact input - UP frequency step width',
                       '外部接点入力UP周波数ステップ幅',
                       'Frequenzschrittweite externer Kontakt AUF'),
      'Hz', hi='0011', df=10, tm='#.##')
    P('0266', 'F266', ('External contact input - DOWN response time',
                       '外部接点入力DOWN応答時間',
                       'Ansprechzeit externer Kontakt AB'), 's',
      hi=100, df=1, tm='#.#')
    P('0267', 'F267', ('External contact input - DOWN frequency step width',
                       '外部接点入力DOWN周波数ステップ幅',
                       'Frequenzschrittweite externer Kontakt AB'),
      'Hz', hi='0011', df=10, tm='#.##')
    P('0268', 'F268', ('Initial UP/DOWN frequency',
                       'UP/DOWN周波数初期値',
                       'Anfangsfrequenz AUF/AB'), 'Hz', lo='0013',
      hi='0012', tm='#.##')
    P('0269', 'F269', ('Change of initial UP/DOWN frequency',
                       'UP/DOWN周波数初期値の書換え',
                       'Speichern der Anfangsfrequenz AUF/AB'), hi=1, df=1)
    for n in range(1, 4):
        P('%04d' % (268 + 2 * n), 'F%03d' % (268 + 2 * n),
          ('Jump frequency %d' % n, 'ジャンプ周波数%d' % n,
           'Ausblendfrequenz %d' % n), 'Hz', hi='0011', tm='#.##')
        P('%04d' % (269 + 2 * n), 'F%03d' % (269 + 2 * n),
          ('Jumping width %d' % n, 'ジャンプ幅%d' % n,
           'Ausblendbreite %d' % n), 'Hz', hi=3000, tm='#.##')
    if t != 'A2':
        for n in range(8, 16):
            P('%04d' % (279 + n), 'F%03d' % (279 + n),
              ('Preset-speed frequency %d' % n, '多段速運転周波数%d' % n,
               'Festfrequenz %d' % n), 'Hz', lo='0013', hi='0012',
              tm='#.##')
    P('0295', 'F295', ('Bumpless operation selection', 'バンプレス動作選択',
                       'Stoßfreie Umschaltung'), hi=1)

    # ----------------------------------------------------- operation 03xx
    P('0300', 'F300', ('PWM carrier frequency', 'PWMキャリア周波数',
                       'PWM-Taktfrequenz'), 'kHz', lo=20, hi='FB22',
      df=120, tm='#.#', q=1 if t == 'B' else 0)
    P('0301', 'F301', ('Auto-restart control selection', '瞬停再始動制御選択',
                       'Auswahl automatischer Wiederanlauf'), hi=4)
    P('0302', 'F302', ('Regenerative power ride-through control',
                       '瞬停ノンストップ制御', 'Netzausfallüberbrückung'), hi=2)
    P('0303', 'F303', ('Retry selection (number of times)',
                       'リトライ選択（回数）',
                       'Anzahl automatischer Wiederholungen'), 'times', hi=10)
    P('0304', 'F304', ('Dynamic braking selection', '制動抵抗選択',
                       'Auswahl Bremswiderstand'), hi=2)
    P('0305', 'F305', ('Overvoltage limit operation', '過電圧制限動作',
                       'Überspannungsbegrenzung'), hi=3, df=2)
    P('0307', 'F307', ('Supply voltage correction, output voltage limit',
                       '電源電圧補正（出力電圧制限）',
                       'Netzspannungskorrektur, Ausgangsspannungsbegrenzung'),
      hi=3, df=3 if t == 'H' else 2)
    P('0308', 'F308', ('Dynamic braking resistance', '制動抵抗値',
                       'Bremswiderstandswert'), 'ohm', lo=10, hi=10000,
      df=2000, tm='#.#')
    P('0309', 'F309', ('Dynamic braking resistor capacity', '制動抵抗容量',
                       'Bremswiderstandsleistung'), 'kW', lo=1, hi=60000,
      df=12, tm='#.##')
    P('0311', 'F311', ('Reverse-run prohibition', '逆転禁止選択',
                       'Rückwärtslaufsperre'), hi=2, df=1 if t == 'H' else 0)
    P('0312', 'F312', ('Random mode', 'ランダムモード', 'Zufallsmodulation'),
      hi=1)
    P('0316', 'F316', ('Carrier frequency control mode selection',
                       'キャリア周波数制御モード選択',
                       'Regelmodus Taktfrequenz'), hi=3, df=1)
    P('0320', 'F320', ('Droop gain', 'ドループゲイン', 'Statikverstärkung'),
      '%', hi=1000, tm='#.#', only=('E', 'B'))
    P('0323', 'F323', ('Droop insensitive torque band', 'ドループ不感帯トルク',
                       'Unempfindlichkeitsband Statik'), '%', hi=100, df=10,
      only=('E', 'B'))
    if t in ('H', 'B'):
        P('0330', 'F330', ('Light-load high-speed operation selection',
                           '軽負荷高速運転選択',
                           'Auswahl Hochdrehzahlbetrieb bei geringer Last'),
          hi=4)
        P('0331', 'F331', ('Light-load high-speed learning frequency',
                           '軽負荷高速学習周波数',
                           'Lernfrequenz Hochdrehzahlbetrieb'), 'Hz',
          lo=3000, hi='0012', df=4000, tm='#.##')
        P('0332', 'F332', ('Light-load high-speed operation upper limit',
                           '軽負荷高速運転上限周波数',
                           'Obere Frequenz Hochdrehzahlbetrieb'), 'Hz',
          lo=3000, hi='0012', df='0012', tm='#.##')
        P('0333', 'F333', ('Light-load detection time', '軽負荷検出時間',
                           'Erkennungszeit geringe Last'), 's', hi=100,
          df=10, tm='#.#')
    if t == 'B':
        brake = [
            ('Braking mode selection', 'ブレーキモード選択', 'Auswahl Bremsmodus', '', 3, 0, '#'),
            ('Load portion torque input selection', '負荷トルク入力選択',
             'Auswahl Eingang Lastmoment', '', 4, 0, '#'),
            ('Hoisting torque bias input', '巻上げトルクバイアス入力',
             'Drehmomentvorgabe Heben', '%', 2500, 1000, '#.#'),
            ('Lowering torque bias multiplier', '巻下げトルクバイアス倍率',
             'Multiplikator Drehmomentvorgabe Senken', '%', 1000, 1000, '#.#'),
            ('Brake release time', 'ブレーキ開放時間', 'Lüftzeit der Bremse', 's', 250, 5, '#.##'),
            ('Creeping frequency', 'クリーピング周波数', 'Schleichfrequenz', 'Hz', 2000, 300, '#.##'),
            ('Creeping time', 'クリーピング時間', 'Schleichzeit', 's', 250, 10, '#.##'),
            ('Braking time learning function', 'ブレーキ時間学習機能',
             'Lernfunktion Bremszeit', '', 1, 0, '#'),
        ]
        for n, (e, j, g, u, hi, df, tm) in enumerate(brake):
            P('%04d' % (341 + n), 'F%03d' % (341 + n), (e, j, g), u, hi=hi,
              df=df, tm=tm)
    if t in ('H', 'B'):
        sw = [
            ('Commercial power/inverter switching output selection',
             '商用/インバータ切替出力選択',
             'Auswahl Ausgang Netz-/Umrichterumschaltung', '', 4, 0, '#'),
            ('Commercial power/inverter switching frequency',
             '商用/インバータ切替周波数',
             'Frequenz Netz-/Umrichterumschaltung', 'Hz', '0011', 6000, '#.##'),
            ('Inverter-side switching waiting time', 'インバータ側切替待ち時間',
             'Wartezeit Umschaltung auf Umrichter', 's', 1000, 62, '#.##'),
            ('Commercial power-side switching waiting time',
             '商用側切替待ち時間', 'Wartezeit Umschaltung auf Netz', 's',
             1000, 200, '#.##'),
            ('Commercial power switching frequency holding time',
             '商用切替周波数保持時間', 'Haltezeit Umschaltfrequenz', 's',
             1000, 100, '#.##'),
        ]
        for n, (e, j, g, u, hi, df, tm) in enumerate(sw):
            if n == 1 and t == 'H':
                df = 5000
            P('%04d' % (354 + n), 'F%03d' % (354 + n), (e, j, g), u, hi=hi,
              df=df, tm=tm)
    P('0359', 'F359', ('PID control waiting time', 'PID制御待ち時間',
                       'PID-Wartezeit'), 's', hi=2400)
    P('0360', 'F360', ('PID control', 'PID制御', 'PID-Regelung'), hi=2,
      df=1 if t == 'H' else 0, q=1 if t == 'H' else 0)
    P('0362', 'F362', ('Proportional gain', '比例ゲイン',
                       'Proportionalverstärkung'), lo=1, hi=10000, df=30,
      tm='#.#x', q=1 if t == 'H' else 0)
    P('0363', 'F363', ('Integral gain', '積分ゲイン', 'Integralverstärkung'),
      lo=1, hi=10000, df=20, tm='#.##', q=1 if t == 'H' else 0)
    P('0366', 'F366', ('Differential gain', '微分ゲイン',
                       'Differentialverstärkung'), hi=255, tm='#.##')
    P('0367', 'F367', ('PID upper limit', 'PID上限', 'PID-Obergrenze'), 'Hz',
      hi='0011', df='0012', tm='#.##')
    P('0368', 'F368', ('PID lower limit', 'PID下限', 'PID-Untergrenze'), 'Hz',
      hi='0367', tm='#.##')
    P('0369', 'F369', ('PID feedback signal selection',
                       'PIDフィードバック信号選択',
                       'Auswahl PID-Istwertsignal'), hi=5)
    if t in ('H', 'B', 'E'):
        P('0372', 'F372', ('Process increasing rate (speed type PID)',
                           'プロセス上昇レート（速度形PID）',
                           'Prozess-Anstiegsrate (Drehzahl-PID)'), 's',
          lo=1, hi=6000, df=100, tm='#.#')
        P('0373', 'F373', ('Process decreasing rate (speed type PID)',
                           'プロセス下降レート（速度形PID）',
                           'Prozess-Abfallrate (Drehzahl-PID)'), 's',
          lo=1, hi=6000, df=100, tm='#.#')
    P('0380', 'F380', ('PID forward/reverse characteristics selection',
                       'PID正/逆動作選択', 'PID-Wirkrichtung'), hi=1)
    P('0391', 'F391', ('Hysteresis for lower-limit frequency operation',
                       '下限周波数運転ヒステリシス',
                       'Hysterese Betrieb an unterer Grenzfrequenz'), 'Hz',
      hi='0012', df=20, tm='#.##')
    if t in ('H', 'B'):
        P('0392', 'F392', ('Sleep mode wake-up deviation',
                           'スリープ復帰偏差',
                           'Aufwachabweichung Schlafmodus'), '%', hi=100,
          df=5)
        P('0393', 'F393', ('Sleep mode delay time', 'スリープ移行遅延時間',
                           'Verzögerung Schlafmodus'), 's', hi=36000,
          df=100, tm='#.#')

    # ------------------------------------------------- motor/torque 04xx
    P('0400', 'F400', ('Auto-tuning', 'オートチューニング', 'Autotuning'),
      hi=2, mem='RAM', flag=1)
    P('0401', 'F401', ('Slip frequency gain', 'すべり周波数ゲイン',
                       'Schlupffrequenzverstärkung'), '%', hi=250, df=50)
    P('0402', 'F402', ('Automatic torque boost value',
                       '自動トルクブースト量',
                       'Automatische Drehmomentanhebung, Betrag'), '%',
      hi=300, df='FB21', tm='#.#')
    P('0405', 'F405', ('Motor rated capacity', 'モータ定格容量',
                       'Motornennleistung'), 'kW', lo=1, hi=20000, df=40,
      tm='#.##')
    P('0410', 'F410', ('Motor constant 1 (stator resistance)',
                       'モータ定数1（一次抵抗）',
                       'Motorkonstante 1 (Ständerwiderstand)'), 'ohm', lo=1,
      hi=60000, df=5200, tm='#.###')
    P('0411', 'F411', ('Number of motor poles', 'モータ極数',
                       'Polzahl des Motors'), lo=2, hi=16, df=4)
    P('0412', 'F412', ('Motor rated slip', 'モータ定格すべり',
                       'Nennschlupf des Motors'), '%', hi=2000, df=500,
      tm='#.##')
    P('0413', 'F413', ('Motor leakage inductance', 'モータ漏れインダクタンス',
                       'Streuinduktivität des Motors'), 'mH', hi=60000,
      df=12500, tm='#.#xx')
    P('0415', 'F415', ('Motor rated current', 'モータ定格電流',
                       'Motornennstrom'), 'A', lo=1, hi=4000, df='FE70',
      tm='#.#')
    P('0416', 'F416', ('Motor no-load current', 'モータ無負荷電流',
                       'Leerlaufstrom des Motors'), '%', lo=10, hi=90, df=60)
    P('0417', 'F417', ('Motor rated speed', 'モータ定格回転数',
                       'Nenndrehzahl des Motors'), 'min-1', lo=100,
      hi=15000, df=1710)
    P('0418', 'F418', ('Speed control response coefficient',
                       '速度制御応答性係数',
                       'Ansprechkoeffizient Drehzahlregelung'), lo=1,
      hi=1500, df=40, tm='#.#')
    P('0419', 'F419', ('Speed control stability coefficient',
                       '速度制御安定係数',
                       'Stabilitätskoeffizient Drehzahlregelung'), lo=1,
      hi=1500, df=20, tm='#.#')
    P('0441', 'F441', ('Power running torque limit 1 level',
                       '力行トルク制限レベル1',
                       'Drehmomentgrenze motorisch 1'), '%', hi=2500,
      df=2500, tm='#.#')
    P('0443', 'F443', ('Regenerative braking torque limit 1 level',
                       '回生トルク制限レベル1',
                       'Drehmomentgrenze generatorisch 1'), '%', hi=2500,
      df=2500, tm='#.#')
    P('0451', 'F451', ('Acceleration/deceleration after torque limit',
                       'トルク制限後の加減速動作',
                       'Rampe nach Drehmomentbegrenzung'), hi=1,
      only=('E', 'B'))
    P('0459', 'F459', ('Load inertia moment ratio', '負荷慣性モーメント比',
                       'Trägheitsmomentverhältnis der Last'), 'mult', lo=1,
      hi=1000, df=10, tm='#.#', only=('C', 'E', 'B', 'A3'))
    for n, (sig, e, j, g, df) in enumerate((
            ('VIA', 'input bias', '入力バイアス', 'Eingang, Offset', 128),
            ('VIA', 'input gain', '入力ゲイン', 'Eingang, Verstärkung', 148),
            ('VIB', 'input bias', '入力バイアス', 'Eingang, Offset', 128),
            ('VIB', 'input gain', '入力ゲイン', 'Eingang, Verstärkung', 148))):
        P('%04d' % (470 + n), 'F%03d' % (470 + n),
          ('%s %s' % (sig, e), '%s%s' % (sig, j), '%s-%s' % (sig, g)),
          hi=255, df=df)
    P('0480', 'F480', ('Exciting current coefficient', '励磁電流係数',
                       'Koeffizient Magnetisierungsstrom'), lo=100, hi=2000,
      df=1000, tm='#.xxx')
    P('0485', 'F485', ('Stall prevention control coefficient 1',
                       'ストール防止制御係数1',
                       'Kippschutz-Regelkoeffizient 1'), lo=10, hi=250,
      df=100)
    P('0495', 'F495', ('Maximum voltage adjustment coefficient',
                       '最大電圧調整係数',
                       'Abgleichkoeffizient Maximalspannung'), '%', lo=90,
      hi=120, df=104)
    P('0496', 'F496', ('Waveform switching adjustment coefficient',
                       '波形切替調整係数',
                       'Abgleichkoeffizient Taktumschaltung'), 'kHz', lo=1,
      hi=140, df=140, tm='#.#')

    # ------------------------------------------------------ ramps 05xx
    P('0500', 'F500', ('Acceleration time 2', '加速時間2',
                       'Beschleunigungszeit 2'), 's', lo=10, hi=600000,
      df='0009', tm='#.##', byte=4)
    P('0501', 'F501', ('Deceleration time 2', '減速時間2',
                       'Verzögerungszeit 2'), 's', lo=10, hi=600000,
      df='0010', tm='#.##', byte=4)
    P('0502', 'F502', ('Acceleration/deceleration 1 pattern', '加減速1パターン',
                       'Rampenform 1'), hi=2)
    P('0503', 'F503', ('Acceleration/deceleration 2 pattern', '加減速2パターン',
                       'Rampenform 2'), hi=2)
    P('0504', 'F504', ('Panel acceleration/deceleration selection (1, 2, 3)',
                       'パネル加減速選択（1、2、3）',
                       'Auswahl Rampe am Bedienfeld (1, 2, 3)'), lo=1, hi=3,
      df=1)
    P('0505', 'F505', ('Acceleration/deceleration 1 and 2 switching frequency',
                       '加減速1・2切替周波数', 'Umschaltfrequenz Rampe 1/2'),
      'Hz', hi='0012', tm='#.##')
    P('0506', 'F506', ('S-pattern lower-limit adjustment amount',
                       'S字下限調整量', 'S-Kurve, unterer Abgleich'), '%',
      hi=50, df=10)
    P('0507', 'F507', ('S-pattern upper-limit adjustment amount',
                       'S字上限調整量', 'S-Kurve, oberer Abgleich'), '%',
      hi=50, df=10)
    if t in ('C', 'E', 'B'):
        P('0510', 'F510', ('Acceleration time 3', '加速時間3',
                           'Beschleunigungszeit 3'), 's', lo=10, hi=600000,
          df='0009', tm='#.##', byte=4)
        P('0511', 'F511', ('Deceleration time 3', '減速時間3',
                           'Verzögerungszeit 3'), 's', lo=10, hi=600000,
          df='0010', tm='#.##', byte=4)
        P('0512', 'F512', ('Acceleration/deceleration 3 pattern',
                           '加減速3パターン', 'Rampenform 3'), hi=2)
        P('0513', 'F513', ('Acceleration/deceleration 2 and 3 switching frequency',
                           '加減速2・3切替周波数',
                           'Umschaltfrequenz Rampe 2/3'), 'Hz', hi='0012',
          tm='#.##')
    P('0519', 'F519', ('Setting of acceleration/deceleration time unit',
                       '加減速時間単位の設定',
                       'Zeiteinheit Beschleunigung/Verzögerung'), hi=2,
      mem='RAM')

    # ------------------------------------------------- protection 06xx
    P('0601', 'F601', ('Stall prevention level 1', 'ストール防止レベル1',
                       'Kippschutzpegel 1'), '%', lo=10, hi=199,
      df=120 if t == 'H' else 150, cv='C', q=1 if t == 'B' else 0)
    P('0602', 'F602', ('Inverter trip retention selection',
                       'インバータトリップ保持選択',
                       'Speichern der Störmeldung'), hi=1)
    P('0603', 'F603', ('Emergency stop selection', '非常停止選択',
                       'Auswahl Not-Halt'), hi=2)
    P('0604', 'F604', ('Emergency DC braking time', '非常停止時直流制動時間',
                       'Gleichstrombremszeit bei Not-Halt'), 's', hi=200,
      df=10, tm='#.#')
    P('0605', 'F605', ('Output phase failure detection mode selection',
                       '出力欠相検出モード選択',
                       'Erkennung Ausgangsphasenausfall'), hi=5)
    P('0607', 'F607', ('Motor 150% overload time limit',
                       'モータ150%過負荷時間制限',
                       'Zeitgrenze Motorüberlast 150 %'), 's', lo=10,
      hi=2400, df=300)
    P('0608', 'F608', ('Input phase failure detection mode selection',
                       '入力欠相検出モード選択',
                       'Erkennung Eingangsphasenausfall'), hi=1, df=1)
    P('0609', 'F609', ('Small current detection hysteresis',
                       '小電流検出ヒステリシス',
                       'Hysterese Unterstromerkennung'), '%', lo=1, hi=20,
      df=10)
    P('0610', 'F610', ('Small current trip/alarm selection',
                       '小電流トリップ/アラーム選択',
                       'Unterstrom: Störung/Warnung'), hi=1)
    P('0611', 'F611', ('Small current detection current', '小電流検出電流',
                       'Unterstrom-Erkennungsschwelle'), '%', hi=100, cv='C')
    P('0612', 'F612', ('Small current detection time', '小電流検出時間',
                       'Unterstrom-Erkennungszeit'), 's', hi=255)
    P('0613', 'F613', ('Detection of output short-circuit during start-up',
                       '起動時出力短絡検出選択',
                       'Kurzschlusserkennung beim Start'), hi=3)
    P('0615', 'F615', ('Over-torque trip/alarm selection',
                       '過トルクトリップ/アラーム選択',
                       'Überlastmoment: Störung/Warnung'), hi=1)
    P('0616', 'F616', ('Over-torque detection level', '過トルク検出レベル',
                       'Erkennungsschwelle Überlastmoment'), '%', hi=250,
      df=150)
    P('0618', 'F618', ('Over-torque detection time', '過トルク検出時間',
                       'Erkennungszeit Überlastmoment'), 's', hi=100, df=5,
      tm='#.#')
    P('0619', 'F619', ('Over-torque detection level hysteresis',
                       '過トルク検出ヒステリシス',
                       'Hysterese Überlastmoment'), '%', hi=100, df=10)
    P('0621', 'F621', ('Cumulative operation time alarm setting',
                       '累積運転時間アラーム設定',
                       'Warnschwelle Betriebsstundenzähler'), '100h', lo=1,
      hi=9999, df=6100, tm='#.#')
    P('0626', 'F626', ('Overvoltage limit operation level',
                       '過電圧制限動作レベル',
                       'Ansprechpegel Überspannungsbegrenzung'), '%',
      lo=100, hi=150, df=134 if t == 'H' else 136, cv='V')
    P('0627', 'F627', ('Undervoltage trip/alarm selection',
                       '不足電圧トリップ/アラーム選択',
                       'Unterspannung: Störung/Warnung'), hi=2)
    P('0629', 'F629', ('Undervoltage detection level', '不足電圧検出レベル',
                       'Erkennungsschwelle Unterspannung'), '%', lo=50,
      hi=79, df=64, cv='V', only=('C', 'E', 'B', 'H', 'A3'))
    P('0630', 'F630', ('Brake answer waiting time', 'ブレーキ応答待ち時間',
                       'Wartezeit Bremsrückmeldung'), 's', hi=100,
      df=20 if t == 'B' else 0, tm='#.#')
    P('0631', 'F631', ('Inverter overload detection method',
                       'インバータ過負荷検出方式',
                       'Erkennungsverfahren Umrichterüberlast'), hi=1)
    P('0632', 'F632', ('Electronic-thermal memory', '電子サーマル記憶選択',
                       'Speicher elektronischer Motorschutz'), hi=1)
    if big:
        P('0633', 'F633', ('Trip at VIC low level input mode',
                           'VIC入力低下時トリップ',
                           'Störung bei zu niedrigem VIC-Eingang'), '%',
          hi=100)
    P('0634', 'F634', ('Annual average ambient temperature',
                       '年間平均周囲温度',
                       'Jährliche mittlere Umgebungstemperatur'), lo=1, hi=6,
      df=3)
    if t in ('E', 'B'):
        P('0645', 'F645', ('PTC thermal selection', 'PTCサーミスタ選択',
                           'Auswahl PTC-Thermistor'), hi=2)
        P('0646', 'F646', ('Resistor value for PTC detection', 'PTC検出抵抗値',
                           'Ansprechwiderstand PTC'), 'ohm', lo=100, hi=9999,
          df=3000)

    P('0681', 'F681', ('FM voltage/current output switching',
                       'FM電圧/電流出力切替',
                       'Umschaltung FM-Ausgang Spannung/Strom'), hi=2)
    P('0691', 'F691', ('Inclination characteristic of analog output',
                       'アナログ出力傾き特性', 'Steigung Analogausgang'),
      hi=1, df=1)
    P('0692', 'F692', ('Analog output bias', 'アナログ出力バイアス',
                       'Offset Analogausgang'), '%', lo=-100, hi=100)

    # ---------------------------------------------------- panel 07xx
    P('0700', 'F700', ('Parameter protection selection',
                       'パラメータ書込み禁止選択', 'Parameter-Schreibschutz'),
      hi=2)
    P('0701', 'F701', ('Current/voltage unit selection', '電流・電圧単位選択',
                       'Einheit für Strom/Spannung'), hi=1)
    P('0702', 'F702', ('Free unit display scale', '自由単位倍率',
                       'Skalierung freie Einheit'), hi=20000, tm='#.##')
    P('0703', 'F703', ('Free unit conversion selection', '自由単位変換選択',
                       'Umrechnung freie Einheit'), hi=1)
    P('0705', 'F705', ('Inclination characteristic of free unit display',
                       '自由単位傾き特性', 'Steigung freie Einheit'), hi=1,
      df=1)
    P('0706', 'F706', ('Free unit display bias', '自由単位バイアス',
                       'Offset freie Einheit'), 'Hz', hi='0011', tm='#.##')
    P('0707', 'F707', ('Free step 1 (pressing a panel key once)',
                       'フリーステップ1（パネルキー1回押し）',
                       'Freier Schritt 1 (einmaliger Tastendruck)'), 'Hz',
      hi='0011', tm='#.##')
    P('0708', 'F708', ('Free step 2 (panel display)',
                       'フリーステップ2（パネル表示）',
                       'Freier Schritt 2 (Anzeige)'), hi=255)
    P('0709', 'F709', ('Standard monitor hold function',
                       '標準モニタホールド機能',
                       'Haltefunktion Standardanzeige'), hi=1)
    P('0710', 'F710', ('Initial panel display selection', 'パネル初期表示選択',
                       'Anzeige nach dem Einschalten'), hi=18)
    nmon = 4 if QRA1 else 8
    for n in range(1, nmon + 1):
        P('%04d' % (710 + n), 'F%03d' % (710 + n),
          ('Status monitor %d display selection' % n,
           'ステータスモニタ%d表示選択' % n,
           'Statusanzeige %d, Auswahl' % n), hi=37,
          df=[1, 2, 3, 4, 8, 12, 13, 14][n - 1])
    P('0719', 'F719', ('Selection of operation command clear (ST off)',
                       '運転指令クリア選択（ST OFF時）',
                       'Löschen des Fahrbefehls (ST AUS)'), hi=1, df=1)
    P('0721', 'F721', ('Panel stop pattern', 'パネル停止パターン',
                       'Stoppmuster Bedienfeld'), hi=1)
    P('0730', 'F730', ('Panel frequency setting prohibition (FC)',
                       'パネル周波数設定禁止（FC）',
                       'Sperre Frequenzeinstellung am Bedienfeld (FC)'), hi=1)
    P('0732', 'F732', ('Local/remote key prohibition',
                       'ローカル/リモートキー禁止', 'Sperre Taste Lokal/Fern'),
      hi=1, df=1)
    P('0733', 'F733', ('Panel operation prohibition (RUN, STOP keys)',
                       'パネル運転操作禁止（RUN、STOPキー）',
                       'Sperre Bedienung (RUN-, STOP-Taste)'), hi=1)
    P('0734', 'F734', ('Prohibition of panel emergency stop operation',
                       'パネル非常停止操作禁止',
                       'Sperre Not-Halt am Bedienfeld'), hi=1)
    P('0735', 'F735', ('Prohibition of panel reset operation',
                       'パネルリセット操作禁止',
                       'Sperre Reset am Bedienfeld'), hi=1)
    P('0736', 'F736', ('Prohibition of change of CMOd/FMOd during operation',
                       '運転中のCMOd/FMOd変更禁止',
                       'Sperre CMOd/FMOd im Betrieb'), hi=1, df=1)
    P('0737', 'F737', ('All key operation prohibition', '全キー操作禁止',
                       'Sperre aller Tasten'), hi=1)
    P('0750', 'F750', ('EASY key function selection', 'EASYキー機能選択',
                       'Funktion der EASY-Taste'), hi=3)
    if t != 'A2':
        P('0748', 'F748', ('Integrating wattmeter retention selection',
                           '積算電力量の記憶選択',
                           'Speichern des Energiezählers'), hi=1)
        P('0749', 'F749', ('Integrating wattmeter display unit selection',
                           '積算電力量表示単位選択',
                           'Anzeigeeinheit Energiezähler'), hi=3, df=1)

    # -------------------------------------------- communication 08xx
    baud_df = {'H': 2, 'B': 0}.get(t, 1)
    P('0800', 'F800', ('Baud rate', '通信速度', 'Baudrate'), hi=2, df=baud_df)
    P('0801', 'F801', ('Parity', 'パリティ', 'Parität'), hi=2,
      df=0 if t == 'H' else 1)
    P('0802', 'F802', ('Inverter number', 'インバータ番号', 'Umrichteradresse'),
      hi=247, df=1 if t == 'H' else 0)
    P('0803', 'F803', ('Communication time-out time',
                       '通信タイムアウト時間',
                       'Zeitüberschreitung Kommunikation'), 's', hi=1000,
      tm='#.#')
    P('0804', 'F804', ('Communication time-out action',
                       '通信タイムアウト時動作',
                       'Reaktion auf Zeitüberschreitung'), hi=8, df=8)
    P('0805', 'F805', ('Communication waiting time', '通信待ち時間',
                       'Antwortverzögerung'), 's', hi=200, tm='#.xx')
    P('0806', 'F806', ('Master/slave setting for communication between inverters',
                       'インバータ間通信マスタ/スレーブ設定',
                       'Master/Slave-Einstellung Umrichterkopplung'), hi=4)
    P('0807', 'F807', ('Protocol selection', 'プロトコル選択',
                       'Protokollauswahl'), hi=1, df=1 if t == 'H' else 0)
    P('0810', 'F810', ('Communication command point selection',
                       '通信指令ポイント選択',
                       'Auswahl Sollwertpunkte Kommunikation'), hi=1)
    P('0811', 'F811', ('Communication command point 1 setting',
                       '通信指令ポイント1設定',
                       'Sollwertpunkt 1, Einstellung'), '%', hi=100)
    P('0812', 'F812', ('Communication command point 1 frequency',
                       '通信指令ポイント1周波数',
                       'Sollwertpunkt 1, Frequenz'), 'Hz', hi='0011',
      tm='#.##')
    P('0813', 'F813', ('Communication command point 2 setting',
                       '通信指令ポイント2設定',
                       'Sollwertpunkt 2, Einstellung'), '%', hi=100, df=100)
    P('0814', 'F814', ('Communication command point 2 frequency',
                       '通信指令ポイント2周波数',
                       'Sollwertpunkt 2, Frequenz'), 'Hz', hi='0011',
      df='0011', tm='#.##')
    P('0870', 'F870', ('Block write data 1', 'ブロック書込みデータ1',
                       'Blockschreibdaten 1'), hi=5)
    P('0871', 'F871', ('Block write data 2', 'ブロック書込みデータ2',
                       'Blockschreibdaten 2'), hi=5)
    for n in range(1, 6):
        P('%04d' % (874 + n), 'F%03d' % (874 + n),
          ('Block read data %d' % n, 'ブロック読出しデータ%d' % n,
           'Blocklesedaten %d' % n), hi=16)
    P('0880', 'F880', ('Free notes', 'フリーメモ', 'Freie Notiz'), hi=65535)
    if t in ('C', 'E', 'B'):
        for n in range(1, 8):
            P('%04d' % (889 + n), 'F%03d' % (889 + n),
              ('Parameter for option %d' % n, 'オプション用パラメータ%d' % n,
               'Parameter für Option %d' % n), hi=65535)
    if t in ('E', 'B'):
        P('0899', 'F899', ('Network option reset setting',
                           'ネットワークオプションリセット設定',
                           'Rücksetzen Netzwerkoption'), hi=1, mem='RAM',
          flag=1)

    # ---------------------------------------------- special 09xx
    if t in ('A3', 'E', 'B'):
        P('0910', 'F910', ('Step-out detection current level (PM motor)',
                           '脱調検出電流レベル（PMモータ）',
                           'Kippstromerkennung (PM-Motor)'), '%', lo=10,
          hi=150, df=100, cv='C')
        P('0911', 'F911', ('Step-out detection time (PM motor)',
                           '脱調検出時間（PMモータ）',
                           'Kippzeit-Erkennung (PM-Motor)'), 's', hi=250,
          tm='#.#')
        P('0912', 'F912', ('High-speed torque adjustment coefficient',
                           '高速トルク調整係数',
                           'Drehmomentabgleich bei hoher Drehzahl'), hi=650,
          tm='#.##', only=('E', 'B'))
        P('0915', 'F915', ('PM control selection', 'PM制御選択',
                           'Auswahl PM-Regelung'), hi=3)
    if t == 'B':
        trav = [
            ('Traverse selection', 'トラバース選択', 'Auswahl Traversierung', '', 1, 0, '#'),
            ('Traverse acceleration time', 'トラバース加速時間',
             'Beschleunigungszeit Traversierung', 's', 1200, 250, '#.#'),
            ('Traverse deceleration time', 'トラバース減速時間',
             'Verzögerungszeit Traversierung', 's', 1200, 250, '#.#'),
            ('Traverse step', 'トラバースステップ', 'Traversierschritt', '%',
             250, 100, '#.#'),
            ('Traverse jump step', 'トラバースジャンプステップ',
             'Traversier-Sprungschritt', '%', 250, 100, '#.#'),
        ]
        for n, (e, j, g, u, hi, df, tm) in enumerate(trav):
            P('%04d' % (980 + n), 'F%03d' % (980 + n), (e, j, g), u, hi=hi,
              df=df, tm=tm)
    P('0998', 'F998', ('Special setting identification 1', '特殊設定識別1',
                       'Sonderparametrierung, Kennung 1'), hi=9, df=1, flag=1)
    P('0999', 'F999', ('Special setting identification 2', '特殊設定識別2',
                       'Sonderparametrierung, Kennung 2'), hi=9, df=2, flag=1)

    # -------------------------------- application A0xx (QRC5E only)
    if t == 'E':
        app = [
            # brake sequence
            ('Brake sequence selection', 'ブレーキシーケンス選択', 'Auswahl Bremsablauf', '', 0, 1, 0, '#'),
            ('Brake release frequency', 'ブレーキ開放周波数', 'Lüftfrequenz der Bremse', 'Hz', 0, '0011', 300, '#.##'),
            ('Brake release current', 'ブレーキ開放電流', 'Lüftstrom der Bremse', '%', 0, 200, 50, '#'),
            ('Brake release waiting time', 'ブレーキ開放待ち時間', 'Wartezeit Lüften', 's', 0, 250, 5, '#.##'),
            ('Brake applying frequency', 'ブレーキ投入周波数', 'Einfallfrequenz der Bremse', 'Hz', 0, '0011', 300, '#.##'),
            ('Brake applying waiting time', 'ブレーキ投入待ち時間', 'Wartezeit Einfallen', 's', 0, 250, 10, '#.##'),
            ('Brake fault detection time', 'ブレーキ異常検出時間', 'Erkennungszeit Bremsfehler', 's', 0, 100, 20, '#.#'),
            ('Brake answer input selection', 'ブレーキ応答入力選択', 'Eingang Bremsrückmeldung', '', 0, 8, 0, '#'),
            # traverse
            ('Traverse selection', 'トラバース選択', 'Auswahl Traversierung', '', 0, 1, 0, '#'),
            ('Traverse acceleration time', 'トラバース加速時間', 'Beschleunigungszeit Traversierung', 's', 1, 1200, 250, '#.#'),
            ('Traverse deceleration time', 'トラバース減速時間', 'Verzögerungszeit Traversierung', 's', 1, 1200, 250, '#.#'),
            ('Traverse step', 'トラバースステップ', 'Traversierschritt', '%', 0, 250, 100, '#.#'),
            ('Traverse jump step', 'トラバースジャンプステップ', 'Traversier-Sprungschritt', '%', 0, 250, 100, '#.#'),
            # pump multi-motor control
            ('Multi-pump control selection', '複数ポンプ制御選択', 'Auswahl Mehrpumpenregelung', '', 0, 3, 0, '#'),
            ('Number of auxiliary pumps', '補助ポンプ台数', 'Anzahl Hilfspumpen', '', 0, 4, 1, '#'),
            ('Pump start frequency', 'ポンプ起動周波数', 'Zuschaltfrequenz Pumpe', 'Hz', 0, '0011', 5800, '#.##'),
            ('Pump stop frequency', 'ポンプ停止周波数', 'Abschaltfrequenz Pumpe', 'Hz', 0, '0011', 2000, '#.##'),
            ('Pump start delay time', 'ポンプ起動遅延時間', 'Zuschaltverzögerung Pumpe', 's', 0, 3600, 50, '#'),
            ('Pump stop delay time', 'ポンプ停止遅延時間', 'Abschaltverzögerung Pumpe', 's', 0, 3600, 50, '#'),
            ('Pump rotation interval', 'ポンプローテーション間隔', 'Wechselintervall Pumpen', 'h', 0, 1000, 24, '#'),
            ('Pressure offset at pump start', 'ポンプ起動時圧力オフセット', 'Druckoffset bei Pumpenstart', '%', -100, 100, 0, '#'),
            ('Pressure offset at pump stop', 'ポンプ停止時圧力オフセット', 'Druckoffset bei Pumpenstopp', '%', -100, 100, 0, '#'),
        ]
        for n, (e, j, g, u, lo, hi, df, tm) in enumerate(app):
            com = 'A%03d' % (n if n < 8 else (n + 2 if n < 13 else n + 7))
            P(com, com, (e, j, g), u, lo=lo, hi=hi, df=df, tm=tm,
              q=1 if com == 'A000' else 0)

    # ----------------------------- calibration C0xx (QRC5, QRC5E)
    def cal_list():
        return [
            ('VIA input offset calibration', 'VIA入力オフセット校正', 'Offsetabgleich VIA-Eingang', -500, 500, 0, '#'),
            ('VIA input gain calibration', 'VIA入力ゲイン校正', 'Verstärkungsabgleich VIA-Eingang', 500, 2000, 1000, '#.##x'),
            ('VIB input offset calibration', 'VIB入力オフセット校正', 'Offsetabgleich VIB-Eingang', -500, 500, 0, '#'),
            ('VIB input gain calibration', 'VIB入力ゲイン校正', 'Verstärkungsabgleich VIB-Eingang', 500, 2000, 1000, '#.##x'),
            ('VIC input offset calibration', 'VIC入力オフセット校正', 'Offsetabgleich VIC-Eingang', -500, 500, 0, '#'),
            ('VIC input gain calibration', 'VIC入力ゲイン校正', 'Verstärkungsabgleich VIC-Eingang', 500, 2000, 1000, '#.##x'),
            ('FM output offset calibration', 'FM出力オフセット校正', 'Offsetabgleich FM-Ausgang', -500, 500, 0, '#'),
            ('FM output gain calibration', 'FM出力ゲイン校正', 'Verstärkungsabgleich FM-Ausgang', 500, 2000, 1000, '#.##x'),
            ('Current detection gain, phase U', '電流検出ゲイン（U相）', 'Stromerfassung, Verstärkung Phase U', 800, 1200, 1000, '#.##x'),
            ('Current detection gain, phase W', '電流検出ゲイン（W相）', 'Stromerfassung, Verstärkung Phase W', 800, 1200, 1000, '#.##x'),
            ('DC voltage detection gain', '直流電圧検出ゲイン', 'Verstärkung Zwischenkreisspannung', 800, 1200, 1000, '#.##x'),
            ('Heatsink temperature offset', '冷却フィン温度オフセット', 'Offset Kühlkörpertemperatur', -20, 20, 0, '#'),
        ]

    if t in ('C', 'E'):
        for n, (e, j, g, lo, hi, df, tm) in enumerate(cal_list()):
            P('C%03d' % n, '', (e, j, g), 'degC' if n == 11 else '', lo=lo,
              hi=hi, df=df, tm=tm)

    # ------------------------------------ maintenance / registers Fxxx
    if t == 'H':
        P('FA05', '', ('Frequency command (communication option)',
                       '周波数指令（通信オプション）',
                       'Frequenzsollwert (Kommunikationsoption)'), 'Hz',
          lo='0013', hi='0012', tm='#.##', mem='RAM', flag=1)
    else:
        P('FA01', '', ('Frequency command (communication)',
                       '周波数指令（通信）',
                       'Frequenzsollwert (Kommunikation)'), 'Hz',
          lo='0013', hi='0012', tm='#.##', mem='RAM', flag=1)
    P('FA06', '', ('Communication command 1', '通信指令1',
                   'Kommunikationsbefehl 1'), hi=65535, mem='RAM', flag=1)
    P('FA07', '', ('Communication command 2', '通信指令2',
                   'Kommunikationsbefehl 2'), hi=65535, mem='RAM', flag=1,
      only=('B', 'E'))
    P('FA10', '', ('Key enable (remote key pad)',
                   'キー有効（リモートキーパッド）',
                   'Tastenfreigabe (Fernbedienfeld)'), hi=1, mem='RAM',
      flag=1)
    P('FA11', '', ('Key code (remote key pad)', 'キーコード（リモートキーパッド）',
                   'Tastencode (Fernbedienfeld)'), hi=65535, mem='RAM',
      flag=1)
    P('FB05', '', ('Inverter form code', 'インバータ形式コード',
                   'Umrichter-Baugrößenkennung'), hi=255,
      df=65 if t == 'H' else 0, flag=1)
    P('FB07', '', ('Inverter type code', 'インバータ機種コード',
                   'Umrichter-Typkennung'), hi=255,
      df=0 if t == 'H' else typecode, flag=1)
    P('FB20', '', ('Standard acceleration/deceleration time',
                   '標準加減速時間', 'Standard-Rampenzeit'), 's', lo=10,
      hi=600000, df=1000, tm='#.##', byte=4)
    P('FB21', '', ('Standard torque boost', '標準トルクブースト',
                   'Standard-Drehmomentanhebung'), '%', hi=300, df=60,
      tm='#.#')
    P('FB22', '', ('Maximum carrier frequency', '最大キャリア周波数',
                   'Maximale Taktfrequenz'), 'kHz', lo=20, hi=160, df=160,
      tm='#.#')
    if t not in ('C', 'E'):
        cal = cal_list()
        for n, idx in enumerate((1, 3, 8)):
            e, j, g, lo, hi, df, tm = cal[idx]
            P('FB%02d' % (30 + n), '', (e, j, g), lo=lo, hi=hi, df=df, tm=tm)
    P('FB58', '', ('Inverter capacity code', 'インバータ容量コード',
                   'Umrichter-Leistungskennung'), hi=255, flag=1)
    P('FB72', '', ('Destination code', '仕向けコード', 'Länderkennung'),
      hi=15, df=2 if t == 'B' else 0)
    P('FB91', '', ('Access code', 'アクセスコード', 'Zugriffscode'), hi=65535,
      mem='RAM', flag=1)
    P('FC10', '', ('Panel display data', 'パネル表示データ',
                   'Anzeigedaten Bedienfeld'), hi=65535, mem='RAM', flag=1)
    P('FC90', '', ('Present trip code', '現在のトリップコード',
                   'Aktuelle Störung'), hi=255, mem='RAM', flag=1)
    P('FC91', '', ('Alarm status', 'アラーム状態', 'Warnstatus'), hi=65535,
      mem='RAM', flag=1)

    def M(com, names, unit='', lo=0, hi=65535, tm='#', byte=2, cv=None,
          only=None):
        P(com, '', names, unit, lo=lo, hi=hi, df=0, tm=tm, byte=byte,
          mem='RAM', flag=1, cv=cv, only=only)

    M('FE00', ('Output frequency', '出力周波数', 'Ausgangsfrequenz'), 'Hz',
      hi=50000, tm='#.##')
    M('FE01', ('Inverter status 1', 'インバータ状態1', 'Umrichterstatus 1'))
    M('FE02', ('Frequency command value', '周波数指令値', 'Frequenzsollwert'),
      'Hz', hi=50000, tm='#.##')
    M('FE03', ('Output current', '出力電流', 'Ausgangsstrom'), '%',
      hi=65535, tm='#.##', cv='C')
    M('FE04', ('DC voltage', '直流電圧', 'Zwischenkreisspannung'), '%',
      hi=65535, tm='#.##', cv='V')
    M('FE05', ('Output voltage', '出力電圧', 'Ausgangsspannung'), '%',
      hi=65535, tm='#.##', cv='V')
    M('FE06', ('Input terminal status', '入力端子状態',
               'Status Eingangsklemmen'))
    M('FE07', ('Output terminal status', '出力端子状態',
               'Status Ausgangsklemmen'))
    P('FE08', '', ('CPU version', 'CPUバージョン', 'CPU-Version'), hi=65535,
      df=cpu_number, mem='RAM', flag=1)
    for n in range(4):
        M('FE%02d' % (10 + n), ('Past trip %d' % (n + 1), '過去トリップ%d' % (n + 1),
                                'Störungsspeicher %d' % (n + 1)), hi=255)
    M('FE14', ('Cumulative operation time', '累積運転時間', 'Betriebsstunden'),
      '100h')
    M('FE15', ('Compensated frequency', '補正後周波数',
               'Kompensierte Frequenz'), 'Hz', hi=50000, tm='#.##')
    M('FE16', ('Estimated speed', '推定速度', 'Geschätzte Drehzahl'),
      'min-1', lo=-30000, hi=30000, only=('C', 'E', 'B', 'A3'))
    M('FE18', ('Torque', 'トルク', 'Drehmoment'), '%', lo=-25000, hi=25000,
      tm='#.##')
    M('FE20', ('Torque current', 'トルク電流', 'Drehmomentstrom'), '%',
      lo=-25000, hi=25000, tm='#.##', cv='C')
    M('FE22', ('PID feedback value', 'PIDフィードバック値', 'PID-Istwert'),
      'Hz', hi=50000, tm='#.##')
    M('FE23', ('Motor overload factor', 'モータ過負荷率', 'Motorauslastung'),
      '%', hi=100)
    M('FE24', ('Inverter overload factor', 'インバータ過負荷率',
               'Umrichterauslastung'), '%', hi=100)
    M('FE25', ('Braking resistor overload factor', '制動抵抗過負荷率',
               'Bremswiderstandsauslastung'), '%', hi=100)
    M('FE28', ('Pulse counter', 'パルスカウンタ', 'Impulszähler'),
      lo=-99999999, hi=99999999, byte=4, only=('B',))
    M('FE29', ('Input power', '入力電力', 'Eingangsleistung'), 'kW',
      hi=65535, tm='#.##')
    M('FE30', ('Output power', '出力電力', 'Ausgangsleistung'), 'kW',
      hi=65535, tm='#.##')
    M('FE35', ('VIA input value', 'VIA入力値', 'VIA-Eingangswert'), '%',
      hi=10000, tm='#.##')
    M('FE36', ('VIB input value', 'VIB入力値', 'VIB-Eingangswert'), '%',
      lo=-10000, hi=10000, tm='#.##')
    if big:
        M('FE37', ('VIC input value', 'VIC入力値', 'VIC-Eingangswert'), '%',
          hi=10000, tm='#.##')
    M('FE39', ('Heatsink temperature', '冷却フィン温度',
               'Kühlkörpertemperatur'), 'degC', lo=-40, hi=150)
    P('FE70', '', ('Inverter rated current', 'インバータ定格電流',
                   'Umrichternennstrom'), 'A', hi=4000, df=33, tm='#.#',
      flag=1)
    P('FE71', '', ('Inverter rated voltage', 'インバータ定格電圧',
                   'Umrichternennspannung'), 'V', hi=690, df=200, flag=1)
    P('FE73', '', ('Control software checksum',
                   '制御ソフトウェアチェックサム',
                   'Prüfsumme Steuersoftware'), hi=65535, df=checksum,
      flag=1)
    M('FE76', ('Cumulative input power', '積算入力電力量',
               'Eingangsenergiezähler'), 'kWh', hi=4294967295,
      tm='#.##', byte=4)
    M('FE77', ('Cumulative output power', '積算出力電力量',
               'Ausgangsenergiezähler'), 'kWh', hi=4294967295,
      tm='#.##', byte=4)

    # definition order: ascending communication number; maintenance
    # titles: "Fb" + running number (FA10 and FA11 keep an empty title)
    out.sort(key=lambda p: int(p.com, 16))
    seq = 0
    for p in out:
        if p.maint:
            seq += 1
            if p.com not in ('FA10', 'FA11'):
                p.title = 'Fb%02d' % seq
    return out
