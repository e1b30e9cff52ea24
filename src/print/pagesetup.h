#pragma once

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QString>
#include <QStringList>

class Settings;

// The layout of the printed parameter list as section "Page" of the
// settings file keeps it: header items, the Default column, the value
// colour, paper, orientation, margins, font and row height.
struct PageSetup
{
    bool printDate = true;       // Item1
    bool printTime = false;      // Item2
    bool printTypeForm = true;   // Item3
    bool printPageNumber = true; // Item4
    bool printComment = false;   // Item5
    bool defaultColumn = false;  // Item6
    // Stored with red in the low byte, as every colour of the settings file.
    unsigned valueColour = 0;
    bool portrait = true;
    static constexpr int NoFont = 10000;
    int fontIndex = NoFont; // into the system's font families
    int paperIndex = 1;     // A3, A4, A5, B4, B5
    double topMargin = 10;  // millimetres
    double bottomMargin = 10;
    double leftMargin = 10;
    double rightMargin = 10;
    int rowHeight = 15;    // points
    int fontSizeIndex = 3; // into fontSizes()

    static PageSetup load(const Settings &settings);
    void save(Settings &settings) const;

    static const QStringList &paperNames();
    static const QList<int> &fontSizes();
    // The platform's paper number of the paper: A3 8, A4 9, A5 11, B4 12,
    // B5 13; anything unknown prints on A4.
    int paperCode() const;
    QPageLayout pageLayout() const;
    int fontSize() const;
    // 0xRRGGBB of the value colour.
    unsigned valueRgb() const;
    // The font family the report prints in: the stored one, else "Arial"
    // (for Japanese the first Gothic font), else empty, which prints in the
    // default sans-serif.
    QString fontFamily(const QStringList &families, bool japanese) const;
    // The font every text of a report prints in: fontFamily() among the
    // system's fonts, at fontSize().
    QFont font(bool japanese) const;
    static bool isJapanese(const QString &languageName);
};
