#pragma once

#include "comm/transaction.h"
#include "transfer/resultreport.h"
#include "transfer/transferparts.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The whole-table runs: import reads every parameter into the table,
// export writes the table into the drive, comparison lists where the two
// differ. One exchange per row, in row order; between rows the pump lets
// the windows repaint. The run holds the line guard from begin() to end(),
// so nothing else talks to the drive meanwhile.
//
// The progress window shows progress(); the result window shows report.
// A CLI or a test drives the same object with an empty pump.
class TransferRun
{
public:
    using Kind = ResultReport::Kind;

    using Parts = TransferParts;

    enum class Entry { Ready, Busy, NoConnection, SpecialSetup };

    // What the progress window shows.
    struct Progress
    {
        QString title;
        QString label;
        QString note;
        bool noteVisible = false;
        bool startVisible = true;
        bool cancelVisible = true;
        bool okVisible = false;
        bool buttonsEnabled = true;
        int percent = 0;
    };

    // A row that failed, for a caller that reports without a window.
    struct Failure
    {
        int index = -1;
        QString comNo;
        QString line; // the report's line for it
        QString reason;
    };

    explicit TransferRun(const Parts &parts);
    ~TransferRun();
    TransferRun(const TransferRun &) = delete;
    TransferRun &operator=(const TransferRun &) = delete;

    // The entry checks, the FB91 write, the transfer limit and the
    // type-form check. Anything but Ready leaves the line free again;
    // NoConnection has shown Message4.
    Entry begin(Kind kind);
    // The progress window before Start.
    void prepare();
    // The run itself (Start).
    void start();
    // Frees the line.
    void end();

    // Called between rows and whenever the progress changes.
    std::function<void()> pump;
    // Failed rows are exchanged again this many times before they count
    // as failed (the CLI's --retries; the desktop program asks instead).
    int autoRetries = 0;

    Kind kind() const { return m_report.kind; }
    const Progress &progress() const { return m_progress; }
    ResultReport &report() { return m_report; }
    const ResultReport &report() const { return m_report; }

    bool ran() const { return m_ran; }
    bool aborted() const { return m_aborted; }
    int errors() const { return m_errors; }
    int differences() const { return m_differences; }
    const std::vector<Failure> &failures() const { return m_failures; }
    // The row whose failure or difference the user stopped the run at.
    const Failure &abortedAt() const { return m_abortedAt; }
    // The line itself failed (the port lost or closed, a read by MODBUS
    // broadcast): the run stopped at once without asking.
    bool stoppedByLine() const { return m_stoppedByLine; }
    // Rows read over MODBUS as 16 bits of a 32-bit parameter whose limits
    // reach past them, as report lines.
    const QStringList &readAs16Bits() const { return m_narrow; }
    // Writes sent by MODBUS broadcast, which no drive confirms.
    int unconfirmed() const { return m_unconfirmed; }
    // The window stays open with the end text until OK.
    bool keepsWindowOpen() const { return m_progress.okVisible; }
    // The result window follows the progress window.
    bool showResult() const;
    // An import or export took place: the table view is refreshed.
    bool tableTouched() const { return m_ran && !(m_aborted && kind() == Kind::Import) && kind() != Kind::Compare; }
    // Where the automatic save wrote the report, if it did.
    QString savedPath() const { return m_savedPath; }
    // Why the automatic save failed (the user was told), or empty.
    QString saveError() const { return m_saveError; }

    // The comparison's heading line, column width 10.
    static QString headingLine(const Language &language);

    // Fast import: rows from first on (up to limit) whose communication
    // numbers follow each other, at most Transaction::MaxBlockRegisters.
    static int runLength(const ParameterStore &store, int first, int limit);
    // Block reads whose values the import took, and whether it fell back to
    // single reads (the drive refused a block, or its block differed).
    int blockReads() const { return m_blockReadCount; }
    bool blockReadsDropped() const { return m_blockDropped; }

private:
    enum class Step { Skipped, Done, Abort };
    enum class Decision { Retry, Ignore, Abort };
    // One exchange of a row: through, failed (with a reason), to be read
    // again without asking, or stopped by the user.
    enum class Try { Done, Failed, Again, Abort, Stop };

    bool visitRows(const std::function<Step(int)> &row);
    void runImport();
    void runExport();
    void runCompare();
    // The row's exchange with the retries and the failure dialog; a row
    // that stays failed is recorded in errorList.
    Step withRetries(int i, QStringList &errorList, const std::function<Try(QString *reason)> &attempt);
    Step importRow(int i, std::vector<QString> &values);
    Step exportRow(int i, Transaction::Storage storage);
    Step compareRow(int i);
    void commitImport(const std::vector<QString> &values);
    void fixUpQrb9();
    void endOfRun();
    void endOfComparison();
    void autoSave();

    Transaction::Result read(int index);
    // An import's read: from a block read when fast import is on.
    Transaction::Result importRead(int index);
    void readBlockAt(int index);
    // A failed exchange: its reason, and Stop when nothing more can pass.
    Try lineFailure(Frames::LineError error, QString *reason) const;
    void noteNarrow(int i, const Transaction::Result &r);
    void appendNotes();
    Decision ask(const QString &text);
    Decision askFailure(int i);
    Decision askDifference(int i);
    void recordError(int i, QStringList &target, const QString &reason);
    void recordDifference(int i, qint64 driveRaw);
    void setFlag(int i, const QString &flag);
    void markGood(int i);
    QString errorLine(int i) const;
    QString importText(quint32 word, int i) const;
    QString defaultText(int i) const;
    QString normalised(const QString &value) const;
    QString titleOrComNo(int i) const;
    QString text(const char *section, const char *key, const char *def) const;
    void showEndText();
    void notify();

    Parts m_p;
    ResultReport m_report;
    Progress m_progress;
    bool m_holding = false;
    bool m_ran = false;
    bool m_aborted = false;
    int m_errors = 0;
    int m_differences = 0;
    std::vector<Failure> m_failures;
    Failure m_abortedAt;
    std::vector<QString> m_pendingFlags; // an import's marks, stored with its values
    QString m_lastReason;
    bool m_stoppedByLine = false;
    QStringList m_narrow;
    int m_unconfirmed = 0;
    QString m_savedPath;
    QString m_saveError;
    // Fast import: the rows of the last block read and their values, each
    // taken once (a retry of a row reads it alone).
    bool m_blocksOn = false;
    bool m_blockChecked = false; // the first run matched single reads
    bool m_blockDropped = false;
    int m_blockReadCount = 0;
    int m_blockFirst = 0;
    std::vector<std::optional<Transaction::Result>> m_block;
};
