/*
 * Fills the shared ParameterStore for the chosen drive in three steps that loadAll runs in order:
 * definitions, capacity defaults, then initial values. Definitions come from "<type>(<lang3>).inv"
 * and capacity data from "<type><form>.cap" in the data directory. When either file can't be read,
 * a file dialog lets the user pick one, which can rewrite the data directory, info file and drive
 * choice in AppState. A failure shows a warning, sets the abort flag and returns Aborted. Each
 * step needs the one before: the capacity read is capped by the definition count, and initial
 * values use the defaults that capacity data set.
 */
#include "model/parameterloader.h"

#include "base/appstate.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/prompter.h"
#include "base/textcodec.h"
#include "model/definitionline.h"
#include "model/parameterstore.h"

#include <QFileInfo>

namespace {
// Used when the language file has no "OpenFile2" text; filter index 0 picks the .inv entry and 1
// the .cap entry.
const QString kOpenFile2Default = QStringLiteral("Inv Type Datas (*.inv)|*.inv|Inv Capa Datas (*.cap)|*.cap");
}

ParameterLoader::ParameterLoader(AppState &state, Language &language, Prompter &prompter, ParameterStore &store)
    : m_state(state), m_lang(language), m_prompter(prompter), m_store(store)
{
}

// Called again after a hand-picked definition file moves the info file, so the prefix and quick
// count match the new directory.
void ParameterLoader::readDisp()
{
    const IniFile info(m_state.infoFile);
    m_disp = info.readString(QStringLiteral("Setup"), QStringLiteral("Disp"), QStringLiteral("0*"));
    m_store.quickCount = info.readInteger(QStringLiteral("Setup"), QStringLiteral("Quick"), 0);
}

// Only reports and flags; each caller still returns Aborted itself.
void ParameterLoader::abortWith(int message)
{
    m_prompter.message(m_lang.caption(), m_lang.message(message), Prompter::Icon::Warning, Prompter::Buttons::Ok);
    m_state.abort = true;
}

// An empty path means the dialog was cancelled, which callers treat as an abort.
QString ParameterLoader::pickDataFile(int filterIndex)
{
    Prompter::FileRequest req;
    req.title = m_lang.text(QStringLiteral("Main"), QStringLiteral("ToolB3"), QStringLiteral("Open"));
    req.directory = m_state.dataDir;
    req.filter = m_lang.text(QStringLiteral("Main"), QStringLiteral("OpenFile2"), kOpenFile2Default);
    req.filterIndex = filterIndex;
    return m_prompter.openFile(req).path;
}

ParameterLoader::Result ParameterLoader::loadDefinitions()
{
    readDisp();
    const QString file = m_state.choice.typeName + u'(' + m_state.choice.lang3 + QStringLiteral(").inv");
    QString path = joinPath(m_state.dataDir, file);
    QStringList lines;
    const CodePage page = codePageOf(m_state.choice.language);
    if (!readTextLines(path, &lines, MaxLines + 1, MaxLineBytes, page)) {
        m_prompter.message(m_lang.caption(), m_lang.message(7), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        path = pickDataFile(0);
        if (path.isEmpty() || !readTextLines(path, &lines, MaxLines + 1, MaxLineBytes, page)) {
            abortWith(86);
            return Result::Aborted;
        }
        // A definition file picked by hand brings its own data directory.
        const QFileInfo picked(path);
        m_state.dataDir = picked.absolutePath();
        m_state.infoFile = joinPath(m_state.dataDir, QStringLiteral("Info.ini"));
        const IniFile info(m_state.infoFile);
        m_state.choice.typeName = info.readString(QStringLiteral("Info"), QStringLiteral("Type"), QStringLiteral("-"));
        m_state.choice.cpuCode = info.readString(QStringLiteral("Info"), QStringLiteral("Cpu"), QStringLiteral("-"));
        readDisp();
    }

    // Disp "0*" means no prefix, so only ComNo values starting with '0' count toward the display
    // limit.
    const bool dispPrefix = m_disp != QLatin1String("0*");
    const QString prefix = m_disp.left(2);
    std::vector<ParameterStore::ParaRow> rows;
    rows.reserve(size_t(qMin(lines.size(), qsizetype(MaxLines))));
    int displayLimit = -1;
    // displayLimit ends as the index of the last matching row. With prefix "A1", if rows 3 and 12
    // have ComNo "A1…" and nothing later matches, it is 12. It stays -1 if no row matches.
    for (int n = 0; n < lines.size() && n < MaxLines; ++n) {
        const QString &line = lines.at(n);
        // A line shorter than seven characters ends the list, and every line after it is dropped.
        if (line.size() < 7)
            break;
        ParameterStore::ParaRow row = splitDefinitionLine(line);
        // No is set to the row's position, which initValues also writes into the values.
        row[Def::No] = QString::number(n);
        const QString &comNo = row[Def::ComNo];
        if ((dispPrefix && comNo.left(2) == prefix) || comNo.startsWith(u'0'))
            displayLimit = n;
        rows.push_back(std::move(row));
    }
    m_store.setDefinitions(std::move(rows));
    m_store.displayLimit = displayLimit;
    // Both limits start equal; setVisibleRange can later widen the shown limit for maintenance.
    m_store.shownLimit = displayLimit;
    return Result::Ok;
}

ParameterLoader::Result ParameterLoader::loadCapacity()
{
    const InverterChoice &c = m_state.choice;
    QString path = joinPath(m_state.dataDir, c.typeName + c.formName + QStringLiteral(".cap"));
    QStringList lines;
    // Reads no more capacity lines than there are definitions; qMax keeps the count at zero or
    // above.
    const int maxLines = qMax(m_store.count(), 0);
    const CodePage page = codePageOf(c.language);
    if (!readTextLines(path, &lines, maxLines, MaxLineBytes, page)) {
        m_prompter.message(m_lang.caption(), m_lang.message(8), Prompter::Icon::Warning, Prompter::Buttons::Ok);
        path = pickDataFile(1);
        if (path.isEmpty()) {
            abortWith(86);
            return Result::Aborted;
        }
        // The file name without its last four characters, usually ".cap"; qMin prevents a negative
        // chop on short names.
        const QString stem = QFileInfo(path).fileName().chopped(qMin(qsizetype(4), QFileInfo(path).fileName().size()));
        const QString head = c.typeName + u'-';
        if (!stem.startsWith(head) || !readTextLines(path, &lines, maxLines, MaxLineBytes, page)) {
            abortWith(10);
            return Result::Aborted;
        }
        // The code goes with the name: a configuration file written later
        // carries it as the drive's form.
        m_state.choice.formName = stem.mid(c.typeName.size());
        m_state.choice.formCode = IniFile(m_state.catalogueFile).readInteger(c.typeName, c.formName, 0);
    }

    m_store.capacityList.clear();
    m_store.capacityRefList.clear();
    // The first field names a capacity ComNo, and the last field replaces that row's Default. A
    // blank line ends the data.
    for (const QString &line : std::as_const(lines)) {
        if (line.isEmpty())
            break;
        const QStringList fields = splitFields(line);
        m_store.capacityList << fields.first();
        const int i = m_store.indexOfComNo(fields.first());
        if (i >= 0)
            m_store.setDef(i, Def::Default, fields.last());
    }

    const IniFile info(m_state.infoFile);
    const QString cv = QStringLiteral("Disp CV");
    // Rows with DIndex "1" whose default names a capacity entry go to capacityRefList. Every row's
    // CurrentVoltIndex gets its "Disp CV" entry, or empty text when there is none.
    for (int i = 0; i < m_store.count(); ++i) {
        if (m_store.def(i, Def::DIndex) == QLatin1String("1")
            && m_store.capacityList.contains(m_store.def(i, Def::Default)))
            m_store.capacityRefList << m_store.def(i, Def::ComNo);
        const QString &comNo = m_store.def(i, Def::ComNo);
        m_store.setDef(i, Def::CurrentVoltIndex, info.hasKey(cv, comNo) ? info.readString(cv, comNo) : QString());
    }
    return Result::Ok;
}

ParameterLoader::Result ParameterLoader::initValues()
{
    ParameterStore &s = m_store;
    s.resizeValues();
    const QString zero = QStringLiteral("0");
    for (int i = 0; i < s.count(); ++i) {
        bool ok = false;
        // A DIndex that isn't an integer stops the whole run with Reselect; rows already filled
        // are left as they are.
        const int dindex = s.def(i, Def::DIndex).toInt(&ok);
        if (!ok) {
            m_prompter.message(m_lang.caption(), m_lang.conversionError(), Prompter::Icon::Error,
                               Prompter::Buttons::Ok);
            return Result::Reselect;
        }
        // HIndex and LIndex are compared as the text "0", not as numbers.
        s.setVal(i, Val::Value, dindex != 0 ? s.resolveDefault(s.def(i, Def::Default)) : s.def(i, Def::Default));
        const QString &hindex = s.def(i, Def::HIndex);
        s.setVal(i, Val::HValue, hindex != zero ? s.resolveDefault(s.def(i, Def::High)) : s.def(i, Def::High));
        const QString &lindex = s.def(i, Def::LIndex);
        if (lindex == zero) {
            s.setVal(i, Val::LValue, s.def(i, Def::Low));
        } else {
            QString low = s.resolveDefault(s.def(i, Def::Low));
            // Negated, not just prefixed: a negative referenced default must
            // not become an unreadable "--5".
            if (lindex == QLatin1String("-1"))
                low = low.startsWith(u'-') ? low.mid(1) : u'-' + low;
            s.setVal(i, Val::LValue, low);
        }
        for (int col : {Val::ChangeIndex, Val::WriteIndex, Val::HexIndex, Val::BlindIndex, Val::SelectIndex,
                        Val::OneSelectIndex, Val::CommErrIndex})
            s.setVal(i, col, zero);
        s.setVal(i, Val::No, QString::number(i));
    }
    return Result::Ok;
}

ParameterLoader::Result ParameterLoader::loadAll()
{
    // The busy state covers all three steps; each step runs only if the previous one returned Ok.
    const Prompter::BusyScope busy(m_prompter);
    Result r = loadDefinitions();
    if (r == Result::Ok)
        r = loadCapacity();
    if (r == Result::Ok)
        r = initValues();
    return r;
}
