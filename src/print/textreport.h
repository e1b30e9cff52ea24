#pragma once

#include "print/pagedreport.h"
#include "print/pagesetup.h"

#include <QStringList>

// A plain-text report on paper, such as a transfer run's result: the title
// and page number on every page, then the lines in a fixed-pitch font so
// that their columns stay aligned; a line wider than the page goes on in
// the next one rather than being cut off. Paper, orientation, margins and
// font size are those of the page set-up.
class TextReport : public PagedReport
{
public:
    TextReport(const QString &title, const QStringList &lines, const PageSetup &setup);

    // The lines cut into pieces of at most columns characters.
    static QStringList wrapped(const QStringList &lines, int columns);

    QString title() const override { return m_title; }
    QPageLayout pageLayout() const override { return m_setup.pageLayout(); }
    bool print(QPagedPaintDevice &device) const override;

private:
    QString m_title;
    QStringList m_lines;
    PageSetup m_setup;
};
