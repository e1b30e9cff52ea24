#pragma once

#include "print/pagesetup.h"

#include <QDialog>

#include <array>

class AppState;
class Language;
class ParameterStore;
class Prompter;
class PageSketch;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// "Page Setup": the layout of the printed parameter list, kept in section
// "Page". Every field is checked when it is left and again before closing;
// closing, by Cancel too, writes every key back, and the comment typed
// here becomes the parameter set's print comment.
class PageSetupDialog : public QDialog
{
    Q_OBJECT
public:
    PageSetupDialog(AppState &state, Language &language, Prompter &prompter, ParameterStore &store,
                    QWidget *parent = nullptr);

    // Reads section "Page" into the fields.
    void reload();
    // False, with the message shown, while a field is invalid.
    bool canClose();
    const PageSetup &setup() const { return m_setup; }
    PageSketch *sketch() const { return m_sketch; }
    // "Printer Setup", also offered by a button of this window.
    void choosePrinter();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum Numeric { Top, Bottom, Left, Right, RowHeight, FontSize, NumericCount };
    bool checkNumeric(int field);
    bool checkList(QComboBox *box, int notListedMessage);
    void chooseColour();
    void showValueColour();

    AppState &m_state;
    Language &m_lang;
    Prompter &m_prompter;
    ParameterStore &m_store;
    PageSetup m_setup;
    QComboBox *m_paper;
    QRadioButton *m_portrait;
    QRadioButton *m_landscape;
    std::array<QCheckBox *, 6> m_items{};
    QLineEdit *m_comment;
    QLabel *m_valueSample;
    QComboBox *m_font;
    std::array<QLineEdit *, NumericCount - 1> m_edits{};
    QComboBox *m_fontSize;
    PageSketch *m_sketch;
};
