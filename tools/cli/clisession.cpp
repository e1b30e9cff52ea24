/*
 * Builds the session every CLI command stands on, reporting each failure on stderr instead of
 * asking. load must run first. It fixes the base directory and tracing, picks language and
 * inverter, and loads the language file and every parameter into the store. Only then does it
 * create the value conversion and the CommSetup over the traced link. configureLine and openLine
 * dereference that CommSetup, so they need a successful load. configureLine lays the line options
 * over the loaded settings before openLine opens the port with them.
 */
#include "clisession.h"

#include "session/startup.h"
#include "model/catalogue.h"
#include "model/parameterloader.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

void printError(const QString &text)
{
    // Converted to the local 8-bit encoding so the console shows the text as the system expects.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

Prompter::Answer StderrPrompter::message(const QString &, const QString &text, Icon, Buttons buttons)
{
    printError(text);
    // Each button set gets the answer that commits to nothing; any other set falls to Cancel.
    switch (buttons) {
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::AbortRetryIgnore: return Answer::Abort;
    default: return Answer::Cancel;
    }
}

void CliSession::addOptions(QCommandLineParser &p)
{
    // Only options shared by the commands; the values are checked where they are used, in
    // chooseInverter and configureLine.
    p.addOptions({
        {QStringLiteral("base"), QStringLiteral("Base directory (dat/, lng/, DXK740R.ini)."), QStringLiteral("DIR")},
        {QStringLiteral("type"), QStringLiteral("Inverter type, e.g. QRA1."), QStringLiteral("NAME")},
        {QStringLiteral("form"), QStringLiteral("Inverter form, e.g. -2004."), QStringLiteral("NAME")},
        {QStringLiteral("cpu"), QStringLiteral("CPU version code, e.g. V030."), QStringLiteral("CODE")},
        {QStringLiteral("lang"), QStringLiteral("Language, e.g. English."), QStringLiteral("NAME")},
        {QStringLiteral("port"), QStringLiteral("Serial device path, tcp://HOST:PORT or rfc2217://HOST:PORT."),
         QStringLiteral("PATH")},
        {QStringLiteral("protocol"), QStringLiteral("morvane or modbus."), QStringLiteral("NAME")},
        {QStringLiteral("baud"), QStringLiteral("1200, 2400, 4800, 9600, 19200 or 38400."), QStringLiteral("N")},
        {QStringLiteral("parity"), QStringLiteral("none, even or odd."), QStringLiteral("NAME")},
        {QStringLiteral("id"), QStringLiteral("Inverter number 0..63 (frames carry it)."), QStringLiteral("N")},
        {QStringLiteral("broadcast"), QStringLiteral("Frames carry the broadcast address.")},
        {QStringLiteral("timeout"), QStringLiteral("Response time-out in ms (30..5000)."), QStringLiteral("MS")},
        {QStringLiteral("trace"), QStringLiteral("Write the line traffic (hexadecimal, time-stamped) to FILE."),
         QStringLiteral("FILE")},
    });
}

bool CliSession::chooseInverter(const QCommandLineParser &p)
{
    const Settings &set = state.settings;
    const QString lang = p.value(QStringLiteral("lang"));
    const QStringList languages = state.languageList();
    // With --lang the index is its position in the listed languages, -1 when absent; without it,
    // the settings' LangNo, defaulting to 0.
    int no = lang.isEmpty() ? set.readInteger(QStringLiteral("Default"), QStringLiteral("LangNo"), 0)
                              : int(languages.indexOf(lang));
    if (!lang.isEmpty() && no < 0) {
        // A language the settings do not list is still usable when its file exists.
        state.choice.language = lang;
        state.choice.languageNo = 0;
        state.choice.lang3 = lang.left(3);
        state.choice.decimalComma = false;
    } else {
        // A stored LangNo out of range falls back to the English entry.
        state.selectLanguage(no < 0 || no >= languages.size() ? int(languages.indexOf(QStringLiteral("English"))) : no);
    }

    Catalogue cat;
    cat.load(joinPath(state.baseDir, state.dataFolder()));
    // An explicit option must name a listed entry, else the result is empty and the caller fails.
    // Otherwise the last choice from the settings is kept while it is still listed, else the first
    // entry, or empty for an empty list.
    auto pick = [](const QString &wanted, const QString &last, const QStringList &list) {
        if (!wanted.isEmpty())
            return list.contains(wanted) ? wanted : QString();
        return list.contains(last) ? last : list.value(0);
    };
    InverterChoice &c = state.choice;
    // Type, CPU and form are picked in this order because each list depends on the choices before
    // it.
    c.typeName = pick(p.value(QStringLiteral("type")), set.readString(QStringLiteral("Default"), QStringLiteral("InvType")),
                      cat.typeNames());
    if (c.typeName.isEmpty()) {
        printError(QStringLiteral("No such inverter type in %1.").arg(cat.dataFolder()));
        return false;
    }
    c.cpuCode = pick(p.value(QStringLiteral("cpu")), set.readString(QStringLiteral("Default"), QStringLiteral("InvCpu")),
                     cat.cpuVersions(c.typeName));
    if (c.cpuCode.isEmpty()) {
        printError(QStringLiteral("No such CPU version of %1.").arg(c.typeName));
        return false;
    }
    c.formName = pick(p.value(QStringLiteral("form")), set.readString(QStringLiteral("Default"), QStringLiteral("InvForm")),
                      cat.forms(c.typeName, c.cpuCode));
    if (c.formName.isEmpty()) {
        printError(QStringLiteral("No such form of %1(%2).").arg(c.typeName, c.cpuCode));
        return false;
    }
    // typeCodes runs in step with typeNames, so the code is found by the name's position.
    c.typeCode = cat.typeCodes().value(int(cat.typeNames().indexOf(c.typeName)));
    c.formCode = cat.formCodes(c.typeName, {c.formName}).value(0);
    // Drops the leading letter: V030 gives 30.
    c.cpuNumber = c.cpuCode.mid(1).toInt();
    state.setInverterPaths();
    return true;
}

bool CliSession::load(const QCommandLineParser &p)
{
    // Without --base the directory is chosen from the working directory and the program's own
    // directory.
    const QString base = p.isSet(QStringLiteral("base"))
                             ? p.value(QStringLiteral("base"))
                             : Startup::chooseBaseDir(QDir::currentPath(), QCoreApplication::applicationDirPath());
    state.setBaseDir(base);
    traffic.setCapacity(0);
    // Tracing is on only with --trace; a trace file that cannot be opened stops the load with the
    // log's own error text.
    traffic.setEnabled(p.isSet(QStringLiteral("trace")));
    if (p.isSet(QStringLiteral("trace")) && !traffic.setFile(p.value(QStringLiteral("trace")))) {
        printError(QStringLiteral("--trace: %1: %2").arg(p.value(QStringLiteral("trace")), traffic.errorString()));
        return false;
    }
    if (!chooseInverter(p))
        return false;
    if (!language.loadBufferFrom(state.langFile)) {
        printError(QStringLiteral("%1: %2").arg(state.langFile, Language::notValidText()));
        return false;
    }
    // Set before loadAll so resolve errors raised during loading print as language messages.
    store.onResolveError = [this](int m) { printError(language.message(m)); };
    ParameterLoader loader(state, language, prompter, store);
    // Any result other than Ok fails the load without a further message here.
    if (loader.loadAll() != ParameterLoader::Result::Ok)
        return false;
    // Created only once the store is filled, and given the chosen decimal-comma setting.
    conversion = std::make_unique<ValueConversion>(store);
    conversion->decimalComma = state.choice.decimalComma;
    // Built over the traced link, so all line traffic passes through the trace.
    comm = std::make_unique<CommSetup>(state, language, prompter, store, traced, clock);
    comm->loadSettings();
    options.load(state.settings);
    options.refreshControls(EnvironmentOptions::readInputs(store, state.infoFile));
    return true;
}

bool CliSession::configureLine(const QCommandLineParser &p)
{
    CommSettings &s = comm->settings;
    bool ok = true;
    // Leaves *out untouched when the option is absent. On a non-number or a value outside min..max
    // it prints and clears ok, but lets the remaining checks run.
    auto number = [&](const char *name, int min, int max, int *out) {
        if (!p.isSet(QLatin1String(name)))
            return;
        bool good = false;
        const int v = p.value(QLatin1String(name)).toInt(&good);
        if (!good || v < min || v > max) {
            printError(QStringLiteral("--%1: %2 is not a number from %3 to %4.")
                           .arg(QLatin1String(name), p.value(QLatin1String(name))).arg(min).arg(max));
            ok = false;
            return;
        }
        *out = v;
    };
    // Case-insensitive: MODBUS gives 1, morvane 0.
    if (p.isSet(QStringLiteral("protocol"))) {
        const QString v = p.value(QStringLiteral("protocol")).toLower();
        if (v != QLatin1String("morvane") && v != QLatin1String("modbus")) {
            printError(QStringLiteral("--protocol: morvane or modbus."));
            return false;
        }
        s.protocol = v == QLatin1String("modbus") ? 1 : 0;
    }
    if (p.isSet(QStringLiteral("baud"))) {
        // The value must equal one of baudRates; baudIndex stores its position, not the rate.
        const int i = int(CommSettings::baudRates().indexOf(p.value(QStringLiteral("baud")).toInt()));
        if (i < 0) {
            printError(QStringLiteral("--baud: one of 1200, 2400, 4800, 9600, 19200, 38400."));
            return false;
        }
        s.baudIndex = i;
    }
    if (p.isSet(QStringLiteral("parity"))) {
        // Stored as a position: none 0, even 1, odd 2.
        const int i = int(QStringList({QStringLiteral("none"), QStringLiteral("even"), QStringLiteral("odd")})
                              .indexOf(p.value(QStringLiteral("parity")).toLower()));
        if (i < 0) {
            printError(QStringLiteral("--parity: none, even or odd."));
            return false;
        }
        s.parityIndex = i;
    }
    if (p.isSet(QStringLiteral("id"))) {
        number("id", 0, 63, &s.driveNumber);
        s.addressed = true;
        s.broadcast = false;
    }
    // Checked after --id, so with both options the frames carry the broadcast address.
    if (p.isSet(QStringLiteral("broadcast"))) {
        s.broadcast = true;
        s.addressed = false;
    }
    number("timeout", 30, 5000, &s.timeoutMs);
    // Range errors from --id or --timeout end here, so the transaction gets settings only when
    // every option is valid.
    if (!ok)
        return false;
    comm->applyToTransaction();
    return true;
}

bool CliSession::openLine(const QCommandLineParser &p)
{
    const CommSettings &s = comm->settings;
    QString path = p.value(QStringLiteral("port"));
    // Without --port, the port CommSetup selects after detection is used.
    if (path.isEmpty()) {
        comm->detectPorts();
        path = comm->selectedPort();
    }
    if (path.isEmpty()) {
        printError(language.message(3));
        return false;
    }
    // Opened with the serial parameters the settings and configureLine chose; the failure text
    // combines the open error kind and the device's own message.
    if (!traced.open(path, s.line())) {
        printError(comm->openFailureText(path, traced.openError(), traced.errorString()));
        return false;
    }
    return true;
}

void CliSession::choosePorts(const QCommandLineParser &p)
{
    const QString port = p.value(QStringLiteral("port"));
    if (!port.isEmpty())
        comm->setFixedPorts({port});
    comm->detectPorts();
}
