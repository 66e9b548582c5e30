// The data transfer wizard's form: its pages, the rules that show pages and allow Next,
// the database lists and script dialogs, the objects tree and the keys.

#include "View/DataTransferWizard.h"

#include "Common/MetadataList.h"
#include "Common/ProgressEstimate.h"
#include "Common/SecretStore.h"
#include "Common/Settings.h"
#include "Common/Tools.h"
#include "Controls/ADO/ConnectionEditor.h"
#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/ProgressBar.h"
#include "Controls/RadioButton.h"
#include "Controls/ToggleSwitch.h"
#include "Controls/TreeList.h"
#include "Data/ADO/Database.h"
#include "Data/ADO/Metadata.h"
#include "Data/SQLite3/MetadataModel.h"
#include "Data/SQLite3/MetadataObjects.h"
#include "Data/SQLite3/MetadataTables.h"
#include "System/Encoding.h"
#include "UI/FormPlacement.h"
#include "UI/KeyValueSettingsIntf.h"
#include "UI/OpenDialogIntf.h"
#include "UI/UxGuideIntf.h"
#include "View/WizardStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace Stelvane {

using Jorv::Controls::TJorvComboBox;
using Jorv::Controls::TJorvEdit;
using Jorv::Controls::TJorvRadioButton;
using Jorv::Controls::TJorvToggleSwitch;
using Jorv::System::TEncoding;

// The context "Stelvane" must be the same as in the QT_TRANSLATE_NOOP marks below. Those only mark
// a literal for translation; the lookup happens here at run time, and with another context the
// text would come back untranslated.
QString DataTransferWizardText(const char *text)
{
    return QCoreApplication::translate("Stelvane", text);
}

namespace {

QString TransferPageText(const char *text)
{
    return DataTransferWizardText(text);
}

// Returns a reference to the static pointer, so the setter below can assign through the call.
// Being local to the function, the pointer is initialised on first use and does not depend on the
// order in which source files initialise their globals.
ISecretStore *&TransferSecretStoreForNewForms()
{
    static ISecretStore *store = nullptr;
    return store;
}

// Holds an empty runner until one is installed; Execute tests for that and then shows the dialog
// itself.
TDataTransferWizardRunner &TransferWizardRunner()
{
    static TDataTransferWizardRunner runner;
    return runner;
}

// The object a tree node stands for.
constexpr int TransferNodeObjectRole = Qt::UserRole + 1;
// The tree's columns. Name and type are translated texts for the user, while the hidden type ID
// column holds fixed words such as "table" or "data". Code that has to tell nodes apart must read
// the ID, as SelectionKeys does, because the visible type changes with the language.
constexpr int TransferNameColumn = 0;
constexpr int TransferTypeColumn = 1;
constexpr int TransferTypeIDColumn = 2;

// Ends the hourglass also when filling the tree fails.
class TTransferWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so every set needs exactly one restore. That is also
    // why copying is deleted: a copy would restore once more than was set.
    TTransferWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TTransferWaitCursor() { QApplication::restoreOverrideCursor(); }
    TTransferWaitCursor(const TTransferWaitCursor &) = delete;
    TTransferWaitCursor &operator=(const TTransferWaitCursor &) = delete;
};

// Code pages of the encodings the script pages offer.
constexpr int TransferASCIICodePage = 20127;
constexpr int TransferUTF16LECodePage = 1200;
constexpr int TransferUTF16BECodePage = 1201;
constexpr int TransferUTF8CodePage = 65001;

} // namespace

// Affects only forms created afterwards, because the constructor reads the pointer once. The
// previous store is returned so that a caller can put it back; null brings back the default store.
ISecretStore *TDataTransferWizardForm::SetSecretStoreForNewForms(ISecretStore *store)
{
    ISecretStore *previous = TransferSecretStoreForNewForms();
    TransferSecretStoreForNewForms() = store;
    return previous;
}

// The old runner is moved out and its place is filled again at once, since a moved-from function
// object has no defined content. The caller gets the old one to restore later.
TDataTransferWizardRunner SetDataTransferWizardRunner(TDataTransferWizardRunner runner)
{
    TDataTransferWizardRunner previous = std::move(TransferWizardRunner());
    TransferWizardRunner() = std::move(runner);
    return previous;
}

// ---------------------------------------------------------------- building

TDataTransferWizardForm::TDataTransferWizardForm(QWidget *parent) : QWizard(parent)
{
    // An installed store wins over the default one. The form keeps a plain pointer, so an
    // installed store has to outlive the form.
    FSecretStore = TransferSecretStoreForNewForms() ? TransferSecretStoreForNewForms() : &SecretStore();
    setObjectName(QStringLiteral("DataTransferWizard"));
    setWindowTitle(TransferPageText("Data Transfer Wizard"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    const std::shared_ptr<Jorv::UI::IUxGuide> guide = Jorv::System::FindService<Jorv::UI::IUxGuide>();
    if (guide)
        setFont(guide->GetMainFont());
    SetUpWizardLook(*this);
    // The Finish page offers nothing to go back to.
    setOption(QWizard::DisabledBackButtonOnLastPage, true);

    // The pages must exist before the saved state is applied, because applying it sets the widgets
    // created here. The page-change signal is connected only afterwards, so building pages runs
    // none of the page-entry work.
    BuildPages();
    connect(this, &QWizard::currentIdChanged, this, [this](int id) { PageEntered(id); });
    FADODatabase = new Jorv::ADO::TADODatabase(this);
    FADOMetadata = new Jorv::ADO::TADOMetadata(this);

    FSourceScriptTransactionChecked = false;
    // Setting a remembered encoding radio can start the check of the source script. While this
    // flag is on, CheckSourceTransaction swallows a read error instead of letting it leave the
    // constructor, so a script deleted since the last session does not stop the wizard from
    // opening.
    FApplyingState = true;
    ApplyStateLines(StelvaneSettings().DataTransferWizardState());
    FApplyingState = false;
    setStartId(WelcomePage);

    // The starting size is 90 by 30 base units; with units of 7 by 15 pixels that is 630 by 450.
    // It is then raised to the minimum size hint where that is larger, and the result becomes the
    // form's minimum size.
    if (guide && guide->GetHorzBaseUnits() > 0 && guide->GetVertBaseUnits() > 0)
        resize(90 * guide->GetHorzBaseUnits(), 30 * guide->GetVertBaseUnits());
    resize(size().expandedTo(minimumSizeHint()));
    setMinimumSize(size());
    if (QWidget *main = guide ? guide->GetMainForm() : nullptr)
        move(main->geometry().center() - rect().center());
    // Created after the default size and position are set, so a stored placement replaces them and
    // the defaults remain where nothing was stored.
    FPlacement = std::make_unique<Jorv::UI::TFormPlacement>(this, QStringLiteral("DataTransferWizard"));
    FPlacement->Restore();
    // Escape is looked at wherever the focus is, also in a list's open drop-down.
    qApp->installEventFilter(this);
}

TDataTransferWizardForm::~TDataTransferWizardForm()
{
    // The filter goes first, so that no application event enters eventFilter while the form is
    // being taken apart. The state is saved next, while the widgets it is read from still exist:
    // they are children and are deleted only after this body.
    qApp->removeEventFilter(this);
    SaveState();
    // The model reads through the connection: it goes first.
    delete FADOMetadata;
    // Both objects were also given the form as parent. Deleting a QObject takes it out of its
    // parent's list, so the form does not delete them a second time.
    delete FADODatabase;
}

// Creates a page with a top-aligned vertical layout and registers it twice: with QWizard under its
// id, and in FPages for direct access. The wizard walks the ids upwards in nextId, so a new page's
// id must stand at the place where the page is to appear.
TDataTransferWizardPage *TDataTransferWizardForm::AddPage(int id, const char *title)
{
    auto *page = new TDataTransferWizardPage(this);
    page->setTitle(TransferPageText(title));
    auto *layout = new QVBoxLayout(page);
    layout->setAlignment(Qt::AlignTop);
    setPage(id, page);
    FPages[id] = page;
    return page;
}

// The cast is unchecked and holds only for pages made by AddPage, which gives each one a
// QVBoxLayout. A page with another layout must not be passed to the Add helpers.
QVBoxLayout *TDataTransferWizardForm::PageLayout(QWizardPage *page) const
{
    return static_cast<QVBoxLayout *>(page->layout());
}

// Adds a bold radio button and, if a description is given, a label below it. The out parameter is
// written only when there is a description, so a caller passing both gets a label it can change
// later, as PageEntered does with the database alias.
TJorvRadioButton *TDataTransferWizardForm::AddRadio(QWizardPage *page, const char *name, const char *caption,
    const char *description, bool checked, QLabel **descriptionLabel)
{
    auto *radio = new TJorvRadioButton(page);
    radio->setObjectName(QString::fromLatin1(name));
    radio->setText(TransferPageText(caption));
    QFont bold = radio->font();
    bold.setBold(true);
    radio->setFont(bold);
    // Set before the signal is connected, so the default choice does not count as a change.
    radio->setChecked(checked);
    PageLayout(page)->addWidget(radio);
    if (description) {
        auto *label = new Jorv::Controls::TJorvLabel(page);
        label->setText(TransferPageText(description));
        label->setWordWrap(true);
        // Under the caption, not under the circle.
        label->setContentsMargins(radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth)
                + radio->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing),
            0, 0, radio->fontMetrics().height() / 2);
        PageLayout(page)->addWidget(label);
        if (descriptionLabel)
            *descriptionLabel = label;
    }
    FRemembered.push_back(radio);
    // Switching from one radio to another emits toggled twice, once for the button going off and
    // once for the one going on. Only the second is used, so a switch counts as one change.
    connect(radio, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ChoiceChanged();
    });
    return radio;
}

TJorvToggleSwitch *TDataTransferWizardForm::AddSwitch(
    QWizardPage *page, const char *name, const char *caption, const char *description, bool on)
{
    auto *toggle = new TJorvToggleSwitch(page);
    toggle->setObjectName(QString::fromLatin1(name));
    toggle->setText(TransferPageText(caption));
    QFont bold = toggle->font();
    bold.setBold(true);
    toggle->setFont(bold);
    toggle->setChecked(on);
    PageLayout(page)->addWidget(toggle);
    if (description) {
        auto *label = new Jorv::Controls::TJorvLabel(page);
        label->setObjectName(toggle->objectName() + QStringLiteral("Description"));
        label->setText(TransferPageText(description));
        label->setWordWrap(true);
        // Indents the description by the width of the switch and one space so that it starts under
        // the caption, and leaves half a line of space below it.
        label->setContentsMargins(TJorvToggleSwitch::SwitchSize(toggle->font()).width()
                + toggle->fontMetrics().horizontalAdvance(QLatin1Char(' ')),
            0, 0, toggle->fontMetrics().height() / 2);
        PageLayout(page)->addWidget(label);
        // Lets ApplyOptionVisibility hide a switch together with its description. It is stored as
        // QObject pointer and must be read as the same type, otherwise the variant yields null and
        // the label would stay visible.
        toggle->setProperty("descriptionLabel", QVariant::fromValue<QObject *>(label));
    }
    FRemembered.push_back(toggle);
    // Listens to clicked, not toggled: when CheckSourceTransaction sets the transaction switch
    // from code, the objects tree is not thrown away.
    connect(toggle, &QAbstractButton::clicked, this, [this] { ChoiceChanged(); });
    return toggle;
}

// Adds a caption and a row with an edit and a "..." button. The edit's own textChanged is left to
// the caller, because each page has its own rule to refresh. The button counts as a change even if
// its dialog is cancelled; the tree is then just filled again on the next visit.
TJorvEdit *TDataTransferWizardForm::AddFileEdit(
    QWizardPage *page, const char *name, const char *label, const std::function<void()> &onButton)
{
    auto *caption = new Jorv::Controls::TJorvLabel(page);
    caption->setText(TransferPageText(label));
    PageLayout(page)->addWidget(caption);
    auto *row = new QHBoxLayout;
    auto *edit = new TJorvEdit(page);
    edit->setObjectName(QString::fromLatin1(name));
    row->addWidget(edit, 1);
    auto *button = new Jorv::Controls::TJorvButton(page);
    button->setObjectName(edit->objectName() + QStringLiteral("Button"));
    button->setText(QStringLiteral("..."));
    // Square, as high as the edit.
    const int side = edit->sizeHint().height();
    button->setFixedSize(side, side);
    connect(button, &QAbstractButton::clicked, this, [this, onButton] {
        onButton();
        ChoiceChanged();
    });
    row->addWidget(button);
    PageLayout(page)->addLayout(row);
    FRemembered.push_back(edit);
    return edit;
}

// The list can also be typed into, so its text need not be the name of an open database. Every
// change of the text refreshes the page's rule and discards the objects tree, since that may have
// been filled from another database.
TJorvComboBox *TDataTransferWizardForm::AddDatabaseList(QWizardPage *page, const char *name, const char *label)
{
    auto *caption = new Jorv::Controls::TJorvLabel(page);
    caption->setText(TransferPageText(label));
    PageLayout(page)->addWidget(caption);
    auto *list = new TJorvComboBox(page);
    list->setObjectName(QString::fromLatin1(name));
    list->SetStyle(Jorv::Controls::csDropDown);
    list->SetOnDropDown(Jorv::System::TNotifyEvent(this, &TDataTransferWizardForm::DatabaseListDropDown));
    PageLayout(page)->addWidget(list);
    FRemembered.push_back(list);
    connect(list, &QComboBox::currentTextChanged, this, [this, page] {
        // Valid because AddPage creates every page as this class; the parameter has only the base
        // type.
        static_cast<TDataTransferWizardPage *>(page)->RuleChanged();
        ChoiceChanged();
    });
    return list;
}

// The order default, ASCII, UTF-8, UTF-16le, UTF-16be is a contract: SourceEncoding and
// TargetEncoding use a radio's position as index into their code page arrays, and
// DetectSourceEncoding selects by the same position. Inserting an entry means changing all of
// them. The first entry starts checked.
void TDataTransferWizardForm::AddEncodingRadios(
    QWizardPage *page, const char *prefix, std::vector<TJorvRadioButton *> &radios)
{
    const char *const names[]
        = {"DefaultRadioButton", "ASCIIRadioButton", "UTF8RadioButton", "UTF16leRadioButton", "UTF16beRadioButton"};
    const char *const captions[] = {QT_TRANSLATE_NOOP("Stelvane", "Default ANSI code page"),
        QT_TRANSLATE_NOOP("Stelvane", "ASCII"), QT_TRANSLATE_NOOP("Stelvane", "UTF-8"),
        QT_TRANSLATE_NOOP("Stelvane", "UTF-16le"), QT_TRANSLATE_NOOP("Stelvane", "UTF-16be")};
    for (int i = 0; i < 5; ++i) {
        const QByteArray name = QByteArray(prefix) + names[i];
        radios.push_back(AddRadio(page, name.constData(), captions[i], nullptr, i == 0));
    }
}

void TDataTransferWizardForm::DatabaseListDropDown(QObject *)
{
    // Remembered for eventFilter, which leaves the next Escape to the list instead of closing the
    // wizard.
    FDroppedDown = true;
}

// Creates the pages and their widgets and attaches the rules that decide whether Next is allowed.
// A rule reads its widgets only when it is asked, so every change of such a widget has to be
// followed by RuleChanged on its page, or the button would show an old answer.
void TDataTransferWizardForm::BuildPages()
{
    // 1
    QWizardPage *page = AddPage(WelcomePage, QT_TRANSLATE_NOOP("Stelvane", "Welcome"));
    auto *welcome = new Jorv::Controls::TJorvLabel(page);
    welcome->setWordWrap(true);
    welcome->setText(TransferPageText("Import or export data, setting the options as you go.") + QStringLiteral("\n\n")
        + TransferPageText("» Transfer data between two SQLite databases") + QStringLiteral("\n\n")
        + TransferPageText("» Import data from a script") + QStringLiteral("\n\n")
        + TransferPageText("» Import data from an ADO data source") + QStringLiteral("\n\n")
        + TransferPageText("» Export data to a script"));
    PageLayout(page)->addWidget(welcome);
    PageLayout(page)->addStretch(1);
    auto *clickNext = new Jorv::Controls::TJorvLabel(page);
    clickNext->setText(TransferPageText("Click Next to continue."));
    PageLayout(page)->addWidget(clickNext);
    page->setSubTitle(QStringLiteral(" "));

    // 2
    page = AddPage(ActionPage, QT_TRANSLATE_NOOP("Stelvane", "Action"));
    FExportRadioButton = AddRadio(page, "ExportRadioButton", QT_TRANSLATE_NOOP("Stelvane", "Export"),
        QT_TRANSLATE_NOOP("Stelvane", "Export data from selected database"), true, &FExportDescriptionLabel);
    FImportRadioButton = AddRadio(page, "ImportRadioButton", QT_TRANSLATE_NOOP("Stelvane", "Import"),
        QT_TRANSLATE_NOOP("Stelvane", "Import data into selected database"), false, &FImportDescriptionLabel);

    // 3
    page = AddPage(DestinationPage, QT_TRANSLATE_NOOP("Stelvane", "Destination"));
    FTargetSQLiteDatabaseRadioButton
        = AddRadio(page, "TargetSQLiteDatabaseRadioButton", QT_TRANSLATE_NOOP("Stelvane", "SQLite database"),
            QT_TRANSLATE_NOOP("Stelvane", "Export data to another SQLite database"), true);
    FTargetSQLScriptRadioButton = AddRadio(page, "TargetSQLScriptRadioButton",
        QT_TRANSLATE_NOOP("Stelvane", "SQL Script"), QT_TRANSLATE_NOOP("Stelvane", "Export data to SQL script"), false);

    // 4
    page = AddPage(SourcePage, QT_TRANSLATE_NOOP("Stelvane", "Source"));
    FSourceSQLiteDatabaseRadioButton
        = AddRadio(page, "SourceSQLiteDatabaseRadioButton", QT_TRANSLATE_NOOP("Stelvane", "SQLite database"),
            QT_TRANSLATE_NOOP("Stelvane", "Import data from another SQLite database"), true);
    FSourceSQLScriptRadioButton = AddRadio(page, "SourceSQLScriptRadioButton",
        QT_TRANSLATE_NOOP("Stelvane", "SQL Script"), QT_TRANSLATE_NOOP("Stelvane", "Import SQL script"), false);
    FSourceADODataSourceRadioButton
        = AddRadio(page, "SourceADODataSourceRadioButton", QT_TRANSLATE_NOOP("Stelvane", "ADO data source"),
            QT_TRANSLATE_NOOP("Stelvane", "Import data from ADO data source"), false);

    // 5
    TDataTransferWizardPage *rulePage
        = AddPage(TargetSQLiteDatabasePage, QT_TRANSLATE_NOOP("Stelvane", "Select the SQLite database to export to"));
    FTargetSQLiteDatabaseComboBox = AddDatabaseList(rulePage, "TargetSQLiteDatabaseComboBox",
        QT_TRANSLATE_NOOP("Stelvane", "Select the SQLite database to export to"));
    rulePage->NextRule = [this] { return !FTargetSQLiteDatabaseComboBox->currentText().isEmpty(); };

    // 6
    rulePage = AddPage(TargetSQLScriptFileNamePage, QT_TRANSLATE_NOOP("Stelvane", "SQL script file name"));
    FTargetSQLScriptFileNameEdit = AddFileEdit(rulePage, "TargetSQLScriptFileNameEdit",
        QT_TRANSLATE_NOOP("Stelvane", "Name the SQL script to export to"), [this] { BrowseScript(true); });
    rulePage->NextRule = [this] { return !FTargetSQLScriptFileNameEdit->text().isEmpty(); };
    // The page pointer is captured by value. The variable is assigned again for later pages and
    // ends with this function, so a capture by reference would not work.
    connect(FTargetSQLScriptFileNameEdit, &QLineEdit::textChanged, this, [this, rulePage] {
        rulePage->RuleChanged();
        ChoiceChanged();
    });

    // 7
    page = AddPage(TargetSQLScriptEncodingPage, QT_TRANSLATE_NOOP("Stelvane", "SQL script encoding"));
    AddEncodingRadios(page, "TargetSQLScriptEncoding", FTargetEncodingRadios);
    PageLayout(page)->addSpacing(fontMetrics().height());
    FTargetSQLScriptEncodingWritePreambleCheckBox = AddSwitch(page, "TargetSQLScriptEncodingWritePreambleCheckBox",
        QT_TRANSLATE_NOOP("Stelvane", "Write encoding preamble"), nullptr, true);

    // 8
    rulePage = AddPage(SourceSQLiteDatabasePage, QT_TRANSLATE_NOOP("Stelvane", "SQLite database"));
    FSourceSQLiteDatabaseComboBox = AddDatabaseList(rulePage, "SourceSQLiteDatabaseComboBox",
        QT_TRANSLATE_NOOP("Stelvane", "Select the SQLite database to import from"));
    rulePage->NextRule = [this] { return !FSourceSQLiteDatabaseComboBox->currentText().isEmpty(); };

    // 9
    rulePage = AddPage(SourceSQLScriptFileNamePage, QT_TRANSLATE_NOOP("Stelvane", "SQL script file name"));
    FSourceSQLScriptFileNameEdit = AddFileEdit(rulePage, "SourceSQLScriptFileNameEdit",
        QT_TRANSLATE_NOOP("Stelvane", "Select the SQL script to import from"), [this] { BrowseScript(false); });
    // Stricter than the rule for the export script: the file to read must exist already. An empty
    // name, a missing file or a directory keeps Next disabled, whereas a script to be written
    // needs only a name.
    rulePage->NextRule = [this] {
        const QString name = FSourceSQLScriptFileNameEdit->text();
        return !name.isEmpty() && QFileInfo(name).isFile();
    };
    connect(FSourceSQLScriptFileNameEdit, &QLineEdit::textChanged, this, [this, rulePage] {
        rulePage->RuleChanged();
        // The stored answer on whether the script has its own transaction belongs to the old file
        // name, so the next check must read the file again.
        FSourceScriptTransactionChecked = false;
        ChoiceChanged();
    });

    // 10
    rulePage = AddPage(SourceADOConnectionPage, QT_TRANSLATE_NOOP("Stelvane", "ADO connection"));
    FSourceADOConnectionEdit = AddFileEdit(rulePage, "SourceADOConnectionEdit",
        QT_TRANSLATE_NOOP("Stelvane", "ADO connection"), [this] { EditADOConnection(); });
    rulePage->NextRule = [this] { return !FSourceADOConnectionEdit->text().isEmpty(); };
    connect(FSourceADOConnectionEdit, &QLineEdit::textChanged, this, [this, rulePage] {
        rulePage->RuleChanged();
        ChoiceChanged();
    });

    // 11
    page = AddPage(SourceSQLScriptEncodingPage, QT_TRANSLATE_NOOP("Stelvane", "SQL script encoding"));
    AddEncodingRadios(page, "SourceSQLScriptEncoding", FSourceEncodingRadios);
    for (TJorvRadioButton *radio : FSourceEncodingRadios)
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            // The script's bytes read differently in another encoding, so a BEGIN may be found or
            // missed. The earlier answer is dropped and the script is searched again at once,
            // which also keeps nextId right about showing the options page.
            FSourceScriptTransactionChecked = false;
            CheckSourceTransaction();
        });

    BuildOptionsPage();
    BuildObjectTypesPage();
    BuildObjectsPage();
    BuildProgressPages();
}

void TDataTransferWizardForm::BuildOptionsPage()
{
    QWizardPage *page = AddPage(OptionsPage, QT_TRANSLATE_NOOP("Stelvane", "Options"));
    FOptionsEmptyDestinationCheckBox = AddSwitch(page, "OptionsEmptyDestinationCheckBox",
        QT_TRANSLATE_NOOP("Stelvane", "Empty destination objects first"),
        QT_TRANSLATE_NOOP("Stelvane", "Empty database objects that already exist."), false);
    FOptionsDropDestinationCheckBox = AddSwitch(page, "OptionsDropDestinationCheckBox",
        QT_TRANSLATE_NOOP("Stelvane", "Drop destination objects first"),
        QT_TRANSLATE_NOOP("Stelvane", "Recreate database objects that already exist."), true);
    FOptionsUseTransactionCheckBox
        = AddSwitch(page, "OptionsUseTransactionCheckBox", QT_TRANSLATE_NOOP("Stelvane", "Use transaction"),
            QT_TRANSLATE_NOOP("Stelvane", "Roll the whole transfer back if anything fails."), true);
    FOptionsPrefixIndexNameCheckBox = AddSwitch(page, "OptionsPrefixIndexNameCheckBox",
        QT_TRANSLATE_NOOP("Stelvane", "Prefix index name with table name"),
        QT_TRANSLATE_NOOP("Stelvane", "Renames indexes to <table>_<index>. Use if a name repeats or matches a table."),
        true);
    FOptionsPreserveRowIDCheckBox
        = AddSwitch(page, "OptionsPreserveRowIDCheckBox", QT_TRANSLATE_NOOP("Stelvane", "Preserve ROWID"),
            QT_TRANSLATE_NOOP("Stelvane", "Keep the ROWID values when copying between SQLite tables."), true);
    FOptionsIncludeColumnListCheckBox
        = AddSwitch(page, "OptionsIncludeColumnListCheckBox", QT_TRANSLATE_NOOP("Stelvane", "Include column list"),
            QT_TRANSLATE_NOOP("Stelvane", "Name the columns in each INSERT statement."), true);
    FOptionsContinueOnErrorCheckBox = AddSwitch(page, "OptionsContinueOnErrorCheckBox",
        QT_TRANSLATE_NOOP("Stelvane", "Continue on error"),
        QT_TRANSLATE_NOOP("Stelvane", "Skip an object that fails and carry on. Skipped objects are listed at the end."),
        false);

    FOptionsColumnTypesCaption = new Jorv::Controls::TJorvLabel(page);
    FOptionsColumnTypesCaption->setText(TransferPageText("Column types") + QStringLiteral(":"));
    QFont bold = FOptionsColumnTypesCaption->font();
    bold.setBold(true);
    FOptionsColumnTypesCaption->setFont(bold);
    PageLayout(page)->addWidget(FOptionsColumnTypesCaption);
    FOptionsColumnTypesComboBox = new TJorvComboBox(page);
    FOptionsColumnTypesComboBox->setObjectName(QStringLiteral("OptionsColumnTypesComboBox"));
    // Unlike the database lists, this one accepts no typed text. The entry is picked by position
    // and starts with the first.
    FOptionsColumnTypesComboBox->SetStyle(Jorv::Controls::csDropDownList);
    FOptionsColumnTypesComboBox->addItems(
        {TransferPageText("Descriptive types with no sizes"), TransferPageText("STRICT types, regular table"),
            TransferPageText("STRICT table"), TransferPageText("Descriptive types with sizes (legacy)")});
    FOptionsColumnTypesComboBox->setCurrentIndex(0);
    PageLayout(page)->addWidget(FOptionsColumnTypesComboBox);
    FRemembered.push_back(FOptionsColumnTypesComboBox);
    FOptionsColumnTypesDescription = new Jorv::Controls::TJorvLabel(page);
    FOptionsColumnTypesDescription->setText(
        TransferPageText("How the columns of the tables this transfer creates are declared."));
    FOptionsColumnTypesDescription->setWordWrap(true);
    PageLayout(page)->addWidget(FOptionsColumnTypesDescription);
    // Connected after the items are added and the index is set, so filling the list raises no
    // change.
    connect(FOptionsColumnTypesComboBox, &QComboBox::currentIndexChanged, this, [this] { ChoiceChanged(); });
}

// These switches copy nothing by themselves: they give the starting check marks when
// FillObjectsTree builds the tree. With Indexes off, for example, every index node starts
// unchecked, yet the user can still tick single ones. The database properties switch has no node
// in the tree.
void TDataTransferWizardForm::BuildObjectTypesPage()
{
    QWizardPage *page = AddPage(ObjectTypesPage, QT_TRANSLATE_NOOP("Stelvane", "Object types"));
    FObjectTypesTableStructureCheckBox = AddSwitch(
        page, "ObjectTypesTableStructureCheckBox", QT_TRANSLATE_NOOP("Stelvane", "Table structure"), nullptr, true);
    FObjectTypesTableDataCheckBox
        = AddSwitch(page, "ObjectTypesTableDataCheckBox", QT_TRANSLATE_NOOP("Stelvane", "Table data"), nullptr, true);
    FObjectTypesIndexesCheckBox
        = AddSwitch(page, "ObjectTypesIndexesCheckBox", QT_TRANSLATE_NOOP("Stelvane", "Indexes"), nullptr, true);
    FObjectTypesConstraintsCheckBox = AddSwitch(
        page, "ObjectTypesConstraintsCheckBox", QT_TRANSLATE_NOOP("Stelvane", "Constraints"), nullptr, true);
    FObjectTypesTriggersCheckBox
        = AddSwitch(page, "ObjectTypesTriggersCheckBox", QT_TRANSLATE_NOOP("Stelvane", "Triggers"), nullptr, true);
    FObjectTypesViewsCheckBox
        = AddSwitch(page, "ObjectTypesViewsCheckBox", QT_TRANSLATE_NOOP("Stelvane", "Views"), nullptr, true);
    FObjectTypesDatabasePropertiesCheckBox = AddSwitch(page, "ObjectTypesDatabasePropertiesCheckBox",
        QT_TRANSLATE_NOOP("Stelvane", "Database properties"), nullptr, true);
}

void TDataTransferWizardForm::BuildObjectsPage()
{
    QWizardPage *page = AddPage(ObjectsPage, QT_TRANSLATE_NOOP("Stelvane", "Select objects to export"));
    auto *row = new QHBoxLayout;
    FObjectsTree = new Jorv::Controls::TJorvTreeList(page);
    FObjectsTree->setObjectName(QStringLiteral("ObjectsTree"));
    FObjectsTree->setColumnCount(3);
    FObjectsTree->setHeaderLabels({TransferPageText("Name"), TransferPageText("Type"), QStringLiteral("TypeID")});
    FObjectsTree->setColumnHidden(TransferTypeIDColumn, true);
    // Nodes stay in the order in which FillObjectsTree adds them, with each table's parts before
    // its indexes and triggers.
    FObjectsTree->setSortingEnabled(false);
    // This stops the renaming of nodes only; the check boxes do not depend on the edit triggers.
    FObjectsTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FObjectsTree->setDragDropMode(QAbstractItemView::NoDragDrop);
    FObjectsTree->header()->setSectionsMovable(false);
    FObjectsTree->header()->setStretchLastSection(true);
    row->addWidget(FObjectsTree, 1);
    auto *buttons = new QVBoxLayout;
    FObjectsSelectAll = new Jorv::Controls::TJorvButton(page);
    FObjectsSelectAll->setText(TransferPageText("Select all"));
    FObjectsUnselectAll = new Jorv::Controls::TJorvButton(page);
    FObjectsUnselectAll->setText(TransferPageText("Unselect all"));
    // Both buttons take the width of the wider one, which depends on the translated captions.
    const int width = std::max(FObjectsSelectAll->sizeHint().width(), FObjectsUnselectAll->sizeHint().width());
    FObjectsSelectAll->setFixedWidth(width);
    FObjectsUnselectAll->setFixedWidth(width);
    buttons->addWidget(FObjectsSelectAll);
    buttons->addWidget(FObjectsUnselectAll);
    buttons->addStretch(1);
    row->addLayout(buttons);
    PageLayout(page)->addLayout(row, 1);
    // The two buttons change the check marks only. They must not go through ChoiceChanged, which
    // would clear the very tree they act on.
    connect(FObjectsSelectAll, &QAbstractButton::clicked, this, [this] { SetAllChecked(true); });
    connect(FObjectsUnselectAll, &QAbstractButton::clicked, this, [this] { SetAllChecked(false); });
}

void TDataTransferWizardForm::BuildProgressPages()
{
    QWizardPage *page = AddPage(ReadyToStartPage, QT_TRANSLATE_NOOP("Stelvane", "Ready to start"));
    for (const char *text : {QT_TRANSLATE_NOOP("Stelvane", "Click Next to start the data transfer."),
             QT_TRANSLATE_NOOP("Stelvane", "Click Cancel to exit."),
             QT_TRANSLATE_NOOP("Stelvane", "Click Back to change any of your settings.")}) {
        auto *label = new Jorv::Controls::TJorvLabel(page);
        label->setText(TransferPageText(text));
        label->setAlignment(Qt::AlignHCenter);
        PageLayout(page)->addWidget(label);
        FReadyLabels << label;
    }

    TDataTransferWizardPage *progressPage
        = AddPage(InProgressPage, QT_TRANSLATE_NOOP("Stelvane", "Data transfer in progress"));
    // Keeps Next disabled while a transfer runs. PageEntered calls RuleChanged once RunTransfer
    // has returned, so the button follows the end of the run.
    progressPage->NextRule = [this] { return !FInProgress; };
    FInProgressLog = new Jorv::Controls::TJorvMemo(progressPage);
    FInProgressLog->setObjectName(QStringLiteral("InProgressLog"));
    FInProgressLog->setReadOnly(true);
    FInProgressLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    FInProgressLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FInProgressLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    PageLayout(progressPage)->addWidget(FInProgressLog, 1);
    FInProgressStatusLabel = new Jorv::Controls::TJorvLabel(progressPage);
    FInProgressStatusLabel->setText(TransferPageText("Data transfer progress"));
    PageLayout(progressPage)->addWidget(FInProgressStatusLabel);
    FInProgressProgressBar = new Jorv::Controls::TJorvProgressBar(progressPage);
    // The bar counts in thousandths: a value of 375 stands for 37.5 percent.
    FInProgressProgressBar->setRange(0, 1000);
    FInProgressProgressBar->setValue(0);
    FInProgressProgressBar->setTextVisible(true);
    PageLayout(progressPage)->addWidget(FInProgressProgressBar);
    FInProgressTimeLabel = new Jorv::Controls::TJorvLabel(progressPage);
    PageLayout(progressPage)->addWidget(FInProgressTimeLabel);

    page = AddPage(FinishPage, QT_TRANSLATE_NOOP("Stelvane", "Finish"));
    FFinishLabel = new Jorv::Controls::TJorvLabel(page);
    FFinishLabel->setText(TransferPageText("The data transfer has ended. Click Finish to exit the wizard."));
    FFinishLabel->setAlignment(Qt::AlignCenter);
    // Undoes the top alignment that AddPage gives each page. Only then can the label stretch over
    // the whole page and centre its text in it.
    PageLayout(page)->setAlignment(Qt::Alignment());
    PageLayout(page)->addWidget(FFinishLabel, 1);
}

// ---------------------------------------------------------------- choices and pages

bool TDataTransferWizardForm::IsExport() const
{
    return FExportRadioButton->isChecked();
}

bool TDataTransferWizardForm::IsSourceSQLite() const
{
    return FSourceSQLiteDatabaseRadioButton->isChecked();
}

// The source tests exclude one another by their order: SQLite first, then script, and ADO as
// whatever remains, so exactly one is true. They look only at the source page's radios and not at
// the direction, hence the callers combine them with IsExport.
bool TDataTransferWizardForm::IsSourceScript() const
{
    return !IsSourceSQLite() && FSourceSQLScriptRadioButton->isChecked();
}

bool TDataTransferWizardForm::IsSourceADO() const
{
    return !IsSourceSQLite() && !IsSourceScript();
}

bool TDataTransferWizardForm::IsTargetSQLite() const
{
    return FTargetSQLiteDatabaseRadioButton->isChecked();
}

// Decides from the present choices alone whether a page belongs to the route. When exporting to
// SQLite, for example, the destination and target database pages are shown while the script pages
// and all source pages are not. Pages without a case, such as the welcome page, are shown whenever
// their id is in range.
bool TDataTransferWizardForm::IsPageShown(int id) const
{
    const bool exporting = IsExport();
    switch (id) {
    case DestinationPage:
        return exporting;
    case SourcePage:
        return !exporting;
    case TargetSQLiteDatabasePage:
        return exporting && IsTargetSQLite();
    case TargetSQLScriptFileNamePage:
    case TargetSQLScriptEncodingPage:
        return exporting && !IsTargetSQLite();
    case SourceSQLiteDatabasePage:
        return !exporting && IsSourceSQLite();
    case SourceSQLScriptFileNamePage:
    case SourceSQLScriptEncodingPage:
        return !exporting && IsSourceScript();
    case SourceADOConnectionPage:
        return !exporting && IsSourceADO();
    case OptionsPage:
        // A script import has a single option, the surrounding transaction. If the script starts
        // its own, SQLite would refuse one inside the other, so nothing is left to choose and the
        // whole page is dropped.
        return exporting || !IsSourceScript() || !FSourceScriptUsesTransaction;
    case ObjectTypesPage:
    case ObjectsPage:
        return exporting || !IsSourceScript();
    default:
        return id >= 0 && id < PageCount;
    }
}

// Takes the first shown page with a higher id, so ids have to follow the order of the visit. The
// result is worked out anew on each call and changes as soon as a choice does. A result of -1
// tells QWizard that the current page is the last one.
int TDataTransferWizardForm::nextId() const
{
    for (int id = currentId() + 1; id < PageCount; ++id)
        if (IsPageShown(id))
            return id;
    return -1;
}

// Called whenever a choice that may influence the tree changes. An empty tree is the sign for
// validateCurrentPage and PageEntered to fill it, so no separate flag is needed. The price is that
// check marks set by hand are lost. The test for null covers calls made before the objects page is
// built.
void TDataTransferWizardForm::ChoiceChanged()
{
    // The next visit of the objects page fills the tree again, with fresh defaults.
    if (FObjectsTree)
        FObjectsTree->clear();
}

// Does the work that has to be fresh on each visit: lists, labels, visible options, the tree and
// the run itself. It is connected to currentIdChanged and so runs after the page has become
// current; work that may still keep the user on the previous page belongs in validateCurrentPage.
void TDataTransferWizardForm::PageEntered(int id)
{
    if (QAbstractButton *cancel = button(QWizard::CancelButton))
        cancel->setEnabled(id != FinishPage);
    switch (id) {
    case ActionPage: {
        Jorv::SQLite3::TDLSQLiteMetadata *current = FMetadataList ? FMetadataList->CurrentMetadata() : nullptr;
        // Without a current database the alias is empty and the label ends in "()".
        const QString alias = current && current->Database() ? current->Database()->AliasName() : QString();
        FExportDescriptionLabel->setText(TransferPageText("Export data from selected database") + QStringLiteral(" (")
            + alias + QStringLiteral(")"));
        FImportDescriptionLabel->setText(TransferPageText("Import data into selected database") + QStringLiteral(" (")
            + alias + QStringLiteral(")"));
        break;
    }
    case TargetSQLiteDatabasePage:
        FillDatabaseList(FTargetSQLiteDatabaseComboBox);
        break;
    case SourceSQLiteDatabasePage:
        FillDatabaseList(FSourceSQLiteDatabaseComboBox);
        break;
    case SourceSQLScriptEncodingPage:
        // Detection may select the radio that is checked already, and then no toggled signal
        // comes. The check is therefore called explicitly as well; if the signal did run it, the
        // stored answer avoids reading the file a second time.
        DetectSourceEncoding();
        CheckSourceTransaction();
        break;
    case ObjectTypesPage:
        ApplyObjectTypeVisibility();
        break;
    case OptionsPage:
        ApplyOptionVisibility();
        break;
    case ObjectsPage: {
        FPages[ObjectsPage]->setTitle(
            IsExport() ? TransferPageText("Select objects to export") : TransferPageText("Select objects to import"));
        // Two thirds go to the name and one third to the type: a width of 600 gives 400 and 200.
        const int width = FObjectsTree->viewport()->width();
        FObjectsTree->setColumnWidth(TransferNameColumn, width * 2 / 3);
        FObjectsTree->setColumnWidth(TransferTypeColumn, width / 3);
        // Normally validateCurrentPage has filled the tree on the way here, and filling it again
        // would lose the user's check marks when the page is visited a second time.
        if (FObjectsTree->topLevelItemCount() == 0)
            FillObjectsTree();
        break;
    }
    case InProgressPage:
        // The log, the bar and the labels are reset before the run starts. RunTransfer is called
        // from inside the page change, so the rest of this method waits until it returns.
        ResetProgress();
        RunTransfer();
        break;
    default:
        break;
    }
    // Refreshes Next for the new page, after the switch above has filled its widgets. The range
    // test is needed because QWizard reports -1 when it has no current page.
    if (id >= 0 && id < PageCount)
        FPages[id]->RuleChanged();
}

bool TDataTransferWizardForm::validateCurrentPage()
{
    // An error while reading the source's schema keeps the wizard on this page.
    if (nextId() == ObjectsPage && FObjectsTree->topLevelItemCount() == 0)
        FillObjectsTree();
    // Reached only if filling the tree raised no exception; an exception leaves the method before
    // QWizard can move on.
    return QWizard::validateCurrentPage();
}

void TDataTransferWizardForm::FillDatabaseList(TJorvComboBox *list)
{
    list->clear();
    // Clears the edit text too, so that no name from the previous visit remains in a list that may
    // no longer contain it.
    list->setEditText(QString());
    if (FMetadataList) {
        Jorv::SQLite3::TDLSQLiteMetadata *current = FMetadataList->CurrentMetadata();
        for (qsizetype i = 0; i < FMetadataList->Count(); ++i) {
            Jorv::SQLite3::TDLSQLiteMetadata *metadata = FMetadataList->Items(i);
            // The current database is always the other side of the transfer, so offering it would
            // mean copying it onto itself.
            if (metadata != current && metadata->Database())
                list->addItem(metadata->Database()->AliasName());
        }
    }
    // A single candidate is selected at once and Next is free. With none or several the list
    // starts without a selection, and the page's rule holds Next back until there is a name.
    if (list->count() == 1)
        list->setCurrentIndex(0);
    else
        list->setCurrentIndex(-1);
}

// Shows just the options that matter for the chosen route. An ADO import, for example, shows the
// index prefix and the column types but hides the ROWID and column list switches; exporting to a
// script does the reverse; a script import leaves only the transaction. Hiding does not change a
// switch's state.
void TDataTransferWizardForm::ApplyOptionVisibility()
{
    const bool exporting = IsExport();
    const bool script = !exporting && IsSourceScript();
    const bool ado = !exporting && IsSourceADO();
    const auto show = [](TJorvToggleSwitch *toggle, bool visible) {
        toggle->setVisible(visible);
        // Switches made without a description have no such property, so the cast gives null and
        // only the switch itself is handled.
        if (auto *label = qobject_cast<QWidget *>(toggle->property("descriptionLabel").value<QObject *>()))
            label->setVisible(visible);
    };
    show(FOptionsEmptyDestinationCheckBox, !script);
    show(FOptionsDropDestinationCheckBox, !script);
    show(FOptionsUseTransactionCheckBox, true);
    show(FOptionsPrefixIndexNameCheckBox, ado);
    show(FOptionsPreserveRowIDCheckBox, exporting || (!exporting && IsSourceSQLite()));
    show(FOptionsIncludeColumnListCheckBox, exporting && !IsTargetSQLite());
    show(FOptionsContinueOnErrorCheckBox, !script);
    FOptionsColumnTypesCaption->setVisible(ado);
    FOptionsColumnTypesComboBox->setVisible(ado);
    FOptionsColumnTypesDescription->setVisible(ado);
}

// For an ADO source only table structure, table data and indexes remain visible. As with the
// options, the hidden switches keep their state.
void TDataTransferWizardForm::ApplyObjectTypeVisibility()
{
    const bool ado = !IsExport() && IsSourceADO();
    for (TJorvToggleSwitch *toggle : {FObjectTypesConstraintsCheckBox, FObjectTypesTriggersCheckBox,
             FObjectTypesViewsCheckBox, FObjectTypesDatabasePropertiesCheckBox})
        toggle->setVisible(!ado);
}

void TDataTransferWizardForm::CenterReadyLabels()
{
    if (FReadyLabels.isEmpty())
        return;
    QWizardPage *page = FPages[ReadyToStartPage];
    const int spacing = PageLayout(page)->spacing();
    const int labelHeight = FReadyLabels.first()->sizeHint().height();
    const QMargins margins = page->contentsMargins();
    const int clientHeight = page->height() - margins.top() - margins.bottom();
    const int top = std::max(0, (clientHeight - 3 * labelHeight - 2 * spacing) / 2);
    FReadyLabels.first()->setContentsMargins(0, top, 0, 0);
}

// Serves both script pages. Saving asks before overwriting, while opening insists on an existing
// file; the flag is added to the dialog's present options instead of replacing them. Cancelling
// changes neither the edit nor the remembered folder.
void TDataTransferWizardForm::BrowseScript(bool save)
{
    TJorvEdit *edit = save ? FTargetSQLScriptFileNameEdit : FSourceSQLScriptFileNameEdit;
    auto dialog = Jorv::System::GetService<Jorv::UI::IOpenDialog>();
    auto folders = Jorv::UI::KeyValueSettings();
    const QString folderKey = QStringLiteral("LastSQLScriptFolder");
    dialog->SetIsSaveDialog(save);
    dialog->SetOptions(dialog->GetOptions() | (save ? Jorv::UI::ofOverwritePrompt : Jorv::UI::ofFileMustExist));
    dialog->SetDefaultExt(QStringLiteral("sql"));
    dialog->SetFilter(TransferPageText("SQL files") + QStringLiteral(" (*.sql)|*.sql|") + TransferPageText("All files")
        + QStringLiteral(" (*.*)|*"));
    dialog->SetInitialDir(folders->GetValues(folderKey));
    dialog->SetFileName(edit->text());
    if (!dialog->Execute())
        return;
    const QString fileName = dialog->GetFileName();
    // Export and import share this one key, so either dialog opens where the last script was
    // chosen. The slash is added because absolutePath returns the folder without it: "/data/a.sql"
    // is stored as "/data/".
    folders->SetValues(folderKey, QFileInfo(fileName).absolutePath() + QLatin1Char('/'));
    // Setting the text emits textChanged, which refreshes the page's rule and, for a source
    // script, drops the earlier transaction check.
    edit->setText(fileName);
}

void TDataTransferWizardForm::EditADOConnection()
{
    // The editor works on a copy, and the page changes only if the editor returns true.
    QString connectionString = FSourceADOConnectionEdit->text();
    if (Jorv::ADO::EditADOConnectionString(connectionString))
        FSourceADOConnectionEdit->setText(connectionString);
}

std::optional<TEncoding> TDataTransferWizardForm::SourceEncoding() const
{
    // In the same order as the radios made by AddEncodingRadios: with the fourth one checked,
    // index 3 gives 1200, UTF-16le. The default entry asks for the ANSI code page at run time
    // because it depends on the system.
    const int codePages[] = {TEncoding::ANSICodePage(), TransferASCIICodePage, TransferUTF8CodePage,
        TransferUTF16LECodePage, TransferUTF16BECodePage};
    for (size_t i = 0; i < FSourceEncodingRadios.size(); ++i)
        if (FSourceEncodingRadios[i]->isChecked())
            return TEncoding::GetEncoding(codePages[i]);
    // No radio is checked. CheckSourceTransaction then reads the script as UTF-8.
    return std::nullopt;
}

std::optional<TEncoding> TDataTransferWizardForm::TargetEncoding() const
{
    // Must keep the same radio order as SourceEncoding, since both groups are built by the same
    // helper.
    const int codePages[] = {TEncoding::ANSICodePage(), TransferASCIICodePage, TransferUTF8CodePage,
        TransferUTF16LECodePage, TransferUTF16BECodePage};
    for (size_t i = 0; i < FTargetEncodingRadios.size(); ++i)
        if (FTargetEncodingRadios[i]->isChecked())
            return TEncoding::GetEncoding(codePages[i]);
    return std::nullopt;
}

// Translates the detected code page into a radio position and checks that radio. It runs on every
// visit of the encoding page, so the detected encoding replaces an earlier manual choice. Code
// pages that are not listed fall back to the default entry, position 0.
void TDataTransferWizardForm::DetectSourceEncoding()
{
    const int codePage = Jorv::System::DetectFileEncoding(FSourceSQLScriptFileNameEdit->text()).CodePage();
    size_t index = 0;
    switch (codePage) {
    case 0:
    case TransferASCIICodePage:
        index = 1;
        break;
    case TransferUTF16LECodePage:
        index = 3;
        break;
    case TransferUTF16BECodePage:
        index = 4;
        break;
    case TransferUTF8CodePage:
        index = 2;
        break;
    default:
        index = 0;
        break;
    }
    // If this changes the selection, the radio's toggled handler immediately searches the script
    // again in the new encoding.
    FSourceEncodingRadios[index]->setChecked(true);
}

// Finds out whether the source script opens a transaction of its own and sets the transaction
// switch to the opposite. The file is read once per combination of name and encoding: changing
// either one resets the flag, and further calls use the stored answer.
void TDataTransferWizardForm::CheckSourceTransaction()
{
    if (!FSourceScriptTransactionChecked) {
        const QString fileName = FSourceSQLScriptFileNameEdit->text();
        const std::optional<TEncoding> encoding = SourceEncoding();
        try {
            // An empty name or a missing file counts as having no transaction and is not opened,
            // so the switch is then turned on.
            FSourceScriptUsesTransaction = !fileName.isEmpty() && QFileInfo(fileName).isFile()
                && SQLFileContainsBegin(fileName, encoding ? *encoding : TEncoding::UTF8());
        } catch (const std::exception &) {
            // A remembered script that cannot be read must not keep the wizard from
            // opening: the check runs again, and reports, when its page is entered.
            if (!FApplyingState)
                throw;
            // The checked flag stays off, so the next call tries again. The switch below is not
            // touched either, since there is no new answer to base it on.
            return;
        }
        FSourceScriptTransactionChecked = true;
    }
    // Runs with a stored answer as well: a script with its own BEGIN turns the wizard's
    // transaction off, any other turns it on, whatever the switch showed before.
    FOptionsUseTransactionCheckBox->setChecked(!FSourceScriptUsesTransaction);
}

// ---------------------------------------------------------------- objects tree

void TDataTransferWizardForm::FillObjectsTree()
{
    // Nodes hold plain pointers to the model's objects. The old ones must be gone before the ADO
    // model is refreshed below, or they could point to objects that no longer exist.
    FObjectsTree->clear();
    if (!FMetadataList)
        return;
    Jorv::DbCommon::TBaseMetadata *model = nullptr;
    if (IsExport()) {
        // An export always reads the current database; an import reads the chosen source. If no
        // model is found, the tree simply stays empty.
        model = FMetadataList->CurrentMetadata();
    } else if (IsSourceSQLite()) {
        model = FMetadataList->FindAlias(FSourceSQLiteDatabaseComboBox->currentText());
    } else if (IsSourceADO()) {
        // Errors of the source reach the caller: the wizard stays on the page it leaves.
        Jorv::SQLite3::TDLSQLiteMetadata *current = FMetadataList->CurrentMetadata();
        if (!current || !current->Database())
            return;
        // The order matters. The model lets go of the connection before that is closed, and ADO
        // accepts a new connection string only while the connection is closed. The database is
        // open again before the model is attached and refreshed, because the refresh reads the
        // schema through it.
        FADOMetadata->Disconnect();
        FADODatabase->SetConnected(false);
        FADODatabase->Connection()->SetConnectionString(FSourceADOConnectionEdit->text());
        FADODatabase->SetConnected(true);
        FADOMetadata->SetIncludeSystemTables(false);
        FADOMetadata->SetDatabase(FADODatabase);
        FADOMetadata->SetTypeMappings(&current->Database()->TypeMappings());
        FADOMetadata->Refresh();
        model = FADOMetadata;
    }
    if (!model)
        return;
    const bool sqliteModel = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(model) != nullptr;

    TTransferWaitCursor wait;
    const auto node = [](QTreeWidgetItem *parent, const QString &name, const QString &type, const char *typeID,
                          QObject *object, bool checked) {
        auto *item = new QTreeWidgetItem(parent);
        item->setText(TransferNameColumn, name);
        item->setText(TransferTypeColumn, type);
        item->setText(TransferTypeIDColumn, QString::fromLatin1(typeID));
        // The pointer is not owned by the node and is null for parts such as structure or data,
        // which have no object of their own. It stays usable only as long as the model keeps the
        // object.
        item->setData(TransferNameColumn, TransferNodeObjectRole, QVariant::fromValue(object));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(TransferNameColumn, checked ? Qt::Checked : Qt::Unchecked);
        return item;
    };
    const auto topNode = [this](const QString &name, const QString &type, const char *typeID, QObject *object) {
        auto *item = new QTreeWidgetItem(FObjectsTree);
        item->setText(TransferNameColumn, name);
        item->setText(TransferTypeColumn, type);
        item->setText(TransferTypeIDColumn, QString::fromLatin1(typeID));
        item->setData(TransferNameColumn, TransferNodeObjectRole, QVariant::fromValue(object));
        // The automatic third state works in both directions: a parent shows a mixed box when its
        // children differ, and a mark set on the parent is passed on to all children.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        // Has to be set while the node has no children, because later it would uncheck them all.
        item->setCheckState(TransferNameColumn, Qt::Unchecked);
        return item;
    };

    // The children decide the parent's box: add them first, then let the tree compute.
    Jorv::DbCommon::TBaseTableInfoList *tables = model->UserTables();
    for (qsizetype i = 0; i < tables->Count(); ++i) {
        Jorv::DbCommon::TBaseTableInfo *table = tables->Items(i);
        auto *sqliteTable = qobject_cast<Jorv::SQLite3::TSQLiteTableInfo *>(table);
        // Shadow tables hold the internal storage of a virtual table and are created by its
        // module, so they are not offered as tables of their own. For an ADO table the cast gives
        // null and the test never skips it.
        if (sqliteTable && sqliteTable->IsShadow())
            continue;
        QTreeWidgetItem *parent = topNode(table->TableName(), TransferPageText("Table"), "table", table);
        node(parent, TransferPageText("Copy table structure"), TransferPageText("Structure"), "structure", nullptr,
            FObjectTypesTableStructureCheckBox->isChecked());
        node(parent, TransferPageText("Copy records"), TransferPageText("Data"), "data", nullptr,
            FObjectTypesTableDataCheckBox->isChecked());
        // The constraints node appears only for a SQLite model; other sources get structure, data,
        // indexes and triggers.
        if (sqliteModel)
            node(parent, TransferPageText("Copy constraints"), TransferPageText("Constraints"), "constraints", nullptr,
                FObjectTypesConstraintsCheckBox->isChecked());
        for (qsizetype j = 0; j < table->Indexes()->Count(); ++j) {
            Jorv::DbCommon::TBaseIndexInfo *index = table->Indexes()->Items(j);
            node(parent, index->IndexName(), TransferPageText("Index"), "index", index,
                FObjectTypesIndexesCheckBox->isChecked());
        }
        for (qsizetype j = 0; j < table->Triggers()->Count(); ++j) {
            Jorv::DbCommon::TBaseTriggerInfo *trigger = table->Triggers()->Items(j);
            node(parent, trigger->TriggerName(), TransferPageText("Trigger"), "trigger", trigger,
                FObjectTypesTriggersCheckBox->isChecked());
        }
    }
    // Virtual tables come from a separate list that only the SQLite model has. Their nodes offer
    // structure and data but no indexes, triggers or constraints.
    if (auto *sqlite = qobject_cast<Jorv::SQLite3::TDLSQLiteMetadata *>(model)) {
        Jorv::SQLite3::TSQLiteVirtualTableInfoList *virtualTables = sqlite->GetVirtualTables();
        for (qsizetype i = 0; i < virtualTables->Count(); ++i) {
            Jorv::SQLite3::TSQLiteVirtualTableInfo *table = virtualTables->Items(i);
            QTreeWidgetItem *parent
                = topNode(table->TableName(), TransferPageText("Virtual Table"), "virtual table", table);
            node(parent, TransferPageText("Copy table structure"), TransferPageText("Structure"), "structure", nullptr,
                FObjectTypesTableStructureCheckBox->isChecked());
            node(parent, TransferPageText("Copy records"), TransferPageText("Data"), "data", nullptr,
                FObjectTypesTableDataCheckBox->isChecked());
        }
    }
    Jorv::DbCommon::TBaseViewInfoList *views = model->Views();
    for (qsizetype i = 0; i < views->Count(); ++i) {
        Jorv::DbCommon::TBaseViewInfo *view = views->Items(i);
        QTreeWidgetItem *parent = topNode(view->ViewName(), TransferPageText("View"), "view", view);
        node(parent, TransferPageText("Copy view structure"), TransferPageText("Structure"), "structure", nullptr,
            FObjectTypesViewsCheckBox->isChecked());
        // Triggers on views are added for SQLite alone, where a view can have them. The views
        // switch sets the mark of the view's structure, the triggers switch that of its triggers.
        if (auto *sqliteView = qobject_cast<Jorv::SQLite3::TSQLiteViewInfo *>(view); sqliteView && sqliteModel) {
            for (qsizetype j = 0; j < sqliteView->Triggers()->Count(); ++j) {
                Jorv::DbCommon::TBaseTriggerInfo *trigger = sqliteView->Triggers()->Items(j);
                node(parent, trigger->TriggerName(), TransferPageText("Trigger"), "trigger", trigger,
                    FObjectTypesTriggersCheckBox->isChecked());
            }
        }
    }
    // A parent shows what its children hold: the auto-tristate box follows a child's
    // change, so touch one child of each parent.
    for (int i = 0; i < FObjectsTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *parent = FObjectsTree->topLevelItem(i);
        if (parent->childCount() > 0) {
            QTreeWidgetItem *child = parent->child(0);
            const Qt::CheckState state = child->checkState(TransferNameColumn);
            // Setting the state a box already has would not count as a change, so the first child
            // goes to the opposite state and straight back. Its final mark is the one it had.
            child->setCheckState(TransferNameColumn, state == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            child->setCheckState(TransferNameColumn, state);
        }
    }
    FObjectsTree->expandAll();
}

// Marks the top nodes only. Each passes the state on to its children through the automatic third
// state, so no second loop is needed.
void TDataTransferWizardForm::SetAllChecked(bool checked)
{
    for (int i = 0; i < FObjectsTree->topLevelItemCount(); ++i)
        FObjectsTree->topLevelItem(i)->setCheckState(TransferNameColumn, checked ? Qt::Checked : Qt::Unchecked);
}

// Turns the check marks into a sorted list of text keys, one for each parent that is not fully
// unchecked and one for each checked child. A table Orders with only its data checked gives two
// keys: "orders", "table" and two empty parts, then "orders", "table", an empty part and "data".
QStringList TDataTransferWizardForm::SelectionKeys() const
{
    const QChar separator(u'\0');
    const auto key
        = [separator](const QString &name, const QString &type, const QString &childName, const QString &childType) {
              // The null character keeps the four parts apart, so the names "ab" and "c" cannot be
              // mistaken for "a" and "bc". Case folding makes keys match however a name is
              // written, so anything compared with them has to be folded in the same way.
              return (name + separator + type + separator + childName + separator + childType).toCaseFolded();
          };
    QStringList keys;
    for (int i = 0; i < FObjectsTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *parent = FObjectsTree->topLevelItem(i);
        // A partly checked parent passes this test, since some of its children are wanted.
        if (parent->checkState(TransferNameColumn) == Qt::Unchecked)
            continue;
        const QString name = parent->text(TransferNameColumn);
        const QString type = parent->text(TransferTypeIDColumn);
        keys << key(name, type, QString(), QString());
        for (int j = 0; j < parent->childCount(); ++j) {
            QTreeWidgetItem *child = parent->child(j);
            if (child->checkState(TransferNameColumn) != Qt::Checked)
                continue;
            const QString childType = child->text(TransferTypeIDColumn);
            // These three nodes show a translated caption instead of an object's name. The caption
            // is left out of the key so that keys do not depend on the language; the type ID
            // already tells the parts apart.
            const bool part = childType == QLatin1String("structure") || childType == QLatin1String("data")
                || childType == QLatin1String("constraints");
            keys << key(name, type, part ? QString() : child->text(TransferNameColumn), childType);
        }
    }
    // Makes the result independent of the order in which the model listed its objects.
    keys.sort();
    return keys;
}

// ---------------------------------------------------------------- keys and closing

bool TDataTransferWizardForm::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed on the application and sees every event of the program. The form
    // also lives on while hidden, as the service keeps it for the next call, and must not react to
    // keys then.
    if (event->type() != QEvent::KeyPress || !isVisible())
        return QWizard::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape
        || (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return QWizard::eventFilter(watched, event);
    // Only keys meant for this wizard or one of its lists' drop-downs.
    bool ours = false;
    // Walks up the parent chain of the receiver. The drop-down of a combo box is a window of its
    // own but still a descendant of the wizard, so its keys are found too.
    for (QObject *o = watched; o && !ours; o = o->parent())
        ours = o == this;
    if (!ours)
        return QWizard::eventFilter(watched, event);
    // A key that nobody accepts passes from the focused control to its parents: one
    // press is looked at once.
    if (event == FEscapeSeen)
        return QWizard::eventFilter(watched, event);
    // The event is recognised by its address, which a later event may reuse. The queued call
    // therefore forgets it as soon as control is back in the event loop; without that, a later
    // Escape could be mistaken for this one.
    FEscapeSeen = event;
    QMetaObject::invokeMethod(
        this, [this] { FEscapeSeen = nullptr; }, Qt::QueuedConnection);
    if (FDroppedDown) {
        // This Escape closes the list, not the wizard.
        FDroppedDown = false;
        return QWizard::eventFilter(watched, event);
    }
    reject();
    // Consumes the key, so the dialog's own Escape handling does not reject a second time.
    return true;
}

// During a run this only asks the transfer to stop and leaves the window open. Otherwise QWizard
// ends the dialog through done, where the placement is saved.
void TDataTransferWizardForm::reject()
{
    if (FInProgress) {
        FAborted = true;
        return;
    }
    QWizard::reject();
}

// Every regular end of the dialog passes through here. During a run the result is not used: the
// transfer is asked to stop, and the closing is put off until it has returned, because the run
// still works with this form.
void TDataTransferWizardForm::done(int result)
{
    if (FInProgress) {
        FAborted = true;
        FCloseAfterRun = true;
        return;
    }
    if (FPlacement)
        FPlacement->Save();
    QWizard::done(result);
}

void TDataTransferWizardForm::closeEvent(QCloseEvent *event)
{
    if (FInProgress) {
        // The run ends first; the window closes once it has returned.
        FCloseAfterRun = true;
        // Ignoring the event keeps the window open, so the log and the progress stay visible until
        // the run is over.
        event->ignore();
        return;
    }
    QWizard::closeEvent(event);
}

// The constructor's own setFont can already lead here, before any page exists, so code added to
// this handler must not count on the page widgets.
void TDataTransferWizardForm::changeEvent(QEvent *event)
{
    QWizard::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ApplyWizardTitleFont(*this, font());
}

void TDataTransferWizardForm::resizeEvent(QResizeEvent *event)
{
    QWizard::resizeEvent(event);
    CenterReadyLabels();
}

// The same form is shown again for each call of the service, so the stored placement is applied on
// every show and not only in the constructor. The labels are centred last, when the base class has
// handled the event.
void TDataTransferWizardForm::showEvent(QShowEvent *event)
{
    if (FPlacement)
        FPlacement->Restore();
    QWizard::showEvent(event);
    CenterReadyLabels();
}

// ---------------------------------------------------------------- the service

TDataTransferWizard::TDataTransferWizard() : FWizardForm(std::make_unique<TDataTransferWizardForm>()) { }

// Defined here, where the form's class is complete, as the unique pointer needs that to delete the
// form.
TDataTransferWizard::~TDataTransferWizard() = default;

TMetadataList *TDataTransferWizard::GetMetadataList()
{
    return FWizardForm->MetadataList();
}

void TDataTransferWizard::SetMetadataList(TMetadataList *value)
{
    FWizardForm->SetMetadataList(value);
}

// An installed runner receives the form and takes the place of the modal dialog, so it alone
// decides whether and how the form is shown. Since the form is created once in the constructor,
// choices made in one call are still there in the next.
void TDataTransferWizard::Execute()
{
    if (TransferWizardRunner()) {
        TransferWizardRunner()(*FWizardForm);
        return;
    }
    // Shown again, it opens on the page it was left on.
    FWizardForm->exec();
}

// Can be called repeatedly; only the first call registers the factory. The flag is a plain static
// without a lock, so calls should come from one thread.
void RegisterDataTransferWizard()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    Jorv::System::RegisterServiceFactory<TDataTransferWizardFactory>();
}

} // namespace Stelvane
