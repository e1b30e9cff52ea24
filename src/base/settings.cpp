/*
 * Writes keys through IniFile and saves the whole file after each change. While a Batch is open,
 * flush only marks the save pending, and the last Batch destructor performs it.
 */
#include "base/settings.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSettings, "dxk.settings")

bool Settings::writeString(const QString &s, const QString &k, const QString &v)
{
    // hasKey is needed because readString returns an empty default for a missing key, so writing
    // "" to a missing key must still create it.
    if (m_ini.readString(s, k) == v && m_ini.hasKey(s, k))
        return true;
    if (!m_ini.writeString(s, k, v)) {
        m_lastError = QStringLiteral("%1 cannot be changed.").arg(m_ini.path());
        return false;
    }
    return flush();
}

bool Settings::eraseSection(const QString &s)
{
    if (!m_ini.hasSection(s))
        return true;
    if (!m_ini.eraseSection(s))
        return false;
    return flush();
}

bool Settings::flush()
{
    // Inside a Batch nothing is written yet, and the call reports success.
    if (m_held > 0) {
        m_pending = true;
        return true;
    }
    m_pending = false;
    QString error;
    if (!m_ini.save(&error)) {
        m_lastError = error;
        qCWarning(lcSettings).noquote() << "cannot write" << m_ini.path() << ':' << error;
        return false;
    }
    m_lastError.clear();
    return true;
}
