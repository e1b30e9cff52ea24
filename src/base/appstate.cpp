/*
 * Derives the run's paths from the base directory and the inverter choice, and picks the run's
 * language from the settings. setBaseDir must run first, as it fixes langDir and loads the
 * settings that setInverterPaths and selectLanguage read.
 */
#include "base/appstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString joinPath(const QString &dir, const QString &name)
{
    // Backslashes become slashes and leading ones are dropped, so joinPath("/opt/x", "\dat") gives
    // "/opt/x/dat"; an empty dir returns the name alone.
    QString n = name;
    n.replace(u'\\', u'/');
    while (n.startsWith(u'/'))
        n.remove(0, 1);
    if (dir.isEmpty())
        return n;
    return dir.endsWith(u'/') ? dir + n : dir + u'/' + n;
}

void AppState::setBaseDir(const QString &dir)
{
    baseDir = QDir::cleanPath(QDir(dir).absolutePath());
    langDir = joinPath(baseDir, QStringLiteral("lng"));
    helpDir = joinPath(baseDir, QStringLiteral("help"));
    const QString iniName = QLatin1String(ProgramName) + QStringLiteral(".ini");
    settingsFile = joinPath(baseDir, iniName);
    catalogueFile = joinPath(baseDir, QStringLiteral("dat/Inverter.ini"));
    userDir = baseDir;
    if (!QFileInfo(baseDir).isWritable()) {
        const QString name = QLatin1String(ProgramName);
        const QString configDir =
            joinPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), name);
        userDir = joinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), name);
        QDir().mkpath(configDir);
        QDir().mkpath(userDir);
        const QString userIni = joinPath(configDir, iniName);
        // The copy is made only when no user settings file exists yet, so a later run keeps the
        // user's changes; permissions are set only after a successful copy.
        if (!QFileInfo::exists(userIni) && QFile::copy(settingsFile, userIni))
            QFile::setPermissions(userIni, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // The user path is used even when the copy failed.
        settingsFile = userIni;
    }
    settings.load(settingsFile);
}

QString AppState::dataFolder() const
{
    return settings.readString(QStringLiteral("Options"), QStringLiteral("DF"), QStringLiteral("\\dat"));
}

void AppState::setInverterPaths(bool commandLine)
{
    // E.g. type "QRT1" with CPU "V010" and folder "\dat" give "<base>/dat/QRT1(V010)".
    const QString folder = commandLine ? QStringLiteral("\\dat") : dataFolder();
    dataDir = joinPath(joinPath(baseDir, folder), choice.typeName + u'(' + choice.cpuCode + u')');
    infoFile = joinPath(dataDir, QStringLiteral("Info.ini"));
    langFile = joinPath(langDir, choice.language + QStringLiteral(".ini"));
    // With lang3 "Eng" both help names end in "(Eng)".
    const QString l = u'(' + choice.lang3 + u')';
    programHelpFile = joinPath(baseDir, QLatin1String(ProgramName) + l + QStringLiteral(".chm"));
    const bool oldHelp = settings.readBool(QStringLiteral("Options"), QStringLiteral("WHP"), false);
    paraHelpFile = joinPath(dataDir, choice.typeName + l + (oldHelp ? QStringLiteral(".hlp") : QStringLiteral(".chm")));
}

QStringList AppState::languageList() const
{
    return settings.keys(QStringLiteral("Language"));
}

void AppState::selectLanguage(int no)
{
    const QStringList list = languageList();
    if (list.isEmpty()) {
        choice.language = QStringLiteral("English");
        no = 0;
    } else {
        // A position outside the list falls back to the first language; an empty list forces
        // English at position 0.
        if (no < 0 || no >= list.size())
            no = 0;
        choice.language = list.at(no);
    }
    choice.languageNo = no;
    choice.lang3 = choice.language.left(3);
    // The language's own key in the Language section sets decimalComma, false when absent.
    choice.decimalComma = settings.readBool(QStringLiteral("Language"), choice.language, false);
}
