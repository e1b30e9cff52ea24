/*
 * Drives the options dialog through real key presses and mouse clicks, then checks what reached
 * the EnvironmentOptions model, the settings file on disk and the scripted prompter. Each test
 * builds an Env, which writes settings, info and language files into a throw-away tree, fills the
 * parameter store with one row per communication number and constructs the dialog over those
 * objects. The typing and clicking helpers need open() to have succeeded first, because key events
 * go to an active window. Data-driven tests pair a _data method listing rows with a body that
 * fetches the columns and replays them.
 */
#include "base/appstate.h"
#include "model/environmentoptions.h"
#include "base/language.h"
#include "base/scriptedprompter.h"
#include "gui/optionsdialog.h"
#include "model/parameterstore.h"
#include "testdata.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// The window over a small parameter set, with the options, settings and
// language files in a throw-away folder.
struct Env
{
    // Members are destroyed in reverse order, so the window goes first and the folder last, after
    // everything that may hold paths into it.
    TestTree tree;
    AppState state;
    Language lang;
    ScriptedPrompter prompter;
    ParameterStore store;
    EnvironmentOptions options;
    // Built last in the constructor because the dialog takes references to every member above it.
    std::unique_ptr<OptionsDialog> window;

    // By default there are four rows, FC90 and FC91 among them, and no maintenance rights;
    // privileged sets both maintenance flags together.
    explicit Env(const QStringList &comNos = {"0000", "0001", "FC90", "FC91"}, bool privileged = false)
    {
        // An Options section with no keys, so every option starts from its default and stored()
        // reports "<absent>" until the dialog writes.
        tree.write(QStringLiteral("DXK740R.ini"), "[Options]\n");
        // Messages 1, 42 and 68 are the caption and the two validation texts that the tests
        // compare against; the extra Options section supplies the caption checked in captions().
        tree.write(QStringLiteral("lng/English.ini"),
                   TestTree::languageFile(110, {{1, "Caption"}, {42, "Out of range."}, {68, "Not a number."}})
                       + "[Options]\nCheck11=Last language\n");
        tree.write(QStringLiteral("Info.ini"), "[Setup]\nOption1=0\nOption2=0\n");
        state.settings.load(tree.filePath(QStringLiteral("DXK740R.ini")));
        state.infoFile = tree.filePath(QStringLiteral("Info.ini"));
        lang.loadBufferFrom(tree.filePath(QStringLiteral("lng/English.ini")));
        std::vector<ParameterStore::ParaRow> rows;
        for (const QString &n : comNos) {
            ParameterStore::ParaRow r;
            r[Def::ComNo] = n;
            rows.push_back(r);
        }
        store.setDefinitions(rows);
        store.displayLimit = 1;
        store.maintenance = privileged;
        store.privilegedMaintenance = privileged;
        window = std::make_unique<OptionsDialog>(options, lang, prompter, state, store);
    }

    // Returns false if the window does not become active within QTest's timeout, which each caller
    // turns into a failure with QVERIFY.
    bool open()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // findChild searches all descendants by object name; qFatal stops the whole run, since a
    // missing name means the test data and the dialog disagree.
    template<typename T> T *find(const QString &name) const
    {
        T *w = window->findChild<T *>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QAbstractSpinBox *field(const QString &name) const { return find<QAbstractSpinBox>(name); }
    QCheckBox *box(const QString &name) const { return find<QCheckBox>(name); }

    // Focuses the field on its page and replaces its text by typing.
    void type(QAbstractSpinBox *f, const QString &text) const
    {
        // Switches to the field's page first so that the field can take focus and receive the
        // keys.
        window->pages()->setCurrentWidget(f->parentWidget());
        f->setFocus();
        // Ctrl+A followed by Backspace clears whatever the field held, so typing an empty string
        // leaves it blank.
        QTest::keyClick(f, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
    }

    void clickCheck(QCheckBox *b) const
    {
        window->pages()->setCurrentWidget(b->parentWidget());
        // Clicks six pixels from the left edge, halfway down, instead of at QTest's default point
        // in the centre of the widget.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }

    QString stored(const QString &key) const
    {
        // Opens a fresh Settings on the same path, so only values already written to the file
        // count; "<absent>" marks a key that was never written.
        return Settings(state.settings.path()).readString(QStringLiteral("Options"), key, QStringLiteral("<absent>"));
    }
};

} // namespace

class TestOptionsDialog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldEntry_data();
    void fieldEntry();
    void stepping();
    void closeRefusedWhileInvalid_data();
    void closeRefusedWhileInvalid();
    void comparisonPair();
    void dependentControlsLive_data();
    void dependentControlsLive();
    void mastersPage_data();
    void mastersPage();
    void colorPick_data();
    void colorPick();
    void setDefaultButton();
    void loadOptions();
    void captions();
};

// Each row gives the field, the text typed, whether Enter or Tab ends it, the prompt expected
// (empty for none), the text shown afterwards and the number stored.
void TestOptionsDialog::fieldEntry_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("value");
    QTest::newRow("undo 101, Enter") << "UndoMaxSet" << "101" << true << "Out of range." << "100" << 100;
    // Text that is not a number stays on screen, but the stored value keeps its previous 10.
    QTest::newRow("undo abc, Tab") << "UndoMaxSet" << "abc" << false << "Not a number." << "abc" << 10;
    QTest::newRow("undo empty, Tab") << "UndoMaxSet" << "" << false << "Not a number." << "" << 10;
    QTest::newRow("undo 0, Tab") << "UndoMaxSet" << "0" << false << "" << "0" << 0;
    // 12.7 becomes 12, so the fraction is dropped, not rounded up.
    QTest::newRow("undo 12.7, Enter") << "UndoMaxSet" << "12.7" << true << "" << "12" << 12;
    // The factor is stored in hundredths: 2.5 is kept as 250 and shown as "2.50", while 0.001 is
    // raised to the lowest step, 0.01, which is stored as 1.
    QTest::newRow("factor 0.001, Enter") << "ValMulti" << "0.001" << true << "Out of range." << "0.01" << 1;
    QTest::newRow("factor 2.5, Tab") << "ValMulti" << "2.5" << false << "" << "2.50" << 250;
    QTest::newRow("record time 29, Tab") << "CntMonTime" << "29" << false << "Out of range." << "30" << 30;
    QTest::newRow("check times 0, Enter") << "ComChkTimes" << "0" << true << "Out of range." << "1" << 1;
}

void TestOptionsDialog::fieldEntry()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QFETCH(int, value);
    // Free unit and continuous monitoring are switched on so that the factor and record-time
    // fields are enabled; dependentControlsLive shows both disabled otherwise.
    Env env({}, true);
    env.options.setUseFreeUnit(true);
    env.options.setContinuousMonitoring(true);
    QVERIFY(env.open());
    QAbstractSpinBox *f = env.field(field);
    env.type(f, typed);
    QTest::keyClick(f, enter ? Qt::Key_Return : Qt::Key_Tab);
    QVERIFY(env.window->isVisible()); // Enter checks the field, it does not close
    // Maps the control name back to its Field by comparing against every name; qFatal ends the run
    // if no name matches.
    const EnvironmentOptions::Field id = [&] {
        for (int i = 0; i < EnvironmentOptions::FieldCount; ++i)
            if (field == QLatin1String(EnvironmentOptions::name(EnvironmentOptions::Field(i))))
                return EnvironmentOptions::Field(i);
        qFatal("no field");
    }();
    QCOMPARE(env.options.number(id), value);
    QCOMPARE(f->text(), shown);
    if (message.isEmpty()) {
        QVERIFY(env.prompter.shown().isEmpty());
        return;
    }
    QCOMPARE(env.prompter.texts(), QStringList{message});
    QCOMPARE(env.prompter.shown().first().caption, QStringLiteral("Caption"));
    QCOMPARE(env.prompter.shown().first().icon, Prompter::Icon::Error);
    // After an error the prompt returns focus to the field being edited.
    QCOMPARE(QApplication::focusWidget(), f);
}

void TestOptionsDialog::stepping()
{
    Env env;
    // 99 is one step below the upper limit of 100 that fieldEntry shows.
    env.options.setUndoLimit(99);
    QVERIFY(env.open());
    QAbstractSpinBox *f = env.field(QStringLiteral("UndoMaxSet"));
    env.window->pages()->setCurrentWidget(f->parentWidget());
    f->setFocus();
    QTest::keyClick(f, Qt::Key_Up);
    QCOMPARE(env.options.undoLimit(), 100);
    // A second Up at the limit leaves both the text and the stored value at 100.
    QTest::keyClick(f, Qt::Key_Up);
    QCOMPARE(env.options.undoLimit(), 100);
    QCOMPARE(f->text(), QStringLiteral("100"));
    // Stepping from text that is no number starts at the last value taken.
    env.type(f, QStringLiteral("x"));
    QTest::keyClick(f, Qt::Key_Down);
    QCOMPARE(f->text(), QStringLiteral("99"));
    QCOMPARE(env.options.undoLimit(), 99);
    QVERIFY(env.prompter.shown().isEmpty());
}

void TestOptionsDialog::closeRefusedWhileInvalid_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("message");
    // The out-of-range row needs no retyping: the refused close already put 100 in the field, so
    // the second OK stores "100".
    QTest::addColumn<QString>("retyped"); // empty: the second close takes the field as shown
    QTest::addColumn<QString>("stored");
    QTest::newRow("no number, OK") << "abc" << false << "Not a number." << "7" << "7";
    QTest::newRow("no number, Escape") << "abc" << true << "Not a number." << "7" << "7";
    QTest::newRow("out of range, OK") << "101" << false << "Out of range." << "" << "100";
    QTest::newRow("empty, OK") << "" << false << "Not a number." << "0" << "0";
}

void TestOptionsDialog::closeRefusedWhileInvalid()
{
    QFETCH(QString, typed);
    QFETCH(bool, escape);
    QFETCH(QString, message);
    QFETCH(QString, retyped);
    QFETCH(QString, stored);
    Env env;
    QVERIFY(env.open());
    QAbstractSpinBox *f = env.field(QStringLiteral("UndoMaxSet"));
    auto *ok = env.find<QPushButton>(QStringLiteral("OKBtn"));
    // Escape goes to whatever has focus, which is the field after typing and after the refused
    // prompt.
    auto attemptClose = [&] {
        if (escape)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        else
            QTest::mouseClick(ok, Qt::LeftButton);
    };
    env.type(f, typed);
    attemptClose();
    QVERIFY(env.window->isVisible());
    QCOMPARE(env.prompter.texts(), QStringList{message});
    // A refused close writes nothing, so the key is still missing from the file.
    QCOMPARE(env.stored(QStringLiteral("UndoMax")), QStringLiteral("<absent>"));

    if (!retyped.isEmpty())
        env.type(f, retyped);
    attemptClose();
    QVERIFY(!env.window->isVisible());
    // Exactly one prompt in total, so the second close raised none.
    QCOMPARE(env.prompter.shown().size(), 1);
    QCOMPARE(env.stored(QStringLiteral("UndoMax")), stored);
    // The Escape rows also end with Accepted, so Escape closes the dialog the same way OK does
    // once the field is valid.
    QCOMPARE(env.window->result(), int(QDialog::Accepted));
}

void TestOptionsDialog::comparisonPair()
{
    Env env;
    QVERIFY(env.open());
    // The two boxes act as a pair: unticking one ticks the other, and the result box starts
    // ticked.
    QCheckBox *message = env.box(QStringLiteral("CompMsgDisp"));
    QCheckBox *result = env.box(QStringLiteral("CompResult"));
    QVERIFY(!message->isChecked());
    QVERIFY(result->isChecked());
    env.clickCheck(result);
    QVERIFY(!result->isChecked());
    QVERIFY(message->isChecked());
    QVERIFY(env.options.showCompareMessage());
    env.clickCheck(message);
    QVERIFY(!message->isChecked());
    QVERIFY(result->isChecked());
    QVERIFY(env.options.showCompareResult());
    QVERIFY(!env.options.showCompareMessage());
}

void TestOptionsDialog::dependentControlsLive_data()
{
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    // Each row names the box to click, the control it governs, and that control's state before and
    // after the click.
    QTest::newRow("continuous enables record time") << "CntMon" << "CntMonTime" << false << true;
    QTest::newRow("continuous enables sampling") << "CntMon" << "CntMonSmp" << false << true;
    QTest::newRow("continuous disables run/stop") << "CntMon" << "MonInvDrive" << true << false;
    QTest::newRow("free unit enables factor") << "FreeUnitMon" << "ValMulti" << false << true;
    QTest::newRow("one result enables saving") << "ParaResult" << "ParaSkipSave" << false << true;
    QTest::newRow("trip off disables trip data") << "MonTripDisp" << "MonTripDataDisp" << true << false;
    QTest::newRow("run/stop shows its keys") << "MonInvDrive" << "LabelA1" << false << true;
}

void TestOptionsDialog::dependentControlsLive()
{
    QFETCH(QString, clicked);
    QFETCH(QString, control);
    QFETCH(bool, before);
    QFETCH(bool, after);
    Env env;
    QVERIFY(env.open());
    QWidget *w = env.find<QWidget>(control);
    // The run/stop key labels are shown or hidden, the others enabled or disabled.
    const bool byVisibility = qobject_cast<QLabel *>(w) != nullptr;
    // isVisibleTo is measured against the window, so a label counts as shown even while hidden by
    // a page that is not current.
    auto state = [&] { return byVisibility ? w->isVisibleTo(env.window.get()) : w->isEnabled(); };
    QCOMPARE(state(), before);
    env.clickCheck(env.box(clicked));
    QCOMPARE(state(), after);
}

void TestOptionsDialog::mastersPage_data()
{
    QTest::addColumn<bool>("privileged");
    QTest::addColumn<QStringList>("comNos");
    QTest::addColumn<bool>("tripEnabled");
    // Both columns change together between the two rows, so the effect of the trip code is only
    // checked in combination with the privilege level.
    QTest::newRow("normal, no trip code") << false << QStringList{"0000"} << false;
    QTest::newRow("privileged, trip code") << true << QStringList{"0000", "FC90"} << true;
}

void TestOptionsDialog::mastersPage()
{
    QFETCH(bool, privileged);
    QFETCH(QStringList, comNos);
    QFETCH(bool, tripEnabled);
    Env env(comNos, privileged);
    QVERIFY(env.open());
    QCOMPARE(env.window->pages()->isTabVisible(3), privileged);
    QCOMPARE(env.box(QStringLiteral("MonTripDisp"))->isEnabled(), tripEnabled);

    // The level and the parameter set are read again each time it is shown.
    env.window->hide();
    env.store.maintenance = env.store.privilegedMaintenance = !privileged;
    QVERIFY(env.open());
    QCOMPARE(env.window->pages()->isTabVisible(3), !privileged);
}

void TestOptionsDialog::colorPick_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("option");
    QTest::addColumn<bool>("doubleClick");
    // -1 queues an empty answer, which is taken as Cancel.
    QTest::addColumn<int>("answer"); // 0xRRGGBB, or -1 for Cancel
    QTest::addColumn<bool>("opens");
    QTest::newRow("cell colour, double click") << "PSCell" << "PSCellC" << true << 0x123456 << true;
    // A single click on the cell sample opens nothing, while the selected-text sample opens on a
    // single click.
    QTest::newRow("cell colour, single click") << "PSCell" << "PSCellC" << false << 0x123456 << false;
    QTest::newRow("selected text, single click") << "PSlctText" << "PSlctTextC" << false << 0x00FF00 << true;
    QTest::newRow("current/voltage cell") << "PCVCell" << "PCVCellC" << true << 0xABCDEF << true;
    QTest::newRow("chart time colour") << "CTime" << "CTimeC" << true << 0x010203 << true;
    QTest::newRow("monitor back, cancelled") << "MonCBSet" << "MonCB" << true << -1 << true;
}

void TestOptionsDialog::colorPick()
{
    QFETCH(QString, sample);
    QFETCH(QString, option);
    QFETCH(bool, doubleClick);
    QFETCH(int, answer);
    QFETCH(bool, opens);
    Env env({}, true);
    QVERIFY(env.open());
    auto *frame = env.find<QFrame>(sample);
    int id = -1;
    // Looks up the colour by name; if several names match, the last one wins.
    for (int i = 0; i < EnvironmentOptions::ColorCount; ++i)
        if (option == QLatin1String(EnvironmentOptions::name(EnvironmentOptions::Color(i))))
            id = i;
    QVERIFY(id >= 0);
    const unsigned before = env.options.color(EnvironmentOptions::Color(id));
    env.window->pages()->setCurrentWidget(frame->parentWidget());
    // Counts change signals: one when a colour is taken, none on Cancel or when no picker opened.
    QSignalSpy spy(&env.options, &EnvironmentOptions::changed);
    if (answer >= 0)
        env.prompter.queueColor(unsigned(answer));
    else
        env.prompter.queueColor(std::nullopt);
    if (doubleClick)
        QTest::mouseDClick(frame, Qt::LeftButton);
    else
        QTest::mouseClick(frame, Qt::LeftButton);

    const bool taken = opens && answer >= 0;
    QCOMPARE(spy.count(), taken ? 1 : 0);
    const unsigned after = env.options.color(EnvironmentOptions::Color(id));
    QCOMPARE(after, taken ? EnvironmentOptions::fromRgb(unsigned(answer)) : before);
    // The sample frame shows toRgb of the stored value, masked to 24 bits to drop the alpha byte.
    QCOMPARE(frame->palette().color(QPalette::Window).rgb() & 0xFFFFFFu, EnvironmentOptions::toRgb(after));
}

void TestOptionsDialog::setDefaultButton()
{
    Env env({}, true);
    env.options.setSpeedMargin(80);
    env.options.setOtherCellColour(0x0000FF);
    env.options.setUndoLimit(3);
    QVERIFY(env.open());
    QAbstractSpinBox *margin = env.field(QStringLiteral("ComSpMarg"));
    QCOMPARE(margin->text(), QStringLiteral("80"));
    // Page 3 is the Masters tab, shown here because Env was built with rights.
    env.window->pages()->setCurrentIndex(3);
    QTest::mouseClick(env.find<QPushButton>(QStringLiteral("restoreMastersDefaults")), Qt::LeftButton);
    QCOMPARE(margin->text(), QStringLiteral("50"));
    // 14745599 is 0xE0FFFF, the byte-reversed form of the 0xFFFFE0 that the frame shows.
    QCOMPARE(env.options.otherCellColour(), 14745599u);
    QCOMPARE(env.find<QFrame>(QStringLiteral("PNCell"))->palette().color(QPalette::Window).rgb() & 0xFFFFFFu, 0xFFFFE0u);
    // The undo limit is not reset by this button and keeps its value of 3.
    QCOMPARE(env.field(QStringLiteral("UndoMaxSet"))->text(), QStringLiteral("3"));
}

void TestOptionsDialog::loadOptions()
{
    Env env({"0000", "0001", "0002", "FB91"}, true);
    // Replaces the settings file after the dialog exists, so reload() must read it again.
    env.tree.write(QStringLiteral("DXK740R.ini"), "[Options]\nRegistFile=0\nUndoMax=4\nMainte=0\n");
    env.state.settings.load(env.tree.filePath(QStringLiteral("DXK740R.ini")));
    QSignalSpy regist(env.window.get(), &OptionsDialog::fileTypeRegistrationRequested);
    env.window->reload();
    QCOMPARE(env.field(QStringLiteral("UndoMaxSet"))->text(), QStringLiteral("4"));
    // With four rows in the store, both limits come out as 3 after the reload.
    QCOMPARE(env.store.shownLimit, 3);
    QCOMPARE(env.store.transferLimit, 3);
    // Reloading emits one registration request carrying RegistFile=0 as false.
    QCOMPARE(regist.count(), 1);
    QCOMPARE(regist.first().first().toBool(), false);

    QVERIFY(env.open());
    // Ticking the box emits a second request, this time true.
    env.clickCheck(env.box(QStringLiteral("FileRegist")));
    QCOMPARE(regist.count(), 2);
    QCOMPARE(regist.last().first().toBool(), true);
    // Ticked during maintenance, but the stored switch stays off.
    env.clickCheck(env.box(QStringLiteral("SUMode")));
    // close() returns true only if the dialog accepted the close, after which the options are
    // written to the file.
    QVERIFY(env.window->close());
    QCOMPARE(env.stored(QStringLiteral("RegistFile")), QStringLiteral("1"));
    QCOMPARE(env.stored(QStringLiteral("Mainte")), QStringLiteral("0"));
}

void TestOptionsDialog::captions()
{
    Env env({}, true);
    env.options.setMonitorRunStop(true);
    QVERIFY(env.open());
    QCOMPARE(env.window->windowTitle(), QStringLiteral("Environment Options"));
    QCOMPARE(env.box(QStringLiteral("StartLang"))->text(), QStringLiteral("Last language"));
    QCOMPARE(env.box(QStringLiteral("StartInv"))->text(), QStringLiteral("Display last selected Inverter"));
    QCOMPARE(env.box(QStringLiteral("CheckBox1"))->text(), QStringLiteral("0 Value when Commnunication Error"));
    QCOMPARE(env.find<QLabel>(QStringLiteral("Label22"))->text(),
             QStringLiteral("  Please do not check except for the case of being required."));
    QCOMPARE(env.window->pages()->tabText(3), QStringLiteral("Master's"));
    // The second setup option box is hidden; the fixture's Info.ini writes Option2=0.
    QVERIFY(!env.box(QStringLiteral("Option2Chk"))->isVisibleTo(env.window.get()));

    // When DXK_SHOTS names a folder, each page is saved there as options-1.png, options-2.png and
    // so on.
    const QString shots = qEnvironmentVariable("DXK_SHOTS");
    if (shots.isEmpty())
        return;
    for (int i = 0; i < env.window->pages()->count(); ++i) {
        env.window->pages()->setCurrentIndex(i);
        QVERIFY(env.window->grab().save(QStringLiteral("%1/options-%2.png").arg(shots).arg(i + 1)));
    }
}

// QTEST_MAIN creates the QApplication the widgets need; the moc include is required because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestOptionsDialog)
#include "tst_optionsdialog.moc"
