"""Monitor items, alarm bits and trip codes of the sample drives
(the monitor sections of Info.ini).  Texts are (English, Japanese, German).
INI values never contain commas."""

# key, names, base unit, alternative unit
ITEMS = [
    ('FE00', ('Output frequency', '出力周波数', 'Ausgangsfrequenz'), 'Hz', '(-)'),
    ('FE02', ('Frequency command value', '周波数指令値', 'Frequenzsollwert'), 'Hz', '(-)'),
    ('FE03', ('Output current', '出力電流', 'Ausgangsstrom'), '%', '(A)'),
    ('FE04', ('DC voltage', '直流電圧', 'Zwischenkreisspannung'), '%', '(V)'),
    ('FE05', ('Output voltage', '出力電圧', 'Ausgangsspannung'), '%', '(V)'),
    ('FE15', ('Compensated frequency', '補正後周波数', 'Kompensierte Frequenz'), 'Hz', '(-)'),
    ('FE16', ('Estimated speed', '推定速度', 'Geschätzte Drehzahl'), 'min-1', '(-)'),
    ('FE18', ('Torque', 'トルク', 'Drehmoment'), '%', '(-)'),
    ('FE20', ('Torque current', 'トルク電流', 'Drehmomentstrom'), '%', '(A)'),
    ('FE22', ('PID feedback value', 'PIDフィードバック値', 'PID-Istwert'), 'Hz', '(-)'),
    ('FE23', ('Motor overload factor', 'モータ過負荷率', 'Motorauslastung'), '%', '(-)'),
    ('FE24', ('Inverter overload factor', 'インバータ過負荷率', 'Umrichterauslastung'), '%', '(-)'),
    ('FE25', ('Braking resistor overload factor', '制動抵抗過負荷率', 'Bremswiderstandsauslastung'), '%', '(-)'),
    ('FE28', ('Pulse counter', 'パルスカウンタ', 'Impulszähler'), '-', '(-)'),
    ('FE29', ('Input power', '入力電力', 'Eingangsleistung'), 'kW', '(-)'),
    ('FE30', ('Output power', '出力電力', 'Ausgangsleistung'), 'kW', '(-)'),
    ('FE35', ('VIA input value', 'VIA入力値', 'VIA-Eingangswert'), '%', '(-)'),
    ('FE36', ('VIB input value', 'VIB入力値', 'VIB-Eingangswert'), '%', '(-)'),
    ('FE37', ('VIC input value', 'VIC入力値', 'VIC-Eingangswert'), '%', '(-)'),
    ('FE39', ('Heatsink temperature', '冷却フィン温度', 'Kühlkörpertemperatur'), 'degC', '(-)'),
    ('FE42', ('Option card analog input', 'オプションカードアナログ入力', 'Analogeingang Optionskarte'), '%', '(-)'),
    ('FE01-1', ('Status: running', '状態：運転中', 'Status: in Betrieb'), '-', '(-)'),
    ('FE01-3', ('Status: reverse run', '状態：逆転', 'Status: Rückwärtslauf'), '-', '(-)'),
    ('FE01-12', ('Status: ready for operation', '状態：運転準備完了', 'Status: betriebsbereit'), '-', '(-)'),
    ('FE06-0', ('Input terminal F', '入力端子F', 'Eingangsklemme F'), '-', '(-)'),
    ('FE06-1', ('Input terminal R', '入力端子R', 'Eingangsklemme R'), '-', '(-)'),
    ('FE06-02', ('Input terminal RES', '入力端子RES', 'Eingangsklemme RES'), '-', '(-)'),
    ('FE07-0', ('Output terminal RY-RC', '出力端子RY-RC', 'Ausgangsklemme RY-RC'), '-', '(-)'),
    ('FC91-3', ('Alarm: overheat pre-alarm', 'アラーム：過熱予報', 'Warnung: Übertemperatur-Vorwarnung'), '-', '(-)'),
]

ALARMS = [
    ('Overcurrent pre-alarm', '過電流予報', 'Überstrom-Vorwarnung'),
    ('Inverter overload pre-alarm', 'インバータ過負荷予報', 'Umrichterüberlast-Vorwarnung'),
    ('Motor overload pre-alarm', 'モータ過負荷予報', 'Motorüberlast-Vorwarnung'),
    ('Overheat pre-alarm', '過熱予報', 'Übertemperatur-Vorwarnung'),
    ('Overvoltage pre-alarm', '過電圧予報', 'Überspannungs-Vorwarnung'),
    ('Main circuit undervoltage', '主回路電圧不足', 'Unterspannung Zwischenkreis'),
    ('Low current alarm', '小電流アラーム', 'Unterstromwarnung'),
    ('Over-torque alarm', '過トルクアラーム', 'Überlastmoment-Warnung'),
    ('Braking resistor overload pre-alarm', '制動抵抗過負荷予報', 'Bremswiderstand-Überlastvorwarnung'),
    ('Cumulative operation time alarm', '累積運転時間アラーム', 'Betriebsstundenwarnung'),
    ('Communication error alarm', '通信異常アラーム', 'Kommunikationsfehler-Warnung'),
    ('PTC thermal pre-alarm', 'PTCサーマル予報', 'PTC-Vorwarnung'),
    ('Cooling fan life alarm', '冷却ファン寿命アラーム', 'Lüfter-Lebensdauerwarnung'),
    ('Main circuit capacitor life alarm', '主回路コンデンサ寿命アラーム', 'Kondensator-Lebensdauerwarnung'),
    ('Analog input wire break alarm', 'アナログ入力断線アラーム', 'Drahtbruchwarnung Analogeingang'),
    ('Emergency stop in progress', '非常停止中', 'Not-Halt aktiv'),
]

# code, mnemonic, names; the variants that have it (None: all)
TRIPS = [
    (0, 'nErr', ('No trip', '異常なし', 'Keine Störung'), None),
    (1, 'OC1', ('Overcurrent during acceleration', '加速中過電流', 'Überstrom beim Beschleunigen'), None),
    (2, 'OC2', ('Overcurrent during deceleration', '減速中過電流', 'Überstrom beim Verzögern'), None),
    (3, 'OC3', ('Overcurrent during constant-speed operation', '定速中過電流', 'Überstrom bei konstanter Drehzahl'), None),
    (4, 'OCL', ('Overcurrent on the load side at start-up', '起動時負荷側過電流', 'Lastseitiger Überstrom beim Start'), None),
    (5, 'OCA', ('Arm overcurrent at start-up', '起動時アーム過電流', 'Brückenzweig-Überstrom beim Start'), None),
    (8, 'EPHI', ('Input phase failure', '入力欠相', 'Eingangsphasenausfall'), None),
    (9, 'EPHO', ('Output phase failure', '出力欠相', 'Ausgangsphasenausfall'), None),
    (10, 'OP1', ('Overvoltage during acceleration', '加速中過電圧', 'Überspannung beim Beschleunigen'), None),
    (11, 'OP2', ('Overvoltage during deceleration', '減速中過電圧', 'Überspannung beim Verzögern'), None),
    (12, 'OP3', ('Overvoltage during constant-speed operation', '定速中過電圧', 'Überspannung bei konstanter Drehzahl'), None),
    (13, 'OL1', ('Inverter overload', 'インバータ過負荷', 'Umrichterüberlast'), None),
    (14, 'OL2', ('Motor overload', 'モータ過負荷', 'Motorüberlast'), None),
    (15, 'OLr', ('Dynamic braking resistor overload', '制動抵抗過負荷', 'Bremswiderstandsüberlast'), None),
    (16, 'OH', ('Overheat', '過熱', 'Übertemperatur'), None),
    (17, 'E', ('Emergency stop', '非常停止', 'Not-Halt'), None),
    (18, 'EEP1', ('EEPROM fault 1 (writing)', 'EEPROM異常1（書込み）', 'EEPROM-Fehler 1 (Schreiben)'), None),
    (19, 'EEP2', ('EEPROM fault 2 (initial reading)', 'EEPROM異常2（初期読出し）', 'EEPROM-Fehler 2 (Lesen beim Start)'), None),
    (20, 'EEP3', ('EEPROM fault 3 (reading)', 'EEPROM異常3（読出し）', 'EEPROM-Fehler 3 (Lesen)'), None),
    (21, 'Err2', ('Main unit RAM fault', '本体RAM異常', 'RAM-Fehler Hauptplatine'), None),
    (22, 'Err3', ('Main unit ROM fault', '本体ROM異常', 'ROM-Fehler Hauptplatine'), None),
    (23, 'Err4', ('CPU fault', 'CPU異常', 'CPU-Fehler'), None),
    (24, 'Err5', ('Communication time-out', '通信タイムアウト', 'Zeitüberschreitung Kommunikation'), None),
    (26, 'Err7', ('Current detector fault', '電流検出器異常', 'Fehler Stromerfassung'), None),
    (27, 'Err8', ('Optional unit fault', 'オプション異常', 'Fehler Optionsmodul'), ('C', 'E', 'B')),
    (30, 'UC', ('Low current', '小電流', 'Unterstrom'), None),
    (31, 'UP1', ('Undervoltage (main circuit)', '不足電圧（主回路）', 'Unterspannung (Zwischenkreis)'), None),
    (32, 'Ot', ('Over-torque', '過トルク', 'Überlastmoment'), None),
    (34, 'EF2', ('Ground fault', '地絡', 'Erdschluss'), None),
    (37, 'OCR', ('Dynamic braking resistor overcurrent', '制動抵抗過電流', 'Überstrom Bremswiderstand'), None),
    (41, 'Etn1', ('Auto-tuning error', 'オートチューニング異常', 'Autotuning-Fehler'), None),
    (46, 'OH2', ('External thermal trip', '外部サーマル', 'Externer Thermoschutz'), ('C', 'E', 'H', 'B')),
    (47, 'OH3', ('PTC thermistor trip', 'PTCサーミスタ', 'PTC-Thermistor ausgelöst'), ('E', 'B')),
    (52, 'EtYP', ('Inverter type error', '機種異常', 'Umrichtertyp-Fehler'), None),
    (54, 'E-18', ('Analog input wire break', 'アナログ入力断線', 'Drahtbruch Analogeingang'), ('C', 'E', 'H', 'B')),
    (58, 'SOUt', ('Step-out (PM motor)', '脱調（PMモータ）', 'Kippen (PM-Motor)'), ('A3', 'E', 'B')),
    (64, 'E-21', ('CPU fault 2', 'CPU異常2', 'CPU-Fehler 2'), ('H', 'B')),
    (72, 'bAH', ('Brake answer fault', 'ブレーキ応答異常', 'Fehler Bremsrückmeldung'), ('B',)),
]


def items_for(t, param_coms):
    """Monitor items of variant t: every item whose number is in the
    definitions (bit items by their base number); QRB9 also lists FE42,
    which its definitions lack (the item binds to no parameter)."""
    out = []
    for key, names, base, alt in ITEMS:
        com = key[:4]
        if com in param_coms or (t == 'B' and key == 'FE42'):
            out.append((key, names, base, alt))
    return out


def trips_for(t):
    return [(c, m, n) for c, m, n, only in TRIPS if only is None or t in only]
