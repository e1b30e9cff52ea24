/*
 * Implements the convert command. It reads a .dxk or .cfg file into the session's store through
 * ParameterFile, whose questions a ConvertPrompter answers from --other-form, --other-cpu and
 * --skip-unknown. It then writes the store in the format SaveTarget picks from the output name.
 * Every question's text is still printed to stderr. A CSV input, a refused or failed read and a
 * failed write all end with CliBadInput.
 */
#include "cmdconvert.h"

#include "model/environmentoptions.h"
#include "table/parametertablemodel.h"
#include "files/csvfile.h"
#include "files/parameterfile.h"
#include "files/savetarget.h"

namespace {

// The questions of opening a file, answered from the command line: the
// desktop program asks them, a script cannot wait for an answer.
class ConvertPrompter : public StderrPrompter
{
public:
    // Holds the language by reference, so the language must outlive the prompter; in cmdConvert
    // the session owns it.
    ConvertPrompter(const Language &language, Answer otherForm, bool otherCpu, bool skipUnknown)
        : m_lang(language), m_otherForm(otherForm), m_otherCpu(otherCpu), m_skipUnknown(skipUnknown)
    {
    }

    Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) override
    {
        // Printed as a plain message whatever buttons were asked for; the answer is chosen below.
        StderrPrompter::message(caption, text, icon, Buttons::Ok);
        // The three-way question takes the --other-form answer: Yes for all, No for keep-capacity,
        // Cancel to refuse.
        if (buttons == Buttons::YesNoCancel)
            return m_otherForm;
        if (buttons != Buttons::OkCancel)
            return Answer::Ok;
        // The remaining OkCancel questions are told apart by whether the text begins with the
        // language's message 15: that one follows --other-cpu, the rest follow --skip-unknown.
        if (text.startsWith(m_lang.message(15)))
            return m_otherCpu ? Answer::Ok : Answer::Cancel;
        return m_skipUnknown ? Answer::Ok : Answer::Cancel;
    }

private:
    const Language &m_lang;
    Answer m_otherForm;
    bool m_otherCpu;
    bool m_skipUnknown;
};

bool isReadable(const QString &path)
{
    // An input whose name would select the CSV writer is refused, since that format is only
    // written.
    return SaveTarget::writerFor(path) != SaveTarget::Writer::Csv;
}

} // namespace

void addConvertOptions(QCommandLineParser &p)
{
    p.addOptions({
        {QStringLiteral("other-form"),
         QStringLiteral("convert: a file of another form: refuse (default), all (take every value) or "
                        "keep-capacity (keep the capacity values of the chosen form)."),
         QStringLiteral("ANSWER")},
        {QStringLiteral("other-cpu"), QStringLiteral("convert: accept a file of another CPU version.")},
        {QStringLiteral("skip-unknown"),
         QStringLiteral("convert: skip communication numbers the inverter does not have (default: refuse the file).")},
    });
}

int cmdConvert(CliSession &s, const QCommandLineParser &p, const QStringList &args)
{
    if (args.size() != 2) {
        printError(QStringLiteral("usage: convert IN.dxk|IN.cfg OUT.dxk|OUT.csv|OUT.cfg"));
        return CliBadInput;
    }
    const QString in = args.at(0);
    const QString out = args.at(1);
    if (!isReadable(in)) {
        printError(QStringLiteral("%1: a table CSV file cannot be read back; convert from .dxk or .cfg.").arg(in));
        return CliBadInput;
    }
    const QString form = p.value(QStringLiteral("other-form"));
    const QStringList forms = {QStringLiteral("refuse"), QStringLiteral("all"), QStringLiteral("keep-capacity")};
    if (!form.isEmpty() && !forms.contains(form)) {
        printError(QStringLiteral("--other-form: refuse, all or keep-capacity."));
        return CliBadInput;
    }
    // Both refuse and an absent option map to Cancel.
    const Prompter::Answer formAnswer = form == forms.at(1)   ? Prompter::Answer::Yes
                                        : form == forms.at(2) ? Prompter::Answer::No
                                                              : Prompter::Answer::Cancel;
    ConvertPrompter prompter(s.language, formAnswer, p.isSet(QStringLiteral("other-cpu")),
                             p.isSet(QStringLiteral("skip-unknown")));
    ParameterFile file(s.state, s.language, prompter, s.store);
    if (file.read(in) != ParameterFile::Result::Opened) {
        printError(QStringLiteral("%1: not converted.").arg(in));
        return CliBadInput;
    }

    // A fresh copy read from the settings, used only for whether to save changed values alone.
    EnvironmentOptions options;
    options.load(s.state.settings);
    QString error;
    bool written = false;
    switch (SaveTarget::writerFor(out)) {
    case SaveTarget::Writer::Parameter:
        written = file.write(out, options.saveChangedOnly(), &error);
        break;
    case SaveTarget::Writer::Configuration: {
        QStringList leftOut;
        written = file.writeConfig(out, &error, &leftOut);
        // Values the configuration format cannot hold are listed, but the write still counts as
        // done.
        if (written && !leftOut.isEmpty())
            printError(QStringLiteral("%1: left out, negative or above FFFF: %2")
                           .arg(out, leftOut.join(QStringLiteral(", "))));
        break;
    }
    case SaveTarget::Writer::Csv: {
        // The table is rebuilt from the store just read, so the CSV shows the converted values.
        ParameterTableModel table(s.store, *s.conversion, s.language, prompter, s.state);
        table.resetTable();
        written = CsvFile::write(table, out, s.state.choice.decimalComma, file.codePage(), &error);
        break;
    }
    }
    if (!written) {
        printError(QStringLiteral("%1: %2").arg(out, error));
        return CliBadInput;
    }
    return CliOk;
}
