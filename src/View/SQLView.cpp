#include "View/SQLView.h"

#include "Controls/Button.h"
#include "Controls/DockLayout.h"
#include "Controls/Panel.h"
#include "Controls/SynHighlighter.h"
#include "Controls/SynHighlighterSQLite.h"
#include "Controls/SynLexerAdapter.h"
#include "Controls/SynMemo.h"
#include "Data/SQLite3/SQLEventBinding.h"
#include "UI/DX.h"

#include <QLabel>

namespace Stelvane {

using Jorv::Controls::TDockLayout;

TStelvaneSQLView::TStelvaneSQLView(QWidget *owner) : TStelvaneResultsView(owner)
{
    RegisterFileEventHandler();
    Jorv::SQLite3::RegisterSQLEventBinding();
    auto *layout = qobject_cast<TDockLayout *>(this->layout());

    auto *bar = new Jorv::Controls::TJorvPanel(this);
    bar->setObjectName(QStringLiteral("ButtonPanel"));
    auto *barLayout = new TDockLayout(bar);
    const auto button = [&](const char *name, const QString &caption) {
        auto *b = new Jorv::Controls::TJorvButton(bar);
        b->setObjectName(QString::fromLatin1(name));
        b->SetCaption(caption);
        b->SetAutoWidth(true);
        barLayout->AddControl(b, Jorv::Controls::alLeft);
        return b;
    };
    FExecuteButton = button("ExecuteButton", tr("Execute"));
    FExplainButton = button("ExplainButton", tr("Explain"));
    FAdviseButton = button("AdviseButton", tr("Advise"));
    FFileNameLabel = new QLabel(bar);
    FFileNameLabel->setObjectName(QStringLiteral("FileNameLabel"));
    barLayout->AddControl(FFileNameLabel, Jorv::Controls::alClient);
    bar->resize(bar->width(), FExecuteButton->sizeHint().height());

    FSynMemo = new Jorv::Controls::TJorvSynMemo(this);
    FSynMemo->setObjectName(QStringLiteral("SynMemo"));
    FSynMemo->setMarginLineNumbers(0, true);
    FSynMemo->setMarginWidth(0, QString(6, u'0'));
    FSynMemo->setMarginWidth(1, 0);
    FHighlighter = new Jorv::Controls::TJorvSynSQLiteSyn(FSynMemo);
    new Jorv::Controls::TSynLexerAdapter(FSynMemo, FHighlighter);
    Jorv::Controls::ApplyEditorTheme(*FHighlighter);
    FSynMemo->resize(FSynMemo->width(), 200);
    connect(FSynMemo, &QsciScintilla::textChanged, this, &TStelvaneSQLView::EditorChanged);
    connect(FSynMemo, &QsciScintilla::selectionChanged, this, &TStelvaneSQLView::EditorChanged);
    connect(FSynMemo, &QsciScintilla::cursorPositionChanged, this, &TStelvaneSQLView::EditorChanged);

    FSQLPopupMenu = new Jorv::UI::TJorvPopupMenu(this);
    FSQLPopupMenu->setObjectName(QStringLiteral("SQLPopupMenu"));
    FSynMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FSynMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FSQLPopupMenu->popup(FSynMemo->mapToGlobal(pos)); });

    if (layout) {
        layout->AddControl(bar, Jorv::Controls::alTop);
        layout->AddControl(FSynMemo, Jorv::Controls::alTop);
    }
}

TStelvaneSQLView::~TStelvaneSQLView() = default;

QString TStelvaneSQLView::SQL() const
{
    return FSynMemo->Text();
}

// Setting the text the editor already has changes nothing, so a copy back from the
// view model ends the round.
void TStelvaneSQLView::SetSQL(const QString &value)
{
    if (FSynMemo->Text() == value)
        return;
    FSettingSQL = true;
    FSynMemo->SetText(value);
    FSettingSQL = false;
    EditorChanged();
}

QString TStelvaneSQLView::SelectedSQL() const
{
    return FSynMemo->selectedText();
}

QString TStelvaneSQLView::CurrentSQLLine() const
{
    int line = 0;
    int index = 0;
    FSynMemo->getCursorPosition(&line, &index);
    QString text = FSynMemo->text(line);
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

QString TStelvaneSQLView::FileNameCaption() const
{
    return FFileNameLabel->text();
}

void TStelvaneSQLView::SetFileNameCaption(const QString &value)
{
    FFileNameLabel->setText(value);
}

QString TStelvaneSQLView::FileNameHint() const
{
    return FFileNameLabel->toolTip();
}

void TStelvaneSQLView::SetFileNameHint(const QString &value)
{
    FFileNameLabel->setToolTip(value);
}

void TStelvaneSQLView::EditorChanged()
{
    if (!FSettingSQL && FOnChange.IsAssigned())
        FOnChange(this);
}

void TStelvaneSQLView::GetCurrentSQLStatement(QObject *, QString &) {}

void TStelvaneSQLView::ShowSQLResults(QObject *)
{
    ShowResult();
}

void TStelvaneSQLView::ExplainQueryPlan(QObject *) {}

void TStelvaneSQLView::AdviseIndexes(QObject *) {}

void TStelvaneSQLView::SQLErrorPosition(QObject *, const QString &, int, int) {}

void TStelvaneSQLView::HighlightersChange(QObject *)
{
    Jorv::Controls::ApplyEditorTheme(*FHighlighter);
}

void TStelvaneSQLView::QueryStarted(QObject *)
{
    setCursor(Qt::BusyCursor);
}

void TStelvaneSQLView::QueryStopped(QObject *)
{
    unsetCursor();
}

void TStelvaneSQLView::AfterBinding() {}

} // namespace Stelvane
