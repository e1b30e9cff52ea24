#pragma once

#include "model/environmentoptions.h"
#include "base/clock.h"
#include "comm/commsetup.h"
#include "comm/lineguard.h"
#include "comm/seriallink.h"
#include "sim/virtualdrive.h"
#include "model/valueconversion.h"
#include "loadenv.h"
#include "testdata.h"

#include <QTemporaryDir>

#include <memory>

// The program's side of a transfer against the virtual drive on a
// pseudo-terminal: the drive's table loaded, the options, the line guard and
// a communication setup whose only port is the drive's. Tests and benchmarks.
struct TransferRig
{
    QTemporaryDir tmp;
    LoadEnv env;
    SteadyClock clock;
    TtySerialLink link;
    EnvironmentOptions options;
    LineGuard guard;
    std::unique_ptr<ValueConversion> conv;
    std::unique_ptr<CommSetup> comm;
    std::unique_ptr<VirtualDrive> drive;

    static VirtualDrive::Config driveConfig(const QString &type = QStringLiteral("QRA1"))
    {
        VirtualDrive::Config c;
        c.baseDir = builtDataDir();
        c.type = type;
        c.cpu = type == QLatin1String("QRB9") ? QStringLiteral("V310") : QStringLiteral("V030");
        c.form = type == QLatin1String("QRB9") ? QStringLiteral("-2037") : QStringLiteral("-2004");
        c.baudIndex = 4;
        c.parityIndex = 1;
        c.number = 0;
        c.protocol = VirtualDrive::Protocol::Auto;
        return c;
    }

    // Loads the table and starts the drive; false with the reason in why.
    bool start(bool modbus, const VirtualDrive::Config &config = driveConfig(), QString *why = nullptr)
    {
        drive.reset();
        link.close();
        env.choose(config.baseDir, QStringLiteral("English"), config.type, config.cpu, config.form);
        if (env.loader().loadAll() != ParameterLoader::Result::Ok)
            return fail(why, QStringLiteral("load"));
        // The shipped data, but settings of our own, and results saved here.
        env.state.settings.load(tmp.filePath(QStringLiteral("DXK740R.ini")));
        env.state.baseDir = tmp.path();
        env.state.userDir = tmp.path();
        options.load(env.state.settings);
        options.refreshControls(EnvironmentOptions::readInputs(env.store, env.state.infoFile));
        conv = std::make_unique<ValueConversion>(env.store);
        drive = std::make_unique<VirtualDrive>(config);
        if (!drive->start())
            return fail(why, drive->errorString());
        comm = std::make_unique<CommSetup>(env.state, env.lang, env.prompter, env.store, link, clock);
        comm->setFixedPorts({drive->slavePath()});
        comm->detectPorts();
        comm->settings.protocol = modbus ? 1 : 0;
        comm->settings.baudIndex = config.baudIndex;
        comm->settings.parityIndex = config.parityIndex;
        comm->settings.addressed = false;
        comm->settings.broadcast = false;
        // Generous: a pseudo-terminal stalls now and then.
        comm->settings.timeoutMs = 500;
        comm->applyToTransaction();
        return true;
    }

    static bool fail(QString *why, const QString &text)
    {
        if (why)
            *why = text;
        return false;
    }

    int indexOf(const char *comNo) const { return env.store.indexOfComNo(QLatin1String(comNo)); }
    QString value(const char *comNo) const { return env.store.val(indexOf(comNo), Val::Value); }
};
