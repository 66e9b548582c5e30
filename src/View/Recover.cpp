/*
 * Fills the shared rescue window with what recovery needs: its captions, a group of three check
 * boxes and a table name, and the engine run. The base class drives everything. It asks
 * OptionsGroup and OptionsMinimumSize when it lays out and sizes the window, calls
 * UpdateOwnControls after setting its own controls, and calls RunEngine once the destination is
 * settled. The check boxes are the only store of the options, read when a run starts.
 * ShowRecoverWindow sets the database and the swap events before it shows the window.
 */
#include "View/Recover.h"

#include "Controls/Button.h"
#include "Controls/CheckBox.h"
#include "Controls/Edit.h"
#include "Controls/GroupBox.h"
#include "Controls/Panel.h"
#include "Controls/RadioButton.h"
#include "Data/SQLite3/Database.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/Recover.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QStyle>

#include <memory>

namespace Stelvane {

namespace {

QString recoverText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

} // namespace

TfrmRecover::TfrmRecover(QWidget *Owner)
    : TRescueWindow(Owner, {recoverText("Recover database"), QStringLiteral("Recover"), QStringLiteral("Recover"),
                            QStringLiteral("_recovered"), recoverText("Stop recovery?"), 42})
{
    // Created under the top panel but not placed here: the base class's LayOut puts the group
    // between the destination and the log.
    FOptions = new Jorv::Controls::TJorvGroupBox(TopPanel());
    FOptions->setObjectName(QStringLiteral("gbOptions"));
    FOptions->setTitle(recoverText("Options"));
    FOptions->SetAutoSize(false);
    FLostAndFoundBox = new Jorv::Controls::TJorvCheckBox(FOptions);
    FLostAndFoundBox->setObjectName(QStringLiteral("chkLostAndFound"));
    FLostAndFoundBox->setText(recoverText("Recover orphaned pages into table:"));
    FLostAndFound = new Jorv::Controls::TJorvEdit(FOptions);
    FLostAndFound->setObjectName(QStringLiteral("edLostAndFound"));
    FLostAndFound->setText(QStringLiteral("lost_and_found"));
    FFreelist = new Jorv::Controls::TJorvCheckBox(FOptions);
    FFreelist->setObjectName(QStringLiteral("chkFreelist"));
    FFreelist->setText(recoverText("Include pages that look free (recovers deleted rows too)"));
    FRowIDs = new Jorv::Controls::TJorvCheckBox(FOptions);
    FRowIDs->setObjectName(QStringLiteral("chkRowIDs"));
    FRowIDs->setText(recoverText("Preserve rowid values"));
    FRowIDs->setChecked(true);
    // LayOut rebuilds the layouts of the base class's own groups but leaves this one alone, so the
    // grid is built once, here.
    auto *grid = new QGridLayout(FOptions);
    grid->addWidget(FLostAndFoundBox, 0, 0);
    grid->addWidget(FLostAndFound, 0, 1);
    grid->addWidget(FFreelist, 1, 0, 1, 2);
    grid->addWidget(FRowIDs, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

// Without a driver, as after SetDatabase(nullptr), the answer is false before the driver is asked.
// The base class then keeps Start disabled, and IntroText gives the other text.
bool TfrmRecover::Supported() const
{
    return Driver() && Driver()->sqlite3drv_supports_recover();
}

QString TfrmRecover::IntroText() const
{
    return Supported() ? recoverText("Reads the file page by page rather than through SQL, so it reaches rows a "
                                     "query cannot. The schema is rebuilt, not copied, so column order, "
                                     "constraints, triggers and views may differ. Use Repair while the schema is "
                                     "still readable.")
                       : recoverText("This SQLite library was built without the recover extension. Switch back to "
                                     "the libsqlite3mc.so Stelvane ships with to use it.");
}

QWidget *TfrmRecover::OptionsGroup() const
{
    return FOptions;
}

// Comes last in the base class's UpdateControls, so what is set here wins: the file name needs
// both an idle window and "New file", where the base class looks at the radio button alone. The
// table name and the free pages box also need the lost-and-found box checked.
void TfrmRecover::UpdateOwnControls()
{
    const bool idle = !Running();
    DestinationGroup()->setEnabled(idle);
    FOptions->setEnabled(idle);
    const bool newFile = NewDatabaseButton()->isChecked();
    FileNameEdit()->setEnabled(idle && newFile);
    FileNameButton()->setEnabled(idle && newFile);
    FLostAndFound->setEnabled(idle && FLostAndFoundBox->isChecked());
    FFreelist->setEnabled(idle && FLostAndFoundBox->isChecked());
}

// The width is the widest check box, taken as indicator, text and one "R" of slack, plus two more
// "R" for the group's edges. With an indicator of 13, a text of 300 and an "R" of 8 that is 321 +
// 16 = 337.
QSize TfrmRecover::OptionsMinimumSize() const
{
    const QFontMetrics metrics(font());
    const int indicator = style()->pixelMetric(QStyle::PM_IndicatorWidth);
    int width = 0;
    for (const auto *box : {FLostAndFoundBox, FFreelist, FRowIDs})
        width = std::max(width, indicator + metrics.horizontalAdvance(box->text() + u'R'));
    return {width + 2 * metrics.horizontalAdvance(u'R'), FOptions->sizeHint().height()};
}

// Called from RunTo, which handles the exceptions and the controls. Every setter has to come
// before SQLiteRecover, which does the work with them. The lambdas hold this window, which stays
// open because done() refuses to close it during a run.
void TfrmRecover::RunEngine(const QString &Source, const QString &Dest, const QByteArray &Key, bool InPlace)
{
    Jorv::SQLite3::TSQLiteRecover engine;
    engine.SetCallback([this](const QString &Text, bool &Continue) { LogLine(Text, Continue); });
    engine.SetOnProgress([this](qint64 Position) { Progress(Position); });
    engine.SetOnTotal([this](qint64 Rows) { Total(Rows); });
    // A cleared box passes a null string instead of the name still standing in the edit.
    engine.SetLostAndFound(FLostAndFoundBox->isChecked() ? FLostAndFound->text().trimmed() : QString());
    engine.SetFreelistCorrupt(FFreelist->isChecked());
    engine.SetRecoverRowIDs(FRowIDs->isChecked());
    engine.SetBeforeRecover([this] { BeforeSwap(); });
    engine.SetAfterRecover([this] { AfterSwap(); });
    engine.SQLiteRecover(Driver(), Source, Dest, Key, InPlace);
}

void ShowRecoverWindow(Jorv::SQLite3::TDLSQLiteDatabase *database, const Jorv::System::TNotifyEvent &before,
                     const Jorv::System::TNotifyEvent &after)
{
    auto form = std::make_unique<TfrmRecover>();
    // Has to come before ShowModal: showEvent proposes the new file's name from the database's
    // path.
    form->SetDatabase(database);
    form->SetSwapEvents(before, after);
    form->ShowModal();
}

} // namespace Stelvane
