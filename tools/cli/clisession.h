#pragma once

#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/prompter.h"
#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "comm/portlink.h"
#include "comm/tracinglink.h"
#include "comm/trafficlog.h"
#include "model/valueconversion.h"
#include "model/parameterstore.h"

#include <QCommandLineParser>

#include <memory>

// Exit statuses of every command.
enum CliStatus { CliOk = 0, CliDifferent = 1, CliCommError = 2, CliBadInput = 3 };

// The CLI never waits for input: messages go to stderr and every question
// takes its safe answer (Cancel, No, Abort).
class StderrPrompter : public Prompter
{
public:
    Answer message(const QString &caption, const QString &text, Icon icon, Buttons buttons) override;
    FileAnswer openFile(const FileRequest &) override { return {}; }
    FileAnswer saveFile(const FileRequest &) override { return {}; }
    std::optional<unsigned> chooseColor(const QString &, unsigned) override { return std::nullopt; }
    std::optional<FontChoice> chooseFont(const QString &, const FontChoice &) override { return std::nullopt; }
};

// What every command stands on: the base directory and its settings, the
// chosen inverter loaded into the store, and the serial line configured
// from the settings file and the options.
class CliSession
{
public:
    static void addOptions(QCommandLineParser &parser);

    // Loads settings, language and inverter; false with the reason on stderr.
    bool load(const QCommandLineParser &parser);
    // Takes the line options over the settings; false (bad input) with the
    // reason on stderr.
    bool configureLine(const QCommandLineParser &parser);
    // Opens the line; false with the reason on stderr.
    bool openLine(const QCommandLineParser &parser);
    // Only the port named with --port, else every detected one.
    void choosePorts(const QCommandLineParser &parser);

    AppState state;
    Language language;
    StderrPrompter prompter;
    ParameterStore store;
    std::unique_ptr<ValueConversion> conversion;
    PortLink link;
    // --trace FILE: every byte on the line, written as it passes.
    TrafficLog traffic;
    TracingLink traced{link, traffic};
    SteadyClock clock;
    std::unique_ptr<CommSetup> comm;
    // The environment options of the settings file, read live by the runs.
    EnvironmentOptions options;
    LineGuard guard;

private:
    bool chooseInverter(const QCommandLineParser &parser);
};

void printError(const QString &text);
