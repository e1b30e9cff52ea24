#pragma once

#include <QDialog>

class CommSetup;
class Language;
class NumberEdit;
class Prompter;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The communication setup window "RS-232C Setup": a thin view over
// CommSetup. Its fields are checked when they are left, on Enter and all
// together before the window closes; closing writes the "Comms" keys.
class TRSset : public QDialog
{
    Q_OBJECT
public:
    TRSset(CommSetup &setup, Language &language, Prompter &prompter, QWidget *parent = nullptr);
    ~TRSset() override;

    void ApplyLanguage();
    // Shows the settings of the core in the controls.
    void syncFromSettings();

    // Field checks; false after the message was shown.
    bool IdNmbExit();
    bool Edit1Exit();
    bool ComboBox1Exit();
    bool CommSpeedExit();
    bool CommParityExit();

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing (OK, Cancel, Escape, the title bar) passes the field checks.
    void done(int result) override;

private:
    void AppendNoClick();
    void DouhouClick();
    void OkBtnClick();
    void CancelBtnClick();
    bool FormCloseQuery();
    void FormClose();
    bool refuse(QWidget *field, int message);
    bool checkNumber(NumberEdit *edit, int min, int max);
    void stepNumber(NumberEdit *edit, int steps, int min, int max, bool wraps);

    CommSetup &m_setup;
    Language &m_lang;
    Prompter &m_prompter;

    QGroupBox *m_protocolBox = nullptr;
    QRadioButton *m_protocol[2] = {nullptr, nullptr};
    QButtonGroup *m_protocolGroup = nullptr;
    QGroupBox *m_numberBox = nullptr;
    QCheckBox *m_appendNo = nullptr;
    QCheckBox *m_douhou = nullptr;
    NumberEdit *m_idNmb = nullptr;
    QGroupBox *m_portBox = nullptr;
    QComboBox *m_comboBox1 = nullptr;
    QGroupBox *m_lineBox = nullptr;
    QLabel *m_speedLabel = nullptr;
    QLabel *m_parityLabel = nullptr;
    QComboBox *m_commSpeed = nullptr;
    QComboBox *m_commParity = nullptr;
    QGroupBox *m_timeBox = nullptr;
    NumberEdit *m_edit1 = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_checking = false;
    QWidget *m_invalidField = nullptr;
};
