/*
 * Prints the parameter list as a table over as many pages as it needs. prepare() or forTable()
 * builds a report from a list of parameter indexes, setRows() turns each index into the texts of
 * one row, and print() splits those rows into pages, repeating the page header and caption row on
 * each page. The Default column appears only when the page set-up asks for it, so
 * printedColumns(), captions() and columnEdges() must agree on which columns are left out. Widths
 * come from kSeparators as fractions of the band, heights from the row height in points.
 */
#include "print/parameterreport.h"

#include "base/appstate.h"
#include "base/language.h"
#include "model/parameterstore.h"
#include "model/valueconversion.h"
#include "table/parametertablemodel.h"

#include <QColor>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>

#include <cmath>

namespace {
// Flag values as the parameter store keeps them in its text fields.
const QString kZero = QStringLiteral("0");
const QString kOne = QStringLiteral("1");
constexpr double kMmPerPoint = 25.4 / 72.0;
// Left edges of Comm. No. to Notes as fractions of the band width.
constexpr double kSeparators[] = {0.078, 0.156, 0.4958, 0.585, 0.6741, 0.7632, 0.8524, 0.9304};
// The function name keeps this far from its separators.
constexpr double kFunctionInset = 5;
// Millimetres between the end of the type/form text and the comment.
constexpr double kCommentGap = 6;
constexpr double kTypeFormAt = 0.0111;
// The page number starts at this fraction of the band width, which is also where the type/form box
// ends.
constexpr double kPageNumberAt = 0.454;
constexpr double kDateAt = 0.86;
// The time ends at the band's right edge: about where 0.96 of the width
// puts it in the usual font sizes, but never off the paper.
} // namespace

ParameterReport::ParameterReport(const ParameterStore &store, const ValueConversion &conversion,
                                 const Language &language, const PageSetup &setup)
    : m_store(store), m_conv(conversion), m_lang(language), m_setup(setup)
{
}

// Walks parameters from 0 to the lower of shownLimit and lastIndex, inclusive. It drops unchanged
// ones when changedOnly is set, blind-flagged ones when blind is set and non-quick ones when quick
// is set; the filters combine, so a parameter must pass every one that is on.
std::vector<int> ParameterReport::selectedParameters(const ParameterStore &store, const Selection &s)
{
    std::vector<int> out;
    const int last = qMin(store.shownLimit, store.lastIndex());
    for (int i = 0; i <= last; ++i) {
        if (s.changedOnly && store.val(i, Val::ChangeIndex) == kZero)
            continue;
        if (s.blind && store.val(i, Val::BlindIndex) == kOne)
            continue;
        if (s.quick && store.def(i, Def::Quick) == kZero)
            continue;
        out.push_back(i);
    }
    return out;
}

std::unique_ptr<ParameterReport> ParameterReport::prepare(const AppState &state, const ParameterStore &store,
                                                          const ValueConversion &conversion, const Language &language,
                                                          const PageSetup &setup, const std::vector<int> &parameters)
{
    auto report = std::make_unique<ParameterReport>(store, conversion, language, setup);
    report->setRows(parameters);
    const InverterChoice &c = state.choice;
    // The type/form text is the type name followed directly by the form name, and the header time
    // is taken when the report is prepared, not when it prints.
    report->setHeader({c.typeName + c.formName, store.comment, QDateTime::currentDateTime()});
    // Only the family of the set-up's font is kept; print() applies the point size again from the
    // set-up.
    report->setFontFamily(setup.font(PageSetup::isJapanese(c.language)).family());
    return report;
}

std::unique_ptr<ParameterReport> ParameterReport::forTable(const AppState &state, const ParameterStore &store,
                                                           const ValueConversion &conversion, const Language &language,
                                                           const ParameterTableModel &table)
{
    // Rows follow the table's current row order, so the table's row order and any rows it leaves
    // out carry over to the printout.
    std::vector<int> rows;
    for (int r = 0; r < table.rowCount(); ++r)
        rows.push_back(table.parameterOfRow(r));
    // Uses the page set-up as saved in the settings.
    return prepare(state, store, conversion, language, PageSetup::load(state.settings), rows);
}

QString ParameterReport::title() const
{
    return m_lang.text(QStringLiteral("Print"), QStringLiteral("Title"), QStringLiteral("DXK740R"));
}

void ParameterReport::setRows(const std::vector<int> &parameters)
{
    // Always scaled decimals: the table's hexadecimal and ampere/volt modes
    // are for the screen.
    const auto decimal = [this](const QString &raw, int i) {
        bool ok = false;
        const double v = raw.toDouble(&ok);
        return ok ? m_conv.formatDecimal(i, v / m_conv.mulOf(i)).trimmed() : raw;
    };
    m_rows.clear();
    m_rows.reserve(parameters.size());
    for (int i : parameters) {
        Row r;
        r[Title] = m_store.def(i, Def::FTitle).toLower();
        r[ComNo] = m_store.def(i, Def::ComNo);
        r[Function] = m_store.def(i, Def::FName);
        // The default is resolved from the row's communication number text rather than from the
        // index.
        r[Default] = decimal(m_store.resolveDefault(r[ComNo]), i);
        r[SetValue] = decimal(m_store.val(i, Val::Value), i);
        r[LowLimit] = decimal(m_store.val(i, Val::LValue), i);
        r[HighLimit] = decimal(m_store.val(i, Val::HValue), i);
        r[Unit] = m_store.def(i, Def::Unit);
        // An unchanged parameter gets a Notes cell of six spaces.
        r[Notes] = m_store.val(i, Val::ChangeIndex) == kOne ? m_lang.message(31) : QStringLiteral("      ");
        m_rows.push_back(r);
    }
}

// Columns in enum order, with Default left out unless defaultColumn is set.
std::vector<ParameterReport::Column> ParameterReport::printedColumns() const
{
    std::vector<Column> cols;
    for (int c = 0; c < ColumnCount; ++c)
        if (c != Default || m_setup.defaultColumn)
            cols.push_back(Column(c));
    return cols;
}

QStringList ParameterReport::captions() const
{
    static const char *const fallback[] = {"Title", "Comm. No.", "Function", "Default", "Set Val.",
                                           "Low limit.", "Up limit.", "Unit", "Notes"};
    QStringList out;
    for (Column c : printedColumns())
        out << m_lang.text(QStringLiteral("General"), QStringLiteral("Message%1").arg(22 + int(c)),
                           QLatin1String(fallback[c]));
    return out;
}

std::vector<int> ParameterReport::columnEdges(double bandWidth) const
{
    // Edges are 0, then one separator for each printed column after the first, then the band
    // width: one more edge than printed columns. A hidden Default drops its separator, so the
    // column before it widens. Edges are cut to whole millimetres: 0.078 of a 190 mm band gives
    // 14.
    std::vector<int> edges{0};
    for (int c = 1; c < ColumnCount; ++c)
        if (c != Default || m_setup.defaultColumn)
            edges.push_back(int(bandWidth * kSeparators[c - 1]));
    edges.push_back(int(bandWidth));
    return edges;
}

double ParameterReport::rowHeightMm() const
{
    return m_setup.rowHeight * kMmPerPoint;
}

int ParameterReport::rowsPerPage(double bandHeight) const
{
    // The page header band and the caption row take two rows of every page.
    return qMax(1, int(std::floor(bandHeight / rowHeightMm())) - 2);
}

int ParameterReport::pageCount(double bandHeight) const
{
    const int per = rowsPerPage(bandHeight);
    // Rounds up, so 120 rows at 50 per page make 3 pages; an empty list still gives one page with
    // its header and captions.
    return qMax(1, (int(m_rows.size()) + per - 1) / per);
}

bool ParameterReport::print(QPagedPaintDevice &device) const
{
    const QPageLayout layout = device.pageLayout();
    const QRectF band = layout.paintRect(QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&device))
        return false;
    // Dots per millimetre; mm() converts millimetre positions into painter coordinates.
    const double dots = device.logicalDpiX() / 25.4;
    const auto mm = [dots](double v) { return v * dots; };
    // The font is rebuilt from m_family at the set-up's size each time the report prints.
    QFont font(m_family.isEmpty() ? QStringLiteral("Sans Serif") : m_family);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(m_setup.fontSize());
    p.setFont(font);
    QPen thin(Qt::black);
    thin.setWidthF(mm(0.2));

    const double rowH = rowHeightMm();
    const std::vector<Column> cols = printedColumns();
    const std::vector<int> edges = columnEdges(band.width());
    const QStringList caps = captions();
    const int per = rowsPerPage(band.height());
    const int pages = pageCount(band.height());
    const QColor valueColour = QColor::fromRgb(QRgb(m_setup.valueRgb()));

    // Draws the text of printed column k at height y. The Function column is inset by
    // kFunctionInset mm on both sides and left-aligned; every other column is centred.
    const auto cell = [&](double y, size_t k, const QString &text, const QColor &colour) {
        QRectF r(mm(edges[k]), mm(y), mm(edges[k + 1] - edges[k]), mm(rowH));
        int align = Qt::AlignCenter;
        if (cols[k] == Function) {
            r.adjust(mm(kFunctionInset), 0, -mm(kFunctionInset), 0);
            align = Qt::AlignLeft | Qt::AlignVCenter;
        }
        p.setPen(colour);
        p.drawText(r, align | Qt::TextSingleLine, text);
    };
    const auto at = [&](double fraction, const QString &text) {
        p.drawText(QRectF(mm(band.width() * fraction), 0, mm(band.width()), mm(rowH)),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    };

    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        p.setPen(Qt::black);
        // With type/form off and the comment on, the comment starts where the type/form would;
        // otherwise it starts kCommentGap mm after the right edge of the type/form text as
        // drawText reports it.
        if (m_setup.printTypeForm || m_setup.printComment) {
            QString text = m_setup.printTypeForm ? m_header.typeForm : QString();
            const double x = band.width() * kTypeFormAt;
            const QRectF r(mm(x), 0, mm(band.width() * kPageNumberAt - x), mm(rowH));
            QRectF used;
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text, &used);
            if (m_setup.printComment) {
                const double cx = text.isEmpty() ? r.left() : used.right() + mm(kCommentGap);
                p.drawText(QRectF(cx, 0, mm(band.width()) - cx, mm(rowH)),
                           Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_header.comment);
            }
        }
        if (m_setup.printPageNumber)
            at(kPageNumberAt, QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
        if (m_setup.printDate)
            at(kDateAt, m_header.dateText());
        if (m_setup.printTime)
            p.drawText(QRectF(mm(band.width() * kDateAt), 0, mm(band.width() * (1 - kDateAt)), mm(rowH)),
                       Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_header.timeText());

        // Page k shows rows from k * per up to the end of the list, so the last page may be
        // shorter and its grid ends after its last row.
        const int first = page * per;
        const int last = qMin(int(m_rows.size()), first + per);
        const double top = rowH;
        // Lower edge of the grid: below top come the caption row and last - first data rows.
        const double bottom = top + rowH * (1 + last - first);
        for (size_t k = 0; k < cols.size(); ++k)
            cell(top, k, caps.at(qsizetype(k)), Qt::black);
        for (int r = first; r < last; ++r) {
            const double y = top + rowH * (1 + r - first);
            for (size_t k = 0; k < cols.size(); ++k)
                cell(y, k, m_rows[size_t(r)][cols[k]], cols[k] == SetValue ? valueColour : QColor(Qt::black));
        }
        p.setPen(thin);
        // Vertical rules stand at every edge, including the band's left and right, and span the
        // caption and data rows.
        for (int e : edges)
            p.drawLine(QPointF(mm(e), mm(top)), QPointF(mm(e), mm(bottom)));
        // Horizontal rules, one more than the rows drawn, close the caption and data rows; they
        // end at the last edge, the band width cut to whole millimetres.
        for (int r = 0; r <= 1 + last - first; ++r)
            p.drawLine(QPointF(0, mm(top + rowH * r)), QPointF(mm(edges.back()), mm(top + rowH * r)));
    }
    // The result is whether the painter finished without error.
    return p.end();
}
