#pragma once

#include "comm/busscan.h"

#include <QDialog>
#include <QString>

class BusScanJob;
class CommSetup;
class Language;
class LineGuard;
class NumberEdit;
class Prompter;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;
class TrafficLog;
class ValueConversion;


// The communication setup window "RS-232C Setup": a thin view over
// CommSetup. Its fields are checked when they are left, on Enter and all
// together before the window closes; closing writes the "Comms" keys.
class CommSetupDialog : public QDialog
{
    Q_OBJECT
public:
    CommSetupDialog(CommSetup &setup, Language &language, Prompter &prompter, QWidget *parent = nullptr);
    ~CommSetupDialog() override;

    void applyLanguage();
    // Shows the settings of the core in the controls.
    void syncFromSettings();
    // The conversion Button2 reads the table's values through; Button2
    // stays disabled while there is none.
    void setConversion(const ValueConversion *conversion);
    // The guard a scan holds while it is on the line, and the log its
    // traffic goes to (may be null).
    void setLine(LineGuard *guard, TrafficLog *traffic);

    // Scans the line shown for every drive, beside the window; a second
    // call stops it. Picking a drive found takes its number and protocol.
    void scanLine();
    bool isScanning() const;

    // Field checks; false after the message was shown.
    bool checkDriveNumber();
    bool checkTimeout();
    bool checkPort();
    bool checkBaudRate();
    bool checkParity();

protected:
    void showEvent(QShowEvent *event) override;
    // Every way of closing (OK, Cancel, Escape, the title bar) passes the field checks.
    void done(int result) override;

private:
    // The fields whose changes are marked, as the window shows them.
    struct Marked
    {
        int protocol = 0;
        bool addressed = false;
        int driveNumber = 0;
        QString port;
        int baud = 0;
        int parity = 0;
    };

    void toggleAddressed();
    void toggleBroadcast();
    void confirm();
    void cancel();
    bool canClose();
    void saveOnClose();
    bool refuse(QWidget *field, int message);
    bool checkNumber(NumberEdit *edit, int min, int max);
    void stepNumber(NumberEdit *edit, int steps, int min, int max, bool wraps);
    void fillFromDefaults();
    void fillFromTable();
    void probeDrive();
    void scanFound(const BusScan::Hit &hit);
    void scanFinished();
    void stopScan();
    void takeScanHit(QTreeWidgetItem *item);
    void setScanning(bool on);
    void updateButtons();
    // The port as the box shows it: chosen from the list or typed.
    QString typedPort() const;
    // Copies the fields into the core's settings, without writing them.
    void syncToSettings();
    Marked markedFields() const;
    // Shows the core's settings after a button changed them and paints the
    // fields that now differ from what the window showed when it opened.
    void showChanges();
    void paintChanged();

    CommSetup &m_setup;
    Language &m_lang;
    Prompter &m_prompter;

    QGroupBox *m_protocolBox = nullptr;
    QRadioButton *m_protocol[2] = {nullptr, nullptr};
    QButtonGroup *m_protocolGroup = nullptr;
    QGroupBox *m_numberBox = nullptr;
    QCheckBox *m_addressed = nullptr;
    QCheckBox *m_broadcast = nullptr;
    NumberEdit *m_driveNumber = nullptr;
    QGroupBox *m_portBox = nullptr;
    QComboBox *m_port = nullptr;
    QGroupBox *m_lineBox = nullptr;
    QLabel *m_speedLabel = nullptr;
    QLabel *m_parityLabel = nullptr;
    QLabel *m_directionLabel = nullptr;
    QComboBox *m_direction = nullptr;
    QComboBox *m_commSpeed = nullptr;
    QComboBox *m_commParity = nullptr;
    QLabel *m_bpsLabel = nullptr;
    QGroupBox *m_timeBox = nullptr;
    NumberEdit *m_timeout = nullptr;
    QPushButton *m_defaultsButton = nullptr;
    QPushButton *m_tableButton = nullptr;
    QPushButton *m_probeButton = nullptr;
    QPushButton *m_scanButton = nullptr;
    QTreeWidget *m_scanList = nullptr;
    QLabel *m_scanState = nullptr;
    BusScanJob *m_scan = nullptr;
    LineGuard *m_guard = nullptr;
    TrafficLog *m_traffic = nullptr;
    bool m_holdsGuard = false;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_checking = false;
    QWidget *m_invalidField = nullptr;
    const ValueConversion *m_conversion = nullptr;
    Marked m_shown;
};
