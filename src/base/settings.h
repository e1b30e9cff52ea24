#pragma once

#include "base/inifile.h"

// The settings file beside the program. Every write goes to disk at once
// (through a temporary file and a rename), so a crash never loses a choice
// the user already confirmed and never leaves a half-written file.
class Settings
{
public:
    Settings() = default;
    explicit Settings(const QString &path) { load(path); }

    void load(const QString &path) { m_ini.load(path); }
    QString path() const { return m_ini.path(); }
    const IniFile &ini() const { return m_ini; }

    QString readString(const QString &s, const QString &k, const QString &def = QString()) const
    {
        return m_ini.readString(s, k, def);
    }
    int readInteger(const QString &s, const QString &k, int def) const { return m_ini.readInteger(s, k, def); }
    bool readBool(const QString &s, const QString &k, bool def) const { return m_ini.readBool(s, k, def); }
    QStringList keys(const QString &s) const { return m_ini.keys(s); }
    bool hasKey(const QString &s, const QString &k) const { return m_ini.hasKey(s, k); }

    bool writeString(const QString &s, const QString &k, const QString &v);
    bool writeInteger(const QString &s, const QString &k, int v) { return writeString(s, k, QString::number(v)); }
    bool writeBool(const QString &s, const QString &k, bool v) { return writeString(s, k, v ? QStringLiteral("1") : QStringLiteral("0")); }
    bool eraseSection(const QString &s);

    // Holds the writes of a group of keys in memory and writes the file
    // once when the last Batch ends.
    class Batch
    {
    public:
        explicit Batch(Settings &s) : m_s(s) { ++m_s.m_held; }
        ~Batch()
        {
            if (--m_s.m_held == 0 && m_s.m_pending)
                m_s.flush();
        }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        Settings &m_s;
    };

    // The last failure to write the file, empty when all writes succeeded.
    QString lastError() const { return m_lastError; }

private:
    bool flush();

    IniFile m_ini;
    QString m_lastError;
    int m_held = 0;
    bool m_pending = false;
};
