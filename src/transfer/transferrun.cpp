/*
 * Runs a whole-table import, export or comparison over rows 0 to min(transferLimit, lastIndex),
 * building a ResultReport and a Progress state for a window to show. begin must succeed first: it
 * takes the line guard, checks the connection and setup, sets the transfer limit and prepares the
 * progress texts. start then resets the per-run state and dispatches to runImport, runExport or
 * runCompare. Each of these walks the rows through visitRows, with withRetries wrapping each row
 * in automatic retries followed by an Abort/Retry/Ignore prompt. The end functions add notes and
 * save automatically; end, also called by the destructor, gives the line back.
 */
#include "transfer/transferrun.h"

#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/prompter.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "model/valueconversion.h"
#include "model/parameterstore.h"

#include <QDateTime>
#include <QDir>

#include <cmath>

namespace {
const QString kOne = QStringLiteral("1");
const QString kZero = QStringLiteral("0");
constexpr int ColumnWidth = 10;
} // namespace

TransferRun::TransferRun(const Parts &parts) : m_p(parts) {}

TransferRun::~TransferRun()
{
    // A run destroyed while still holding the line gives it back here.
    end();
}

void TransferRun::end()
{
    // m_holding makes end safe to call twice; only the first call after begin releases the guard.
    if (m_holding)
        m_p.guard.release();
    m_holding = false;
}

QString TransferRun::text(const char *section, const char *key, const char *def) const
{
    return m_p.language.text(QLatin1String(section), QLatin1String(key), QLatin1String(def));
}

void TransferRun::notify()
{
    // pump is optional; every progress change passes through here so the caller can react between
    // rows.
    if (pump)
        pump();
}

Transaction::Result TransferRun::read(int index)
{
    // A single-register read that bypasses the block cache.
    return m_p.comm.transaction().read(index);
}

// Counts the consecutive parameters, from first on, whose ComNo values are four hex digits rising
// by one. Example: 0100, 0101, 0102, 0200 gives 3. The count stops at MaxBlockRegisters and at
// limit. A number that fails the test gives -1, which never equals start + n, so it ends the run;
// as the first number it makes the length 1.
int TransferRun::runLength(const ParameterStore &store, int first, int limit)
{
    // The display block reads five registers of its own: never part of a run.
    auto number = [&store](int i) {
        const QString &no = store.def(i, Def::ComNo);
        bool ok = no.size() == 4 && no.compare(QLatin1String("FC10"), Qt::CaseInsensitive) != 0;
        const int v = ok ? no.toInt(&ok, 16) : -1;
        return ok ? v : -1;
    };
    const int start = number(first);
    if (start < 0)
        return 1;
    int n = 1;
    while (n < Transaction::MaxBlockRegisters && first + n <= limit && number(first + n) == start + n)
        ++n;
    return n;
}

Transaction::Result TransferRun::importRead(int index)
{
    const int offset = index - m_blockFirst;
    // A new block is read only when blocks are on and the row lies past the end of the current
    // block.
    if (m_blocksOn && offset >= int(m_block.size()))
        readBlockAt(index);
    const size_t at = size_t(index - m_blockFirst);
    if (at < m_block.size() && m_block[at]) {
        const Transaction::Result r = *m_block[at];
        // The cached result is used once. A retry of the same row then reads from the drive
        // instead of replaying a cached failure.
        m_block[at].reset();
        return r;
    }
    return read(index);
}

void TransferRun::readBlockAt(int index)
{
    const int limit = qMin(m_p.store.transferLimit, m_p.store.lastIndex());
    const int count = runLength(m_p.store, index, limit);
    m_blockFirst = index;
    // The cache is reset even for a lone row, so a count of 1 leaves nothing cached and the row is
    // read singly.
    m_block.assign(size_t(count), std::nullopt);
    if (count < 2)
        return;
    QList<Transaction::Result> values;
    const Transaction::Result r = m_p.comm.transaction().readBlock(index, count, &values);
    if (r.error == Frames::LineError::Exception) {
        // The drive does not allow this read: one by one from here on.
        m_blocksOn = false;
        m_blockDropped = true;
        return;
    }
    // Any other block failure leaves the cache empty for these rows, which are then read singly.
    // Block reads stay on for later runs.
    if (!r.ok())
        return; // this run row by row, with the usual retries
    ++m_blockReadCount;
    // Once a block has been confirmed, later blocks are trusted and copied straight into the
    // cache.
    if (m_blockChecked) {
        for (int k = 0; k < count; ++k)
            m_block[size_t(k)] = values.at(k);
        return;
    }
    // The first run is read again row by row: a block that differs means the
    // drive's registers are not laid out as its numbers say.
    bool complete = true;
    // The single results, not the block values, go into the cache. Any mismatch turns block reads
    // off for the rest of the import.
    for (int k = 0; k < count; ++k) {
        const Transaction::Result single = read(index + k);
        m_block[size_t(k)] = single;
        complete = complete && single.ok();
        if (single.ok() && single.value != values.at(k).value) {
            m_blocksOn = false;
            m_blockDropped = true;
        }
    }
    // The check counts as done only if every single read succeeded; otherwise the next block is
    // checked again.
    m_blockChecked = complete;
}

TransferRun::Try TransferRun::lineFailure(Frames::LineError error, QString *reason) const
{
    *reason = Transaction::reasonText(m_p.language, error);
    // Every further row would fail the same way, one time-out each.
    const bool hopeless = error == Frames::LineError::PortLost || error == Frames::LineError::NotOpen
                          || error == Frames::LineError::BroadcastRead;
    // Failed lets withRetries retry and then ask the user; Stop ends the run with no prompt.
    return hopeless ? Try::Stop : Try::Failed;
}

void TransferRun::noteNarrow(int i, const Transaction::Result &r)
{
    // Rows the drive returned as 16 bits are listed under a note at the end of the report.
    if (r.readAs16Bits)
        m_narrow << errorLine(i);
}

void TransferRun::appendNotes()
{
    // Each note is a blank line, then a heading, then its rows or count, placed after the report's
    // other lines.
    if (!m_narrow.isEmpty())
        m_report.lines << QString()
                       << text("WorkingRep", "Info16",
                               "* Read as 16 bits over MODBUS (the drive may hold a larger value)")
                       << m_narrow;
    if (m_unconfirmed > 0)
        m_report.lines << QString()
                       << text("WorkingRep", "Info17", "* Sent by broadcast: no drive confirms a MODBUS broadcast (%1)")
                              .arg(m_unconfirmed);
}

TransferRun::Entry TransferRun::begin(Kind kind)
{
    // Busy returns without holding the line, so end has nothing to release.
    if (!m_p.guard.tryAcquire())
        return Entry::Busy;
    m_holding = true;
    CommSetup &comm = m_p.comm;
    const bool connected = comm.checkConnection();
    comm.checkSpecialSetup();
    // A special setup wins over a missing connection, because the connection is checked before the
    // setup but reported only afterwards. Both early returns give the line back.
    if (comm.speciallySetUp) {
        end();
        return Entry::SpecialSetup;
    }
    if (!connected) {
        m_p.prompter.message(m_p.language.caption(), m_p.language.message(4), Prompter::Icon::Warning,
                             Prompter::Buttons::Ok);
        end();
        return Entry::NoConnection;
    }
    m_report = ResultReport(kind);
    m_ran = false;
    const bool whole = kind == Kind::Import || m_p.options.maintenanceMode();
    comm.writeAccess(whole ? 743 : 0);
    // Import and maintenance mode cover every row; otherwise the run stops at displayLimit.
    m_p.store.transferLimit = whole ? m_p.store.lastIndex() : m_p.store.displayLimit;
    if (m_p.options.checkTypeForm())
        comm.checkTypeForm();
    prepare();
    return Entry::Ready;
}

void TransferRun::prepare()
{
    static const char *const titles[] = {"FormIm", "FormEx", "FormComp"};
    static const char *const defaults[] = {"Parameter Import", "Parameter Export", "Parameter Comparison"};
    // k is clamped to 0..2 so the three-entry arrays are never read past their end.
    const int k = qBound(0, int(kind()), 2);
    m_progress = Progress();
    m_progress.title = text("Working", titles[k], defaults[k]);
    m_progress.label = m_p.language.message(62 + k);
    if (kind() == Kind::Export && m_p.options.exportChangedOnly()) {
        m_progress.note = m_p.language.message(84);
        m_progress.noteVisible = true;
    }
}

QString TransferRun::headingLine(const Language &lang)
{
    auto t = [&](const char *key, const char *def) {
        return lang.text(QStringLiteral("WorkingRep"), QLatin1String(key), QLatin1String(def));
    };
    // The heading starts with six spaces because recordDifference pads two- and three-character
    // titles to four and adds ": ". Title "F03" becomes " F03: ", six characters, so the two
    // width-10 columns line up.
    return QStringLiteral("      ") + t("Result1", "Inverter").rightJustified(ColumnWidth) + QStringLiteral("  ")
           + t("Result2", "DXK740R").rightJustified(ColumnWidth) + QStringLiteral("  ") + t("Result3", "Title");
}

void TransferRun::start()
{
    // Every field a previous run set is cleared, so start can run again after an abort.
    m_progress.buttonsEnabled = false;
    m_ran = true;
    m_aborted = false;
    m_errors = 0;
    m_differences = 0;
    m_failures.clear();
    m_abortedAt = Failure();
    m_stoppedByLine = false;
    m_narrow.clear();
    m_unconfirmed = 0;
    m_savedPath.clear();
    m_saveError.clear();
    m_progress.label = m_p.language.message(65 + qBound(0, int(kind()), 2));
    notify();
    switch (kind()) {
    case Kind::Import: runImport(); break;
    case Kind::Export: runExport(); break;
    default: runCompare(); break;
    }
    // A run ended by a lost line shows the line's reason instead of the working text.
    if (m_stoppedByLine)
        m_progress.label = m_lastReason;
    // After an abort, OK is hidden while Start and Cancel are shown, so the user can run again or
    // leave.
    if (m_aborted) {
        m_progress.okVisible = false;
        m_progress.startVisible = true;
        m_progress.cancelVisible = true;
    }
    m_progress.buttonsEnabled = true;
    notify();
}

bool TransferRun::visitRows(const std::function<Step(int)> &row)
{
    const int limit = qMin(m_p.store.transferLimit, m_p.store.lastIndex());
    for (int i = 0; i <= limit; ++i) {
        const Step s = row(i);
        // An abort records its row with the reason that led to it and returns false, so callers
        // skip committing and saving.
        if (s == Step::Abort) {
            m_aborted = true;
            m_abortedAt = {i, m_p.store.def(i, Def::ComNo), errorLine(i), m_lastReason};
            return false;
        }
        if (s == Step::Done) {
            // Skipped rows do not move the bar. With limit 200 and i = 99, the bar shows 50; qMin
            // caps the last row's 201*100/200 at 100. A limit of 0 or less shows 100 without
            // dividing.
            m_progress.percent = limit <= 0 ? 100 : qMin(100, (i + 1) * 100 / limit);
            notify();
        }
    }
    m_progress.percent = 100;
    notify();
    return true;
}

// ------------------------------------------------------------ per-row rules

QString TransferRun::importText(quint32 word, int i) const
{
    // As every other read: signed when the lower limit is negative, 32-bit
    // rows included (an unsigned 2^31 or more is no negative number).
    return m_p.conversion.rawFromDrive(word, i);
}

QString TransferRun::defaultText(int i) const
{
    const ParameterStore &s = m_p.store;
    const QString &def = s.def(i, Def::Default);
    // Defaults with a DIndex other than "0" are resolved through the store first.
    const QString d = s.def(i, Def::DIndex) == kZero ? def : s.resolveDefault(def);
    bool ok = false;
    const qint64 v = d.trimmed().toLongLong(&ok);
    // The default is used only when it reads as an integer; otherwise the table's own value goes
    // into the list.
    if (!ok)
        return s.val(i, Val::Value); // no usable default: the table keeps its value
    if (s.is32Bit(i))
        return QString::number(v);
    return importText(quint32(v), i);
}

QString TransferRun::normalised(const QString &value) const
{
    bool ok = false;
    const double v = value.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return value;
    // Makes table text comparable with drive text: "12.0" becomes "12", "1.5" stays "1.5", and
    // non-numbers are returned unchanged. The 9e15 bound keeps the value within the range where
    // doubles still hold integers exactly.
    return v == std::trunc(v) && std::fabs(v) < 9e15 ? QString::number(qint64(v)) : QString::number(v);
}

QString TransferRun::titleOrComNo(int i) const
{
    const QString &title = m_p.store.def(i, Def::FTitle);
    // The leading space or " (" is there because the result is appended directly to message 69 or
    // 74.
    return title.isEmpty() ? QStringLiteral(" (") + m_p.store.def(i, Def::ComNo) + u')' : u' ' + title;
}

QString TransferRun::errorLine(int i) const
{
    const ParameterStore &s = m_p.store;
    QString title = s.def(i, Def::FTitle);
    QString name = s.def(i, Def::FName);
    // Rows with an empty title, or one starting with "Fb", get the generic maintenance name unless
    // the store is in maintenance mode. An empty title is replaced by the communication number.
    if (title.isEmpty() || title.startsWith(QLatin1String("Fb"))) {
        if (!s.maintenance)
            name = text("WorkingRep", "Buff", "Maintenance Parameter");
        if (title.isEmpty())
            title = s.def(i, Def::ComNo);
    }
    return title + QStringLiteral(": ") + name;
}

TransferRun::Decision TransferRun::ask(const QString &first)
{
    const Language &l = m_p.language;
    const QString body = first + QStringLiteral("\n\n") + l.messages({70, 71, 72});
    switch (m_p.prompter.message(l.caption(), body, Prompter::Icon::Warning, Prompter::Buttons::AbortRetryIgnore)) {
    case Prompter::Answer::Abort: return Decision::Abort;
    case Prompter::Answer::Retry: return Decision::Retry;
    // Every answer other than Abort or Retry, including closing the box, counts as Ignore.
    default: return Decision::Ignore;
    }
}

TransferRun::Decision TransferRun::askFailure(int i)
{
    // With the option off, no prompt is shown: each failure left after the automatic retries is
    // recorded and the run goes on.
    if (!m_p.options.showCommErrors())
        return Decision::Ignore;
    const Language &l = m_p.language;
    return ask(l.message(68) + u'\n' + l.message(69) + titleOrComNo(i));
}

TransferRun::Decision TransferRun::askDifference(int i)
{
    // With the option off, every difference is recorded without asking.
    if (!m_p.options.showCompareMessage())
        return Decision::Ignore;
    const Language &l = m_p.language;
    return ask(l.message(73) + u'\n' + l.message(74) + titleOrComNo(i));
}

void TransferRun::setFlag(int i, const QString &flag)
{
    // Flag "1" is never overwritten by a run.
    if (m_p.store.def(i, Def::Flag) == kOne)
        return;
    // An import changes the table only once every row is read.
    if (kind() == Kind::Import)
        m_pendingFlags[size_t(i)] = flag;
    else
        m_p.store.setDef(i, Def::Flag, flag);
}

void TransferRun::markGood(int i)
{
    setFlag(i, kZero);
}

void TransferRun::recordError(int i, QStringList &target, const QString &reason)
{
    // Flag "2" marks a communication error on the row.
    setFlag(i, QStringLiteral("2"));
    ++m_errors;
    const QString line = errorLine(i);
    // target is the report's main list for import and export, and errorLines for a comparison.
    target << line;
    m_failures.push_back({i, m_p.store.def(i, Def::ComNo), line, reason});
}

void TransferRun::recordDifference(int i, qint64 driveRaw)
{
    ++m_differences;
    const ParameterStore &s = m_p.store;
    QString title = s.def(i, Def::FTitle);
    // Two- and three-character titles are padded to four, so their lines align with the heading.
    if (title.size() == 2 || title.size() == 3)
        title = QString(4 - title.size(), u' ') + title;
    const double mul = m_p.conversion.mulOf(i);
    const double table = s.val(i, Val::Value).trimmed().toDouble();
    // Both values are shown in display units: a raw drive value of 125 with a multiplier of 10 is
    // formatted from 12.5.
    const QString drive = m_p.conversion.formatDecimal(i, double(driveRaw) / mul).rightJustified(ColumnWidth);
    const QString ours = m_p.conversion.formatDecimal(i, table / mul).rightJustified(ColumnWidth);
    m_report.lines << title + QStringLiteral(": ") + drive + QStringLiteral(" ,") + ours + QStringLiteral("  (")
                               + s.def(i, Def::FName) + u')';
}

// ---------------------------------------------------------------- the rows

TransferRun::Step TransferRun::withRetries(int i, QStringList &errorList, const std::function<Try(QString *)> &attempt)
{
    // Again repeats at once without using a retry; only Failed uses one. With autoRetries 2 there
    // are three attempts before the prompt. After the user picks Retry, retries is already spent,
    // so each further attempt fails straight to the prompt.
    for (int retries = autoRetries;;) {
        QString reason;
        switch (attempt(&reason)) {
        case Try::Done: return Step::Done;
        case Try::Abort: return Step::Abort;
        case Try::Again: continue;
        case Try::Stop:
            // A lost line ends the run with no prompt; start later shows this reason as the label.
            m_lastReason = reason;
            m_stoppedByLine = true;
            return Step::Abort;
        case Try::Failed: break;
        }
        if (retries-- > 0)
            continue;
        m_lastReason = reason;
        const Decision d = askFailure(i);
        if (d == Decision::Abort)
            return Step::Abort;
        if (d == Decision::Retry)
            continue;
        // Ignore records the error and returns Done, so the row still advances the progress bar.
        recordError(i, errorList, reason);
        return Step::Done;
    }
}

TransferRun::Step TransferRun::importRow(int i, std::vector<QString> &values)
{
    return withRetries(i, m_report.lines, [&](QString *reason) {
        const Transaction::Result r = importRead(i);
        if (!r.ok()) {
            // The default goes into the row's slot before the prompt, so an ignored failure
            // commits the parameter's default.
            values[size_t(i)] = defaultText(i);
            return lineFailure(r.error, reason);
        }
        noteNarrow(i, r);
        values[size_t(i)] = importText(r.value, i);
        markGood(i);
        return Try::Done;
    });
}

void TransferRun::runImport()
{
    m_report.lines << text("WorkingRep", "Info1", "* Communication Error Parameters");
    std::vector<QString> values(size_t(qMax(0, m_p.store.count())));
    m_pendingFlags.assign(values.size(), QString());
    // Block reads are tried only when the fast-import option is on and the line speaks MODBUS.
    m_blocksOn = m_p.options.fastModbusImport() && m_p.comm.transaction().protocol == Frames::Protocol::Modbus;
    m_blockChecked = false;
    m_blockDropped = false;
    m_blockReadCount = 0;
    m_blockFirst = 0;
    m_block.clear();
    if (!visitRows([&](int i) { return importRow(i, values); }))
        return; // the table stays as it was
    commitImport(values);
    // The chosen type name "QRB9" adds one read after the commit, so that read sees the imported
    // table.
    if (m_p.state.choice.typeName == QLatin1String("QRB9"))
        fixUpQrb9();
    endOfRun();
}

void TransferRun::commitImport(const std::vector<QString> &values)
{
    ParameterStore &s = m_p.store;
    const int limit = qMin(s.transferLimit, s.lastIndex());
    for (int i = 0; i <= limit; ++i) {
        s.setVal(i, Val::Value, values[size_t(i)]);
        // markChanged runs for every committed row, so the changed marks follow the new values. An
        // empty pending flag leaves the row's flag alone.
        s.markChanged(s.def(i, Def::ComNo), values[size_t(i)]);
        if (!m_pendingFlags[size_t(i)].isEmpty())
            s.setDef(i, Def::Flag, m_pendingFlags[size_t(i)]);
    }
}

void TransferRun::fixUpQrb9()
{
    ParameterStore &s = m_p.store;
    const int fe08 = s.indexOfComNo(QStringLiteral("FE08"));
    // FE08 is read through its row when the table has one, and by number otherwise.
    const Transaction::Result r = fe08 >= 0 ? read(fe08) : m_p.comm.transaction().readNumber(QStringLiteral("FE08"));
    if (!r.ok()) {
        // A row of the run like any other: its failure is recorded, the
        // table's version-dependent values stay as read.
        QString reason;
        lineFailure(r.error, &reason);
        // Counted like a failed row, so endOfRun saves and reports it. Flag "2" is set unless the
        // row has flag "1".
        ++m_errors;
        const QString line = fe08 >= 0 ? errorLine(fe08) : QStringLiteral("FE08");
        m_report.lines << line;
        m_failures.push_back({fe08, QStringLiteral("FE08"), line, reason});
        if (fe08 >= 0 && s.def(fe08, Def::Flag) != kOne)
            s.setDef(fe08, Def::Flag, QStringLiteral("2"));
        return;
    }
    // Without a row, only the low 16 bits of the value are kept.
    const QString stored = fe08 >= 0 ? importText(r.value, fe08) : QString::number(r.value & 0xFFFFu);
    if (fe08 >= 0)
        s.setVal(fe08, Val::Value, stored);
    // CPU versions before 300 have no use for 0630. Compared as numbers: as
    // texts, version 1000 would sort before "300" and lose its value.
    const int p0630 = s.indexOfComNo(QStringLiteral("0630"));
    bool isNumber = false;
    const qint64 version = stored.toLongLong(&isNumber);
    // The check uses a parsed number, so a value that does not parse leaves 0630 alone.
    if (p0630 >= 0 && isNumber && version < 300) {
        s.setVal(p0630, Val::Value, kZero);
        s.markChanged(QStringLiteral("0630"), kZero);
    }
}

TransferRun::Step TransferRun::exportRow(int i, Transaction::Storage storage)
{
    ParameterStore &s = m_p.store;
    // Skipped rows touch the drive not at all and are not counted in the progress.
    if ((m_p.options.exportChangedOnly() && s.val(i, Val::ChangeIndex) == kZero) || s.def(i, Def::Flag) == kOne)
        return Step::Skipped;
    // A row marked "RAM" is always written to RAM, whatever the export option says.
    const Transaction::Storage to = s.def(i, Def::Memory) == QLatin1String("RAM") ? Transaction::Storage::Ram : storage;
    Transaction &t = m_p.comm.transaction();
    return withRetries(i, m_report.lines, [&](QString *reason) {
        const QString value = s.val(i, Val::Value);
        bool isNumber = false;
        const qint64 raw = value.trimmed().toLongLong(&isNumber);
        if (!isNumber)
            return lineFailure(Frames::LineError::BadData, reason);
        const Transaction::Result echo = t.write(i, raw, to);
        if (!echo.ok())
            return lineFailure(echo.error, reason);
        // A valid frame that echoes another value was refused by the drive.
        const QString echoed = m_p.conversion.rawFromDrive(echo.value, i);
        if (echo.unconfirmed) {
            // Broadcast writes cannot be checked and are only counted for the report's note.
            ++m_unconfirmed;
        } else if (echoed != value.trimmed()) {
            *reason = Transaction::refusedText(m_p.language, echoed, value.trimmed());
            // A refused value is retried like any failure; if it is ignored, the row is recorded
            // with the refusal as its reason.
            return Try::Failed;
        }
        markGood(i);
        // A confirmed row loses its waiting-to-write and communication-error marks.
        s.setVal(i, Val::WriteIndex, kZero);
        s.setVal(i, Val::CommErrIndex, kZero);
        return Try::Done;
    });
}

void TransferRun::runExport()
{
    m_report.lines << text("WorkingRep", "Info1", "* Communication Error Parameters");
    const Transaction::Storage storage = m_p.options.exportToEeprom() ? Transaction::Storage::Eeprom : Transaction::Storage::Ram;
    // endOfRun runs only for a run that was not aborted.
    if (visitRows([&](int i) { return exportRow(i, storage); }))
        endOfRun();
}

TransferRun::Step TransferRun::compareRow(int i)
{
    const ParameterStore &s = m_p.store;
    return withRetries(i, m_report.errorLines, [&](QString *reason) {
        const Transaction::Result r = read(i);
        if (!r.ok())
            return lineFailure(r.error, reason);
        noteNarrow(i, r);
        const QString drive = importText(r.value, i);
        // Normalising makes a table "12.0" equal to a drive "12".
        const QString table = normalised(s.val(i, Val::Value));
        // The row at the display limit is shown in the table, so its difference counts too.
        const bool visible = i <= s.displayLimit || s.maintenance;
        if (drive == table || !visible) {
            markGood(i);
            return Try::Done;
        }
        m_lastReason = QStringLiteral("the drive holds %1, the table %2").arg(drive, table);
        switch (askDifference(i)) {
        // Abort zeroes the difference count; Retry reads the row again without using an automatic
        // retry.
        case Decision::Abort: m_differences = 0; return Try::Abort;
        case Decision::Retry: return Try::Again;
        default: recordDifference(i, drive.toLongLong()); return Try::Done;
        }
    });
}

void TransferRun::runCompare()
{
    m_report.lines << text("WorkingRep", "Info2", "* Different Value Parameters") << headingLine(m_p.language);
    // Communication errors go into their own list, which is appended to the report only when there
    // are errors.
    m_report.errorLines << text("WorkingRep", "Info1", "* Communication Error Parameters");
    if (visitRows([&](int i) { return compareRow(i); }))
        endOfComparison();
}

// -------------------------------------------------------------------- ends

void TransferRun::showEndText()
{
    // Puts the window into its finished state, with OK as its only button.
    m_progress.label = text("Working", "NoErrInfo", "Communication was finished without error.");
    m_progress.noteVisible = false;
    m_progress.startVisible = false;
    m_progress.cancelVisible = false;
    m_progress.okVisible = true;
}

void TransferRun::endOfRun()
{
    appendNotes();
    // The notes are counted after they are appended; either notes or errors lead to an automatic
    // save.
    const bool notes = !m_narrow.isEmpty() || m_unconfirmed > 0;
    if (m_p.options.showCommResult() && m_errors == 0 && !notes)
        showEndText();
    if (m_errors > 0 || notes)
        autoSave();
}

void TransferRun::endOfComparison()
{
    // "No Item." appears under the differences heading whenever there are none, even when errors
    // are listed.
    if (m_differences == 0)
        m_report.lines << text("WorkingRep", "Info3", "No Item.");
    if (m_differences == 0 && m_errors == 0) {
        showEndText();
        if (m_p.options.showCompareResult()) {
            m_progress.note = text("Working", "NoDiffInfo", "No Different Value.");
            m_progress.noteVisible = true;
        }
    } else if (m_errors == 0) {
        if (m_p.options.showCommResult())
            showEndText();
    } else {
        // With errors, the error list follows after a blank line; the finished text is not shown.
        m_report.lines << QString() << m_report.errorLines;
    }
    appendNotes();
    // Broadcast counts are not checked here because only exports write.
    if (m_errors > 0 || m_differences > 0 || !m_narrow.isEmpty())
        autoSave();
}

void TransferRun::autoSave()
{
    // With the option on, save writes into userDir without a dialog for every transfer kind.
    if (!m_p.options.active(EnvironmentOptions::Check::SaveResult))
        return;
    QString error;
    m_savedPath = m_report.save(m_p.options, m_p.language, m_p.prompter, m_p.state.userDir,
                                QDateTime::currentDateTime(), &error);
    // A report the user counts on finding must not be missing unannounced.
    if (m_savedPath.isEmpty() && !error.isEmpty()) {
        m_saveError = text("WorkingRep", "SaveFailed", "The result could not be saved in %1: %2")
                          .arg(QDir::toNativeSeparators(m_p.state.userDir), error);
        m_p.prompter.message(m_p.language.caption(), m_saveError, Prompter::Icon::Warning, Prompter::Buttons::Ok);
    }
}

bool TransferRun::showResult() const
{
    // No window after a run that never started or that was aborted.
    if (!m_ran || m_aborted)
        return false;
    if (kind() != Kind::Compare)
        return m_p.options.showCommResult() && (m_errors > 0 || !m_narrow.isEmpty() || m_unconfirmed > 0);
    if (m_errors == 0 && m_differences == 0 && m_narrow.isEmpty())
        return false;
    // A comparison shows it with the compare option on, or when there were errors and the
    // communication option is on.
    return m_p.options.showCompareResult() || (m_errors > 0 && m_p.options.showCommResult());
}
