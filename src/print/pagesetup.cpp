/*
 * Reads and writes the page set-up under the "Page" section of the settings and turns it into Qt
 * page, font and paper values. load() clamps the numbers it reads as text and falls back to
 * defaults on unreadable text. Values read as integers are stored as read and checked only where
 * they are used: paperCode(), pageLayout() and fontSize() each fall back to A4 or 8 points on an
 * index out of range. save() writes the same keys so that load() reads them back.
 */
#include "print/pagesetup.h"

#include "base/settings.h"
#include "model/environmentoptions.h"

#include <QFontDatabase>
#include <QPageSize>

namespace {
const QString kSection = QStringLiteral("Page");

// Margins are kept as text. Text that is not a number gives 10 mm, and a number is clamped to
// 0..30 mm, so "45" loads as 30.
double marginOf(const Settings &s, const char *key)
{
    bool ok = false;
    const double v = s.readString(kSection, QLatin1String(key), QStringLiteral("10")).toDouble(&ok);
    return ok ? qBound(0.0, v, 30.0) : 10.0;
}
} // namespace

const QStringList &PageSetup::paperNames()
{
    static const QStringList names = {QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5"),
                                      QStringLiteral("B4"), QStringLiteral("B5")};
    return names;
}

const QList<int> &PageSetup::fontSizes()
{
    static const QList<int> sizes = {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22};
    return sizes;
}

PageSetup PageSetup::load(const Settings &s)
{
    PageSetup p;
    p.printDate = s.readBool(kSection, QStringLiteral("Item1"), p.printDate);
    p.printTime = s.readBool(kSection, QStringLiteral("Item2"), p.printTime);
    p.printTypeForm = s.readBool(kSection, QStringLiteral("Item3"), p.printTypeForm);
    p.printPageNumber = s.readBool(kSection, QStringLiteral("Item4"), p.printPageNumber);
    p.printComment = s.readBool(kSection, QStringLiteral("Item5"), p.printComment);
    p.defaultColumn = s.readBool(kSection, QStringLiteral("Item6"), p.defaultColumn);
    // Only the low 24 bits of the stored colour are kept.
    p.valueColour = unsigned(s.readInteger(kSection, QStringLiteral("ValCol"), 0)) & 0xFFFFFFu;
    p.portrait = s.readBool(kSection, QStringLiteral("PSet1"), p.portrait);
    // When the key is absent NoFont is kept, and fontFamily() then picks a family itself.
    p.fontIndex = s.readInteger(kSection, QStringLiteral("PSet2"), NoFont);
    p.paperIndex = s.readInteger(kSection, QStringLiteral("PSet3"), 1);
    p.topMargin = marginOf(s, "PSetT");
    p.bottomMargin = marginOf(s, "PSetB");
    p.leftMargin = marginOf(s, "PSetL");
    p.rightMargin = marginOf(s, "PSetR");
    bool ok = false;
    const int h = s.readString(kSection, QStringLiteral("PSet4"), QStringLiteral("15")).toInt(&ok);
    // Row height is clamped to 10..30 points, and unreadable text gives 15.
    p.rowHeight = ok ? qBound(10, h, 30) : 15;
    p.fontSizeIndex = s.readInteger(kSection, QStringLiteral("PSet5"), 3);
    return p;
}

void PageSetup::save(Settings &s) const
{
    Settings::Batch batch(s);
    s.writeBool(kSection, QStringLiteral("Item1"), printDate);
    s.writeBool(kSection, QStringLiteral("Item2"), printTime);
    s.writeBool(kSection, QStringLiteral("Item3"), printTypeForm);
    s.writeBool(kSection, QStringLiteral("Item4"), printPageNumber);
    s.writeBool(kSection, QStringLiteral("Item5"), printComment);
    s.writeBool(kSection, QStringLiteral("Item6"), defaultColumn);
    s.writeInteger(kSection, QStringLiteral("ValCol"), int(valueColour));
    s.writeBool(kSection, QStringLiteral("PSet1"), portrait);
    s.writeInteger(kSection, QStringLiteral("PSet2"), fontIndex);
    s.writeInteger(kSection, QStringLiteral("PSet3"), paperIndex);
    // Margins and row height are written as text, to match the readString() calls in load().
    s.writeString(kSection, QStringLiteral("PSetT"), QString::number(topMargin));
    s.writeString(kSection, QStringLiteral("PSetB"), QString::number(bottomMargin));
    s.writeString(kSection, QStringLiteral("PSetL"), QString::number(leftMargin));
    s.writeString(kSection, QStringLiteral("PSetR"), QString::number(rightMargin));
    s.writeString(kSection, QStringLiteral("PSet4"), QString::number(rowHeight));
    s.writeInteger(kSection, QStringLiteral("PSet5"), fontSizeIndex);
}

int PageSetup::paperCode() const
{
    static const int codes[] = {8, 9, 11, 12, 13};
    // The codes follow the order of paperNames(); an index out of range, including a negative one,
    // gives A4's code 9.
    return paperIndex >= 0 && paperIndex < 5 ? codes[paperIndex] : 9;
}

QPageLayout PageSetup::pageLayout() const
{
    // The platform's B sizes are the JIS ones.
    static const QPageSize::PageSizeId ids[] = {QPageSize::A3, QPageSize::A4, QPageSize::A5, QPageSize::JisB4,
                                                QPageSize::JisB5};
    // An index outside 0..4 falls back to A4, as paperCode() does.
    const QPageSize::PageSizeId id = paperIndex >= 0 && paperIndex < 5 ? ids[paperIndex] : QPageSize::A4;
    return QPageLayout(QPageSize(id), portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(leftMargin, topMargin, rightMargin, bottomMargin), QPageLayout::Millimeter);
}

int PageSetup::fontSize() const
{
    // The default index 3 gives 8 points, which is also the fallback for an index out of range.
    return fontSizeIndex >= 0 && fontSizeIndex < fontSizes().size() ? fontSizes().at(fontSizeIndex) : 8;
}

unsigned PageSetup::valueRgb() const
{
    return EnvironmentOptions::toRgb(valueColour);
}

QString PageSetup::fontFamily(const QStringList &families, bool japanese) const
{
    // Any index from 0 below NoFont counts as a stored family. If the system has fewer families
    // than that, the result is empty, and font() then uses "Sans Serif".
    if (fontIndex >= 0 && fontIndex < NoFont)
        return fontIndex < families.size() ? families.at(fontIndex) : QString();
    if (japanese) {
        // Takes the first family containing "Gothic", in any letter case, in the order of the list
        // given.
        for (const QString &f : families)
            if (f.contains(QLatin1String("Gothic"), Qt::CaseInsensitive))
                return f;
    }
    // Without Arial the empty result makes font() fall back to a generic sans-serif.
    return families.contains(QLatin1String("Arial")) ? QStringLiteral("Arial") : QString();
}

QFont PageSetup::font(bool japanese) const
{
    const QString family = fontFamily(QFontDatabase::families(), japanese);
    // The SansSerif style hint guides font matching when the named family is not installed.
    QFont f(family.isEmpty() ? QStringLiteral("Sans Serif") : family);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(fontSize());
    return f;
}

bool PageSetup::isJapanese(const QString &languageName)
{
    // Matches language names that begin with "Japanese", case-sensitively.
    return languageName.startsWith(QLatin1String("Japanese"));
}
