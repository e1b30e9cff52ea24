#pragma once

#include "print/pagedreport.h"
#include "print/pagesetup.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class AppState;
class Language;
class ParameterStore;
class ParameterTableModel;
class QPagedPaintDevice;
class ValueConversion;

// The printed parameter list: one row per parameter in the table's
// selection, laid out in millimetres on any paged device (PDF, printer,
// preview), with the header band and column captions on every page.
class ParameterReport : public PagedReport
{
public:
    // Which rows the table shows; the report follows the same selection.
    struct Selection
    {
        bool changedOnly = false;
        bool blind = false;
        bool quick = false;
    };
    using Header = ReportHeader;
    enum Column { Title, ComNo, Function, Default, SetValue, LowLimit, HighLimit, Unit, Notes, ColumnCount };
    using Row = std::array<QString, ColumnCount>;

    ParameterReport(const ParameterStore &store, const ValueConversion &conversion, const Language &language,
                    const PageSetup &setup);

    // Parameter indexes up to the shown limit that the selection keeps.
    static std::vector<int> selectedParameters(const ParameterStore &store, const Selection &selection);
    // The report of these parameters, headed by the inverter chosen and the
    // parameter set's comment, printed now, in the page set-up's font.
    static std::unique_ptr<ParameterReport> prepare(const AppState &state, const ParameterStore &store,
                                                    const ValueConversion &conversion, const Language &language,
                                                    const PageSetup &setup, const std::vector<int> &parameters);
    // The rows the table shows, with the page set-up of the settings.
    static std::unique_ptr<ParameterReport> forTable(const AppState &state, const ParameterStore &store,
                                                     const ValueConversion &conversion, const Language &language,
                                                     const ParameterTableModel &table);

    void setRows(const std::vector<int> &parameters);
    void setHeader(const Header &header) { m_header = header; }
    // Empty: the default sans-serif.
    void setFontFamily(const QString &family) { m_family = family; }

    const std::vector<Row> &rows() const { return m_rows; }
    // Column captions in print order; Default only with the Default column.
    QStringList captions() const;
    // Left edges of the printed columns and the band's right edge, in
    // millimetres from the left margin.
    std::vector<int> columnEdges(double bandWidth) const;
    int rowsPerPage(double bandHeight) const;
    int pageCount(double bandHeight) const;

    QString title() const override;
    QPageLayout pageLayout() const override { return m_setup.pageLayout(); }
    bool print(QPagedPaintDevice &device) const override;

private:
    std::vector<Column> printedColumns() const;
    double rowHeightMm() const;

    const ParameterStore &m_store;
    const ValueConversion &m_conv;
    const Language &m_lang;
    PageSetup m_setup;
    Header m_header;
    QString m_family;
    std::vector<Row> m_rows;
};
