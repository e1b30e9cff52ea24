/*
 * Implements the Prompter interface with Qt dialogs: message boxes, open and save file dialogs,
 * colour and font pickers, and the wait cursor. The message and file dialogs hold a
 * PointerForDialog while they run, so if an override cursor is active, the arrow shows and the
 * earlier cursor returns when the dialog closes. Prompter's own enums are translated to and from
 * QMessageBox values. A dismissed dialog maps to an empty result or to the least harmful answer.
 * Each dialog shown here is parented to m_parent.
 */
#include "gui/guiprompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

// A dialog shown during a load (a question, a file to pick) is answered with
// the normal pointer; the wait cursor comes back when it closes.
class PointerForDialog
{
public:
    // Pushes the arrow only when some override cursor is already set, so with no busy state both
    // constructor and destructor do nothing; m_pushed records whether a restore is owed.
    PointerForDialog() : m_pushed(QGuiApplication::overrideCursor() != nullptr)
    {
        if (m_pushed)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~PointerForDialog()
    {
        if (m_pushed)
            QGuiApplication::restoreOverrideCursor();
    }
    // Copying is deleted so that no copy can restore the cursor a second time.
    PointerForDialog(const PointerForDialog &) = delete;
    PointerForDialog &operator=(const PointerForDialog &) = delete;

private:
    bool m_pushed;
};

} // namespace

// Qt keeps override cursors on a stack, so each setBusy(true) must be matched by one
// setBusy(false); nested busy phases keep the wait cursor until the outermost one ends.
void GuiPrompter::setBusy(bool busy)
{
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

Prompter::Answer GuiPrompter::message(const QString &caption, const QString &text, Icon icon, Buttons buttons)
{
    const PointerForDialog pointer;
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case Buttons::Ok: set = QMessageBox::Ok; break;
    case Buttons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case Buttons::AbortRetryIgnore: set = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    case Buttons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    // exec returns the clicked standard button; Cancel and a close without any button both fall to
    // default and are settled below.
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Abort: return Answer::Abort;
    case QMessageBox::Retry: return Answer::Retry;
    case QMessageBox::Ignore: return Answer::Ignore;
    default: break;
    }
    // Closing the box with the title bar means the least harmful answer.
    if (buttons == Buttons::AbortRetryIgnore)
        return Answer::Abort;
    // Example: a YesNo box closed from the title bar yields No, an OkCancel box yields Cancel, and
    // an Ok box yields Ok.
    return buttons == Buttons::Ok ? Answer::Ok : (buttons == Buttons::YesNo ? Answer::No : Answer::Cancel);
}

Prompter::FileAnswer GuiPrompter::fileDialog(const FileRequest &request, bool save)
{
    const PointerForDialog pointer;
    QFileDialog dialog(m_parent, request.title, request.directory, fileFilterToQt(request.filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = dialog.nameFilters();
    // A negative or out-of-range filterIndex leaves the dialog's default filter selected.
    if (request.filterIndex >= 0 && request.filterIndex < filters.size())
        dialog.selectNameFilter(filters.at(request.filterIndex));
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // Cancel or an empty selection returns a default-constructed FileAnswer.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    // The chosen filter is reported by its position in the same list that filterIndex indexes;
    // indexOf gives -1 if it is not found.
    return {dialog.selectedFiles().first(), int(filters.indexOf(dialog.selectedNameFilter()))};
}

Prompter::FileAnswer GuiPrompter::openFile(const FileRequest &request)
{
    return fileDialog(request, false);
}

Prompter::FileAnswer GuiPrompter::saveFile(const FileRequest &request)
{
    return fileDialog(request, true);
}

std::optional<unsigned> GuiPrompter::chooseColor(const QString &title, unsigned initial)
{
    const QColor c = QColorDialog::getColor(QColor::fromRgb(initial), m_parent, title);
    if (!c.isValid())
        return std::nullopt;
    // QColor::rgb sets the alpha byte, so it is masked off to return only 0xRRGGBB; an invalid
    // colour means the dialog was cancelled.
    return c.rgb() & 0xFFFFFFu;
}

std::optional<Prompter::FontChoice> GuiPrompter::chooseFont(const QString &title, const FontChoice &initial)
{
    QFont f(initial.family, initial.pointSize);
    f.setBold(initial.bold);
    f.setItalic(initial.italic);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, f, m_parent, title);
    // ok is false when the dialog was cancelled, and std::nullopt then means no change.
    if (!ok)
        return std::nullopt;
    return FontChoice{chosen.family(), chosen.pointSize(), chosen.bold(), chosen.italic()};
}
