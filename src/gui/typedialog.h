#pragma once

#include <QDialog>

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
    // Builds the selection (build, which may probe the line for a
    // while) only once the window is on screen, so the user sees the
    // probe's progress instead of waiting for a window.
    void createOnShow() { m_createOnShow = true; }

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

    TypeSelection &m_selection;
    QComboBox *m_language = nullptr;
    QComboBox *m_type = nullptr;
    QComboBox *m_form = nullptr;
    QComboBox *m_cpu = nullptr;
    QLabel *m_findingPorts = nullptr;
    QLabel *m_checkedSettings = nullptr;
    QLabel *m_checkedPort = nullptr;
    QPushButton *m_ok = nullptr;
    bool m_createOnShow = false;
    bool m_creating = false;
};
