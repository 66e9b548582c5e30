#pragma once

// The query builder page's view: the builder control filling the page with its two
// providers, the diagram's layout restored for the current database and captured back
// every 50 ms, and the generated SQL handed to the page model.

#include "Common/BaseSettingsIntf.h"
#include "Controls/QueryBuilder.h"
#include "Controls/QueryBuilderProviders.h"
#include "Controls/UI/ViewPanelVcl.h"
#include "Data/SQLite3/MetadataModel.h"
#include "System/Async.h"
#include "System/Platform/Method.h"

#include <QAction>
#include <QPointer>
#include <QString>

#include <memory>

namespace Jorv::System {
class TThreadTimer;
}

namespace Stelvane {

// A statement written with backtick-quoted names, as the builder reads it: each such
// name in brackets, or in double quotes when it holds a "]" (brackets cannot enclose
// one), a doubled backtick inside made one; every token followed by one blank. A text
// without backticks comes back unchanged.
QString BackticksToBrackets(const QString &sql);

class TStelvaneQueryBuilderView : public Jorv::UI::TViewPanel
{
    Q_OBJECT
    Q_PROPERTY(Jorv::Controls::TJorvQueryBuilder *QueryBuilder READ QueryBuilder)
    Q_PROPERTY(Stelvane::BaseSettingsEnums::TQuoteChars QuoteChars READ QuoteChars WRITE SetQuoteChars)
    Q_PROPERTY(Stelvane::BaseSettingsEnums::TCapitalization Capitalization READ Capitalization WRITE SetCapitalization)
    Q_PROPERTY(Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata READ CurrentMetadata WRITE SetCurrentMetadata)
    Q_PROPERTY(QString SQL READ SQL WRITE SetSQL)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnSQLChange READ OnSQLChange WRITE SetOnSQLChange)
    Q_PROPERTY(QString Layout READ Layout WRITE SetLayout)
    Q_PROPERTY(Jorv::System::TNotifyEvent OnLayoutChange READ OnLayoutChange WRITE SetOnLayoutChange)
    Q_PROPERTY(bool ShowSystemTables READ ShowSystemTables WRITE SetShowSystemTables)
    Q_PROPERTY(bool ShowShadowTables READ ShowShadowTables WRITE SetShowShadowTables)

public:
    Q_INVOKABLE explicit TStelvaneQueryBuilderView(QWidget *owner);
    ~TStelvaneQueryBuilderView() override;

    Jorv::Controls::TJorvQueryBuilder *QueryBuilder() const { return FQueryBuilder; }
    TQuoteChars QuoteChars() const { return FQuoteChars; }
    void SetQuoteChars(TQuoteChars value);
    TCapitalization Capitalization() const { return FCapitalization; }
    void SetCapitalization(TCapitalization value);
    Jorv::SQLite3::TDLSQLiteMetadata *CurrentMetadata() const { return FCurrentMetadata; }
    void SetCurrentMetadata(Jorv::SQLite3::TDLSQLiteMetadata *value);
    QString SQL() const { return FSQL; }
    void SetSQL(const QString &value);
    Jorv::System::TNotifyEvent OnSQLChange() const { return FOnSQLChange; }
    void SetOnSQLChange(const Jorv::System::TNotifyEvent &event) { FOnSQLChange = event; }
    QString Layout() const { return FLayout; }
    void SetLayout(const QString &value);
    Jorv::System::TNotifyEvent OnLayoutChange() const { return FOnLayoutChange; }
    void SetOnLayoutChange(const Jorv::System::TNotifyEvent &event) { FOnLayoutChange = event; }
    bool ShowSystemTables() const;
    void SetShowSystemTables(bool value);
    bool ShowShadowTables() const;
    void SetShowShadowTables(bool value);
    // The main window's actions the context menu runs; null leaves the item inert.
    QAction *QueryBuilderBuildSQL() const { return FQueryBuilderBuildSQL; }
    void SetQueryBuilderBuildSQL(QAction *action) { FQueryBuilderBuildSQL = action; }
    QAction *QueryBuilderBuildAndExecuteSQL() const { return FQueryBuilderBuildAndExecuteSQL; }
    void SetQueryBuilderBuildAndExecuteSQL(QAction *action) { FQueryBuilderBuildAndExecuteSQL = action; }

    Q_INVOKABLE void LoadIntoSQLBuilder(QObject *sender, const QString &sql);
    Q_INVOKABLE void MetadataAfterRefresh(QObject *sender);

    bool LayoutPending() const { return FLayoutPending; }
    bool LayoutRestored() const { return FLayoutRestored; }
    // The restore as the scheduler runs it, and one capture step, callable at once.
    void RestoreLayout();
    void CaptureLayout();

private:
    void ScheduleLayoutRestore();
    void RefreshMetadata();
    void BuilderSQLUpdated(QObject *sender);
    void PopupMenuCompleted(QObject *sender);
    void DatabasePrefixChanged(QObject *sender);
    void MetadataObjectAdded(QObject *sender);
    void LayoutTimer(QObject *sender);
    void RearrangeLayout();
    void LayoutStep();

    Jorv::Controls::TJorvQueryBuilder *FQueryBuilder;                          // Owned, as a child.
    Jorv::Controls::TJorvSQLiteMetadataProvider *FSQLiteMetadataProvider;      // Owned, as a child.
    Jorv::Controls::TJorvSQLiteSyntaxProvider *FSQLiteSyntaxProvider;          // Owned, as a child.
    TQuoteChars FQuoteChars = qcDoubleQuotes;
    std::unique_ptr<Jorv::System::TThreadTimer> FLayoutTimer;
    QPointer<Jorv::SQLite3::TDLSQLiteMetadata> FCurrentMetadata;               // Not owned.
    QString FSQL;
    Jorv::System::TNotifyEvent FOnSQLChange;
    TCapitalization FCapitalization = cpUpperCase;
    int FCurrentIndex = 0;
    QString FLayout;
    Jorv::System::TNotifyEvent FOnLayoutChange;
    QPointer<QAction> FQueryBuilderBuildAndExecuteSQL; // Not owned.
    QPointer<QAction> FQueryBuilderBuildSQL;           // Not owned.
    std::shared_ptr<Jorv::System::IAsync> FAsync;
    bool FLayoutPending = false;
    bool FLayoutRestored = false;
};

} // namespace Stelvane
