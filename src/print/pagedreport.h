#pragma once

#include <QDateTime>
#include <QPageLayout>
#include <QString>

class QPagedPaintDevice;

// What a page header can carry besides a page number.
struct ReportHeader
{
    QString typeForm; // series name followed by the type name
    QString comment;
    QDateTime printed;

    QString dateText() const { return printed.toString(QStringLiteral("yyyy/MM/dd")); }
    QString timeText() const { return printed.toString(QStringLiteral("HH:mm")); }
};

// A report laid out in millimetres on paged devices. The print windows
// preview it, print it and write it to PDF without knowing what it holds.
class PagedReport
{
public:
    virtual ~PagedReport() = default;
    virtual QString title() const = 0;
    // The page the report is laid out for; printers and PDF writers take it.
    virtual QPageLayout pageLayout() const = 0;
    // Lays the report out on the device's page layout; false when the
    // device cannot be painted on.
    virtual bool print(QPagedPaintDevice &device) const = 0;
};
