/*
 * Loads a language INI file, picking its code page from the file name, and serves two kinds of
 * text from it: captions looked up by section and key, and the numbered messages of section
 * "General", copied into a list in key order. loadBuffer is the interactive path. When the
 * configured file is missing it asks for one through the Prompter, then calls loadBufferFrom,
 * which calls setFile and rebuilds the list that message and messages read. builtinMessage reads
 * the INI directly, so it works after setFile even before the list exists.
 */
#include "base/language.h"

#include "base/appstate.h"
#include "base/prompter.h"
#include "base/textcodec.h"

#include <QFileInfo>

void Language::setFile(const QString &path)
{
    // A language file is named after its language ("Japanese.ini").
    m_ini.load(path, codePageOf(QFileInfo(path).completeBaseName()));
}

QString Language::text(const QString &section, const QString &key, const QString &def) const
{
    return m_ini.readString(section, key, def);
}

QString Language::builtinMessage(int n) const
{
    QString def;
    // Only numbers 1, 3, 86, 93 and 94 have an English fallback; any other number falls back on an
    // empty string. For example, n = 3 reads General/Message3 and falls back on the serial-port
    // text.
    switch (n) {
    case 1: def = fixedCaption(); break;
    case 3: def = QStringLiteral("Usable serial port is not found."); break;
    case 86: def = closedText(); break;
    case 93: def = QStringLiteral("Not found the Last Inverter data file."); break;
    case 94: def = QStringLiteral("Not found Inverter data file."); break;
    default: break;
    }
    return m_ini.readString(QStringLiteral("General"), QStringLiteral("Message%1").arg(n), def);
}

bool Language::loadBufferFrom(const QString &path)
{
    setFile(path);
    // A message's number is its position in this key list, not the digits in the key name.
    m_messageKeys = m_ini.keys(QStringLiteral("General"));
    m_messages.clear();
    // m_messages is already cleared here, so after a failure hasBuffer() is false.
    if (m_messageKeys.isEmpty())
        return false;
    m_messages.reserve(m_messageKeys.size());
    for (const QString &key : std::as_const(m_messageKeys))
        m_messages << m_ini.readString(QStringLiteral("General"), key, QStringLiteral("-"));
    // Index 0 is Message1 and index 67 is Message68; value() yields an empty string when the file
    // has fewer than 68 keys.
    m_caption = m_messages.value(0);
    m_conversionError = m_messages.value(67);
    return true;
}

bool Language::loadBuffer(AppState &state, Prompter &prompter)
{
    if (!QFileInfo(state.langFile).isFile()) {
        prompter.message(fixedCaption(), notFoundText(), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        Prompter::FileRequest req;
        req.directory = state.langDir;
        req.filter = fileFilter();
        const Prompter::FileAnswer answer = prompter.openFile(req);
        // An empty path means the dialog was cancelled, so the run is marked to abort.
        if (answer.path.isEmpty()) {
            prompter.message(fixedCaption(), QLatin1String(AppState::ProgramName) + QStringLiteral(" is closed."),
                             Prompter::Icon::Warning, Prompter::Buttons::Ok);
            state.abort = true;
            return false;
        }
        const QFileInfo chosen(answer.path);
        state.langDir = chosen.absolutePath();
        state.langFile = chosen.absoluteFilePath();
    }
    if (!loadBufferFrom(state.langFile)) {
        prompter.message(fixedCaption(), notValidText() + u'\n' + closedText(), Prompter::Icon::Warning,
                         Prompter::Buttons::Ok);
        state.abort = true;
        return false;
    }
    return true;
}

QString Language::message(int n) const
{
    // Numbers are 1-based, so n = 68 reads index 67; anything outside 1..size gives an empty
    // string.
    if (n < 1 || n > m_messages.size())
        return QString();
    return m_messages.at(n - 1);
}

QString Language::messages(std::initializer_list<int> numbers) const
{
    QStringList parts;
    for (int n : numbers)
        parts << message(n);
    // For example, messages({3, 86}) gives message 3, a newline, then message 86; unknown numbers
    // leave empty lines.
    return parts.join(u'\n');
}
