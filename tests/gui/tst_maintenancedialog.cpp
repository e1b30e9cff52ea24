// The password window over the maintenance access: what the field takes,
// Enter as OK, when the window closes, and that Cancel changes nothing.
#include "gui/maintenancedialog.h"
#include "session/maintenanceaccess.h"
#include "transferrig.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// init builds a new rig, access object and dialog for each case, so typed text and results never
// carry over.
class TestMaintenanceDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void fieldTakesTenHiddenCharacters();
    void enterActsAsOk_data();
    void enterActsAsOk();
    void cancelChangesNothing();

private:
    std::unique_ptr<TransferRig> m_rig;
    std::unique_ptr<MaintenanceAccess> m_access;
    std::unique_ptr<MaintenanceDialog> m_dialog;
};

void TestMaintenanceDialog::init()
{
    m_rig = std::make_unique<TransferRig>();
    QString why;
    QVERIFY2(m_rig->start(false, TransferRig::driveConfig(), &why), qPrintable(why));
    TransferRig &r = *m_rig;
    // A one-entry code table for the ProgramOnly group. "c1c2c3c" is the code the rows below type.
    MaintenanceAccess::CodeTable codes = {
        MaintenanceAccess::hashCode(MaintenanceAccess::Group::ProgramOnly, "s", QStringLiteral("c1c2c3c"))};
    m_access = std::make_unique<MaintenanceAccess>(codes, r.env.lang, r.env.prompter, r.env.store, r.options, *r.comm);
    // The dialog works over the access object, so cleanup destroys it first.
    m_dialog = std::make_unique<MaintenanceDialog>(*m_access, r.env.lang);
}

void TestMaintenanceDialog::cleanup()
{
    m_dialog.reset();
    m_access.reset();
    m_rig.reset();
}

void TestMaintenanceDialog::fieldTakesTenHiddenCharacters()
{
    m_dialog->show();
    QLineEdit *field = m_dialog->passwordField();
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    // Twelve characters typed, ten kept: the field's length limit drops the last two.
    QTest::keyClicks(field, QStringLiteral("abcdefghijkl"));
    QCOMPARE(field->text(), QStringLiteral("abcdefghij"));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Maintenance Mode"));
    // Shown again: empty, whatever was typed before.
    m_dialog->hide();
    m_dialog->show();
    QVERIFY(field->text().isEmpty());
}

void TestMaintenanceDialog::enterActsAsOk_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("message");
    // Each row gives the message number that the single prompt must start with: 58 after the right
    // code, 60 after a wrong or empty one.
    QTest::newRow("code") << "c1c2c3c" << true << 58;
    QTest::newRow("wrong") << "c1c2c3" << false << 60;
    QTest::newRow("empty") << "" << false << 60;
}

void TestMaintenanceDialog::enterActsAsOk()
{
    QFETCH(QString, typed);
    QFETCH(bool, closes);
    QFETCH(int, message);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    QTest::keyClicks(m_dialog->passwordField(), typed);
    // Return acts as OK. Only the right code closes the dialog with Accepted; otherwise it stays
    // open with result Rejected.
    QTest::keyClick(m_dialog->passwordField(), Qt::Key_Return);
    QCOMPARE(m_dialog->isVisible(), !closes);
    QCOMPARE(m_dialog->result(), closes ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // Exactly one prompt follows each Return, whether the code was right or not.
    QCOMPARE(m_rig->env.prompter.shown().size(), 1);
    QVERIFY(m_rig->env.prompter.shown().at(0).text.startsWith(m_rig->env.lang.message(message)));
    QCOMPARE(m_access->entered(), closes);
    // The right code sets both the access's entered flag and the store's maintenance flag; a wrong
    // or empty one sets neither.
    QCOMPARE(m_rig->env.store.maintenance, closes);
}

void TestMaintenanceDialog::cancelChangesNothing()
{
    m_dialog->show();
    QTest::keyClicks(m_dialog->passwordField(), QStringLiteral("c1c2c3c"));
    // Button2 is clicked as Cancel after the right code was typed. No prompt may appear, and
    // maintenance mode stays off.
    m_dialog->findChild<QPushButton *>(QStringLiteral("Button2"))->click();
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(m_rig->env.prompter.shown().isEmpty());
    QVERIFY(!m_access->entered());
    QVERIFY(!m_rig->options.maintenanceMode());
}

QTEST_MAIN(TestMaintenanceDialog)
#include "tst_maintenancedialog.moc"
