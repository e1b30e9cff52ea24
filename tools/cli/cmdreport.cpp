/*
 * Implements the report command. It reads one parameter file into the store and takes the rows the
 * parameter table would show, optionally only the changed ones. It prints a ParameterReport of
 * them to the PDF named by --output. The page set-up comes from the settings, with
 * --default-column laid over it.
 */
#include "cmdreport.h"

#include "files/parameterfile.h"
#include "print/pagesetup.h"
#include "print/parameterreport.h"
#include "table/parametertablemodel.h"

#include <QPdfWriter>

void addReportOptions(QCommandLineParser &p)
{
    p.addOption({QStringLiteral("default-column"),
                 QStringLiteral("report: print the Default column (on) or not (off); default: the page set-up."),
                 QStringLiteral("on|off")});
}

int cmdReport(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    const QString out = p.value(QStringLiteral("output"));
    if (args.size() != 1 || out.isEmpty()) {
        printError(QStringLiteral("usage: report FILE.dxk -o REPORT.pdf [--changed-only] [--default-column on|off]"));
        return CliBadInput;
    }
    PageSetup setup = PageSetup::load(s.state.settings);
    if (p.isSet(QStringLiteral("default-column"))) {
        const QString v = p.value(QStringLiteral("default-column"));
        if (v != QLatin1String("on") && v != QLatin1String("off")) {
            printError(QStringLiteral("--default-column: on or off."));
            return CliBadInput;
        }
        // When the option is absent, the page set-up's own value stays.
        setup.defaultColumn = v == QLatin1String("on");
    }
    ParameterFile file(s.state, s.language, s.prompter, s.store);
    if (file.read(args.first()) != ParameterFile::Result::Opened) {
        printError(QStringLiteral("%1: not read.").arg(args.first()));
        return CliBadInput;
    }
    // The rows are those the table would show for this file: its blind
    // marks, and the changed marks the table settles.
    ParameterTableModel table(s.store, *s.conversion, s.language, s.prompter, s.state);
    table.resetTable();
    std::vector<int> parameters;
    const bool changedOnly = p.isSet(QStringLiteral("changed-only"));
    if (changedOnly)
        table.toggleChangedOnly(); // refused, with Message44, when nothing differs
    // When the changed-only toggle was refused, the list stays empty and no row is passed to the
    // report.
    if (!changedOnly || table.isChecked(ParameterTableModel::ChangedOnly))
        for (int r = 0; r < table.rowCount(); ++r)
            parameters.push_back(table.parameterOfRow(r));

    const auto report = ParameterReport::prepare(s.state, s.store, *s.conversion, s.language, setup, parameters);
    // Title and page layout come from the prepared report before any page is painted.
    QPdfWriter writer(out);
    writer.setTitle(report->title());
    writer.setPageLayout(report->pageLayout());
    // A failed print is reported as an output that cannot be written.
    if (!report->print(writer)) {
        printError(QStringLiteral("%1: cannot be written.").arg(out));
        return CliBadInput;
    }
    return CliOk;
}
