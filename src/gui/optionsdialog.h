#pragma once

#include "model/environmentoptions.h"

#include <QDialog>

#include <array>

class AppState;
class Language;
class ParameterStore;
class Prompter;
class QAbstractSpinBox;
class QCheckBox;
class QFrame;
class QLabel;
class QTabWidget;

// The options window: a view over EnvironmentOptions. Every click changes
// the options at once, so the rest of the program sees it live; numeric
// fields are taken when they pass the entry-field check. Every close is
// checked and writes the options to the settings file; there is nothing to
// cancel, as the changes already took effect.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    OptionsDialog(EnvironmentOptions &options, Language &language, Prompter &prompter, AppState &state,
               ParameterStore &store, QWidget *parent = nullptr);
    ~OptionsDialog() override;

    void applyLanguage();
    // Reads the settings file, runs the dependent-control rules and sets the
    // visible part of the store for the maintenance level.
    void reload();
    // The rules again, for the parameter set and maintenance level of now.
    void refresh();

    // False, with the message shown, while a numeric field is invalid.
    bool canClose();
    void saveOnClose();

    QTabWidget *pages() const { return m_pages; }
    EnvironmentOptions &options() const { return m_options; }

Q_SIGNALS:
    // The "Regist file-type" choice, at load and on every click.
    void fileTypeRegistrationRequested(bool checked);
    // The window became active, so the table is no longer the active view.
    void activated();

public Q_SLOTS:
    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using Check = EnvironmentOptions::Check;
    using Field = EnvironmentOptions::Field;
    using Color = EnvironmentOptions::Color;

    void buildStartupPage(QWidget *page);
    void buildFilePage(QWidget *page);
    void buildMonitorPage(QWidget *page);
    void buildMastersPage(QWidget *page);
    QCheckBox *makeCheck(Check c, QWidget *parent);
    QAbstractSpinBox *makeField(Field f, QWidget *parent);
    QFrame *makeSample(Color c, QWidget *parent);
    QLabel *makeLabel(const char *name, QWidget *parent, bool heading = false);

    void checkClicked(Check c, bool on);
    // The entry-field pattern for one field; false when invalid.
    bool checkField(Field f);
    void fieldStepped(Field f, int steps);
    void restoreMastersDefaults();
    void sampleClicked(Color c);
    void syncFromOptions();
    void applyControlStates();
    bool decimalComma() const;

    EnvironmentOptions &m_options;
    Language &m_lang;
    Prompter &m_prompter;
    AppState &m_state;
    ParameterStore &m_store;

    QTabWidget *m_pages = nullptr;
    std::array<QCheckBox *, EnvironmentOptions::CheckCount> m_checks{};
    std::array<QAbstractSpinBox *, EnvironmentOptions::FieldCount> m_fields{};
    std::array<QLabel *, EnvironmentOptions::FieldCount> m_fieldLabels{};
    std::array<QFrame *, EnvironmentOptions::ColorCount> m_samples{};
    std::array<QLabel *, EnvironmentOptions::ColorCount> m_colorLabels{};
    QLabel *m_runKeyLabel = nullptr;
    QLabel *m_stopKeyLabel = nullptr;
    bool m_checking = false;
};
