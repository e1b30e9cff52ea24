/*
 * Builds the whole About dialog in its constructor: a title with the program name and version, a
 * list of the data folders found under the data directory, that directory's path, and a bar
 * showing the memory load. Each text is looked up in the language table's "About" section, with
 * the English text as the fallback.
 */
#include "gui/aboutdialog.h"

#include "base/appstate.h"
#include "base/language.h"
#include "base/systeminfo.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QVBoxLayout>

AboutDialog::AboutDialog(const AppState &state, const Language &language, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    const QString about = QStringLiteral("About");
    setWindowTitle(language.text(about, QStringLiteral("Form"), QStringLiteral("About DXK740R")));
    auto *layout = new QVBoxLayout(this);

    auto *title = new QLabel(QStringLiteral("<b style='font-size:14pt'>%1</b><br>%2 %3")
                                 .arg(QLatin1String(AppState::ProgramName),
                                      language.text(about, QStringLiteral("Label1"), QStringLiteral("Version")),
                                      QStringLiteral(DXK_VERSION)),
                             this);
    title->setObjectName(QStringLiteral("Version"));
    layout->addWidget(title);

    auto *form = new QFormLayout;
    // The data directory is the base directory joined with the configured data folder; both the
    // folder list and the path label below are taken from it.
    const QString dataDir = joinPath(state.baseDir, state.dataFolder());
    auto *folders = new QListWidget(this);
    folders->setObjectName(QStringLiteral("DataFolders"));
    folders->addItems(SystemInfo::dataFolders(dataDir));
    folders->setMaximumHeight(120);
    form->addRow(language.text(about, QStringLiteral("Label2"), QStringLiteral("Inverter data folders")), folders);
    form->addRow(QString(), new QLabel(QDir::toNativeSeparators(dataDir), this));
    auto *memory = new QProgressBar(this);
    memory->setObjectName(QStringLiteral("MemoryLoad"));
    // When the load can't be read the bar stays at 0 and shows "-" instead of a percentage, so an
    // unknown load is not shown as 0 %.
    const std::optional<int> load = SystemInfo::memoryLoad();
    memory->setRange(0, 100);
    memory->setValue(load.value_or(0));
    memory->setFormat(load ? QStringLiteral("%p %") : QStringLiteral("-"));
    form->addRow(language.text(about, QStringLiteral("Label3"), QStringLiteral("Memory load")), memory);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    setMinimumWidth(360);
}
