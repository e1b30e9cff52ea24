#pragma once

#include <QDialog>

#include <memory>

class DriveSearch;
class QComboBox;
class QLabel;
class QPushButton;
class TypeSelection;

// The type window: a view over a TypeSelection whose lists and
// preselection were already built. The user's changes go straight into the
// selection, so whatever the lists show when the window closes is the
// choice; there is nothing to cancel, and closing by the title bar or
// Escape takes the choice as OK does.
class TypeDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TypeDialog(TypeSelection &selection, QWidget *parent = nullptr);
    ~TypeDialog() override;

    // Shows the lists and positions the selection holds.
    void syncFromSelection();
    // A progress text of the drive probe, as TypeSelection::onProgress reports it.
    void showProgress(const QString &text);
    // Builds the selection once the window is on screen: the lists and the
    // preselection at once; when the drive on the line should decide, the
    // search runs beside the window, which stays usable, and its find is
    // preselected unless the user has chosen by hand meanwhile. Closing the
    // window stops a search that is still running.
    void createOnShow() { m_createOnShow = true; }
    bool searching() const;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void typeChanged(int index);
    void cpuChanged(int index);
    void formChanged(int index);
    void languageChanged(int index);
    void confirm();
    void showProbeOutcome();
    void driveSearched();

    TypeSelection &m_selection;
    QComboBox *m_language = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_form = nullptr;
    QComboBox *m_cpu = nullptr;
    QLabel *m_findingPorts = nullptr;
    QLabel *m_checkedSettings = nullptr;
    QLabel *m_checkedPort = nullptr;
    QPushButton *m_ok = nullptr;
    std::unique_ptr<DriveSearch> m_search;
    bool m_createOnShow = false;
    bool m_userChose = false;
};
