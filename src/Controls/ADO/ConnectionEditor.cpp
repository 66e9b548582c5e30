/*
 * Runs two modal dialogs that edit an ODBC connection string. EditADOConnectionString opens
 * TfrmConnEdit, whose Edit sorts the string into one of two boxes, file data source or connection
 * string, and after OK makes the result from the box whose radio button is checked. The Build
 * button passes the connection string on to TfrmConnBuild, which splits it into a driver or data
 * source and rows of settings, and joins these again for the result and for the connection test.
 * In both dialogs, leaving without OK hands back the string that came in.
 */
#include "Controls/ADO/ConnectionEditor.h"

#include "Controls/Button.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/GroupBox.h"
#include "Controls/Labels.h"
#include "Controls/Memo.h"
#include "Controls/Panel.h"
#include "Controls/RadioButton.h"
#include "Data/ADO/DataSources.h"
#include "Data/ADO/Database.h"
#include "System/Services.h"
#include "UI/OpenDialogIntf.h"
#include "UI/UxGuideIntf.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Jorv::ADO {

using namespace Jorv::Controls;

namespace {

// Edit takes this off to show the path and puts it back in front of the result.
const QString FileDataSourcePrefix = QStringLiteral("FILEDSN=");
// The longest path the system takes.
constexpr qsizetype MaxPathLength = 4096;

// Looks the text up in the "Stelvane" translation context; a text without a translation comes back
// unchanged.
QString EditorText(const char *Text)
{
    return QCoreApplication::translate("Stelvane", Text);
}

// Pixels per dialog unit; before the main window has been measured, the font's.
int HorzUnits(const QWidget *Form)
{
    const auto guide = UI::UxGuide();
    const int units = guide ? guide->GetHorzBaseUnits() : 0;
    // At least 1, so that sizes computed from the unit cannot become zero.
    return units > 0 ? units : std::max(1, QFontMetrics(Form->font()).averageCharWidth());
}

// Falls back like HorzUnits, but on the font's line height.
int VertUnits(const QWidget *Form)
{
    const auto guide = UI::UxGuide();
    const int units = guide ? guide->GetVertBaseUnits() : 0;
    return units > 0 ? units : std::max(1, QFontMetrics(Form->font()).height());
}

TJorvButton *MakeButton(QWidget *Parent, const char *Name, const char *Caption)
{
    auto *button = new TJorvButton(Parent);
    button->setObjectName(QString::fromLatin1(Name));
    button->SetCaption(EditorText(Caption));
    return button;
}

// Works on the text alone: /data/dsn/sales.dsn gives /data/dsn. A bare file name would give ".",
// which is why the callers look for a '/' first.
QString NameFolder(const QString &Path)
{
    return QFileInfo(Path).path();
}

} // namespace

// --- Data sources ---------------------------------------------------------------------

QString GetDataLinkFolder()
{
    return ODBCFileDataSourceFolder();
}

int ListDataLinkFiles(QStringList &Strings, const QString &Folder)
{
    // Emptied before the folder is known, so that the caller does not keep old names when there is
    // no folder.
    Strings.clear();
    const QString folder = Folder.isEmpty() ? GetDataLinkFolder() : Folder;
    if (folder.isEmpty())
        return 0;
    // Hidden files are listed too, sorted by name. A folder that does not exist gives an empty
    // list.
    const QStringList names
        = QDir(folder).entryList(QStringList{QStringLiteral("*.dsn")}, QDir::Files | QDir::Hidden, QDir::Name);
    Strings.append(names);
    return int(Strings.size());
}

QString BrowseDataLinkFile(QWidget *Parent, const QString &FileName)
{
    (void)Parent;
    auto dialog = System::GetService<UI::IOpenDialog>();
    // The filter is a row of caption and pattern pairs, all parted by '|'.
    dialog->SetFilter(EditorText("ODBC file data sources (*.dsn)") + QStringLiteral("|*.dsn|")
                      + EditorText("All files (*)") + QStringLiteral("|*"));
    dialog->SetDefaultExt(QStringLiteral("dsn"));
    dialog->SetOptions(UI::ofFileMustExist | UI::ofHideReadOnly);
    if (!FileName.isEmpty()) {
        // A name without '/' is one from the data link folder's list, so browsing starts there; a
        // path starts in its own folder.
        const QString folder = FileName.contains(u'/') ? NameFolder(FileName) : GetDataLinkFolder();
        dialog->SetInitialDir(folder);
        dialog->SetFileName(QFileInfo(FileName).fileName());
    } else {
        dialog->SetFileName(QStringLiteral("*.dsn"));
    }
    dialog->SetTitle(EditorText("Choose a file data source"));
    // Cancel gives back the name passed in, so BrowseClick can put the result into the combo box
    // without asking how the dialog ended.
    return dialog->Execute() ? dialog->GetFileName() : FileName;
}

QString BuildConnectionString(QWidget *Parent, const QString &ConnectionString)
{
    auto *form = new TfrmConnBuild(Parent);
    // The result is a string of its own and outlives the form deleted on the next line.
    const QString result = form->Build(ConnectionString);
    delete form;
    return result;
}

// --- TfrmConnEdit -----------------------------------------------------------------------

TfrmConnEdit::TfrmConnEdit(QWidget *Owner)
    : UI::TViewForm(Owner)
{
    setObjectName(QStringLiteral("frmConnEdit"));
    SetPersistPlacement(false);
    setWindowTitle(EditorText("Connection string"));
    // The owner's font is the fallback; the guide's main font replaces it when there is a guide.
    if (Owner)
        setFont(Owner->font());
    if (const auto guide = UI::UxGuide())
        setFont(guide->GetMainFont());

    SourceOfConnectionGroupBox = new TJorvGroupBox(this);
    SourceOfConnectionGroupBox->setObjectName(QStringLiteral("SourceOfConnectionGroupBox"));
    SourceOfConnectionGroupBox->setTitle(EditorText("Source of connection"));
    // As wide as the dialog, not only as its rows need.
    SourceOfConnectionGroupBox->SetAutoSize(false);
    BottomPanel = new TJorvPanel(this);
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));

    UseDataLinkFileRadioButton = new TJorvRadioButton(SourceOfConnectionGroupBox);
    UseDataLinkFileRadioButton->setObjectName(QStringLiteral("UseDataLinkFileRadioButton"));
    UseDataLinkFileRadioButton->setText(EditorText("Use &data link file"));
    DataLinkPanel = new TJorvPanel(SourceOfConnectionGroupBox);
    DataLinkPanel->setObjectName(QStringLiteral("DataLinkPanel"));
    DataLinkFileComboBox = new TJorvComboBox(DataLinkPanel);
    DataLinkFileComboBox->setObjectName(QStringLiteral("DataLinkFileComboBox"));
    DataLinkFileComboBox->SetStyle(csDropDown);
    BrowseButton = MakeButton(DataLinkPanel, "BrowseButton", "&Browse...");

    UseConnectionStringRadioButton = new TJorvRadioButton(SourceOfConnectionGroupBox);
    UseConnectionStringRadioButton->setObjectName(QStringLiteral("UseConnectionStringRadioButton"));
    UseConnectionStringRadioButton->setText(EditorText("Use &connection string"));
    // The choice until Edit looks at its string and sets both buttons.
    UseConnectionStringRadioButton->setChecked(true);
    ConnectionStringPanel = new TJorvPanel(SourceOfConnectionGroupBox);
    ConnectionStringPanel->setObjectName(QStringLiteral("ConnectionStringPanel"));
    ConnectionStringEdit = new TJorvEdit(ConnectionStringPanel);
    ConnectionStringEdit->setObjectName(QStringLiteral("ConnectionStringEdit"));
    BuildButton = MakeButton(ConnectionStringPanel, "BuildButton", "B&uild...");

    OKButton = MakeButton(BottomPanel, "OKButton", "OK");
    OKButton->SetDefault(true);
    // This result is what Edit compares exec with; any other way out counts as Cancel.
    OKButton->SetModalResult(UI::mrOk);
    CancelButton = MakeButton(BottomPanel, "CancelButton", "Cancel");
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(UI::mrCancel);

    auto *dataLinkRow = new QHBoxLayout(DataLinkPanel);
    dataLinkRow->setContentsMargins(0, 0, 0, 0);
    // The stretch gives the row's spare width to the combo box, while the button keeps its own
    // width.
    dataLinkRow->addWidget(DataLinkFileComboBox, 1);
    dataLinkRow->addWidget(BrowseButton);
    auto *connectionRow = new QHBoxLayout(ConnectionStringPanel);
    connectionRow->setContentsMargins(0, 0, 0, 0);
    connectionRow->addWidget(ConnectionStringEdit, 1);
    connectionRow->addWidget(BuildButton);
    auto *group = new QVBoxLayout(SourceOfConnectionGroupBox);
    group->addWidget(UseDataLinkFileRadioButton);
    group->addWidget(DataLinkPanel);
    group->addWidget(UseConnectionStringRadioButton);
    group->addWidget(ConnectionStringPanel);
    auto *buttons = new QHBoxLayout(BottomPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *form = new QVBoxLayout(this);
    form->addWidget(SourceOfConnectionGroupBox);
    form->addStretch(1);
    form->addWidget(BottomPanel);

    // The list holds file names without their folder; Edit adds the folder again when it makes the
    // result.
    QStringList files;
    ListDataLinkFiles(files, GetDataLinkFolder());
    DataLinkFileComboBox->addItems(files);
    // Qt selects the first item added to an empty combo box. Clearing the text keeps that file
    // from looking like the user's choice.
    DataLinkFileComboBox->setCurrentText(QString());

    // The clicked signal comes from the user's clicks and not from setChecked, so Edit can set the
    // buttons without running ChooseOption; showEvent then brings the controls into line.
    connect(UseDataLinkFileRadioButton, &QRadioButton::clicked, this, [this] { ChooseOption(UseDataLinkFileRadioButton); });
    connect(UseConnectionStringRadioButton, &QRadioButton::clicked, this,
            [this] { ChooseOption(UseConnectionStringRadioButton); });
    BrowseButton->SetOnClick(System::TNotifyEvent(this, &TfrmConnEdit::BrowseClick));
    BuildButton->SetOnClick(System::TNotifyEvent(this, &TfrmConnEdit::BuildClick));
    // Comes last because it reaches into the controls and layouts created above.
    ApplyMetrics();
}

// Sets sizes and spacing from the guide, or from the font alone when there is none. It runs in the
// constructor and again at each show, so measurements that the guide gains in between still take
// effect.
void TfrmConnEdit::ApplyMetrics()
{
    const auto guide = UI::UxGuide();
    // With units of 7 by 16 pixels the dialog starts from 595 by 240.
    const int width = 85 * HorzUnits(this);
    const int height = 15 * VertUnits(this);
    if (guide) {
        const int marginH = guide->GetSpacingDialogBoxMarginHorz();
        const int marginV = guide->GetSpacingDialogBoxMarginVert();
        layout()->setContentsMargins(marginH, marginV, marginH, marginV);
        layout()->setSpacing(guide->GetSpacingUnrelatedControlsVert());
        SourceOfConnectionGroupBox->layout()->setSpacing(guide->GetSpacingBetweenControlsInGroupBoxVert());
        // The casts rely on the constructor having given each of these panels a QHBoxLayout.
        static_cast<QBoxLayout *>(BottomPanel->layout())->setSpacing(guide->GetSpacingBetweenButtonsHorz());
        static_cast<QBoxLayout *>(DataLinkPanel->layout())->setSpacing(guide->GetSpacingRelatedControlsHorz());
        static_cast<QBoxLayout *>(ConnectionStringPanel->layout())->setSpacing(guide->GetSpacingRelatedControlsHorz());
        const int buttonHeight = guide->GetCommandButtonHeight();
        for (TJorvButton *button : {BrowseButton, BuildButton, OKButton, CancelButton})
            button->setFixedHeight(buttonHeight);
        // A height of zero or less from the guide leaves the control at its own height; the text
        // box below follows the same rule.
        if (const int comboHeight = guide->GetComboBoxHeight(); comboHeight > 0)
            DataLinkFileComboBox->setFixedHeight(comboHeight);
        if (const int editHeight = guide->GetTextBoxHeight(); editHeight > 0)
            ConnectionStringEdit->setFixedHeight(editHeight);
    }
    // "Browse..." and "Build..." share the larger of their widths; OK and Cancel fit
    // their captions.
    const int sideWidth = std::max(BrowseButton->GetOptimalWidth(), BuildButton->GetOptimalWidth());
    BrowseButton->setFixedWidth(sideWidth);
    BuildButton->setFixedWidth(sideWidth);
    OKButton->setFixedWidth(OKButton->GetOptimalWidth());
    CancelButton->setFixedWidth(CancelButton->GetOptimalWidth());
    // Sets a least width only; the height is left to the layout.
    SetMinimumClientSize(QSize(width, 0));
    // Takes the larger value in each direction: with a computed width of 595 and a size hint of
    // 640, the dialog becomes 640 wide.
    resize(std::max(width, sizeHint().width()), std::max(height, sizeHint().height()));
}

void TfrmConnEdit::showEvent(QShowEvent *Event)
{
    ApplyMetrics();
    // Edit has set the radio buttons by now without updating the boxes that depend on them.
    UpdateEnabledStates();
    UI::TViewForm::showEvent(Event);
}

void TfrmConnEdit::UpdateEnabledStates()
{
    const bool dataLink = UseDataLinkFileRadioButton->isChecked();
    const bool connectionString = UseConnectionStringRadioButton->isChecked();
    // Enabling comes before setFocus below, because a disabled control does not take the focus.
    DataLinkFileComboBox->setEnabled(dataLink);
    BrowseButton->setEnabled(dataLink);
    ConnectionStringEdit->setEnabled(connectionString);
    BuildButton->setEnabled(connectionString);
    if (dataLink)
        DataLinkFileComboBox->setFocus();
    else if (connectionString)
        ConnectionStringEdit->setFocus();
}

void TfrmConnEdit::ChooseOption(QObject *Sender)
{
    // Both buttons are set from the one comparison, so exactly one is meant to be checked
    // whichever was clicked.
    UseDataLinkFileRadioButton->setChecked(Sender == UseDataLinkFileRadioButton);
    UseConnectionStringRadioButton->setChecked(Sender == UseConnectionStringRadioButton);
    UpdateEnabledStates();
}

void TfrmConnEdit::BrowseClick(QObject *)
{
    // A chosen file arrives as a path with its folder, which Edit keeps as it is; a cancelled
    // dialog writes the old text back.
    DataLinkFileComboBox->setCurrentText(BrowseDataLinkFile(this, DataLinkFileComboBox->currentText()));
}

void TfrmConnEdit::BuildClick(QObject *)
{
    // The builder starts from the text as edited so far, not from the string the dialog was opened
    // with.
    ConnectionStringEdit->setText(BuildConnectionString(this, ConnectionStringEdit->text()));
}

// With the folder /data/dsn, FILEDSN=/data/dsn/sales.dsn shows as sales.dsn, and OK puts the same
// string together again. A file from another folder shows with its full path, so that it cannot be
// mistaken for one of the listed files. A string without the prefix goes into the text box as it
// stands.
QString TfrmConnEdit::Edit(const QString &ConnectionString)
{
    QString result = ConnectionString;
    const QString folder = GetDataLinkFolder();
    if (ConnectionString.startsWith(FileDataSourcePrefix)) {
        // The length limit cuts off whatever follows the first 4096 characters after the prefix.
        const QString path = ConnectionString.mid(FileDataSourcePrefix.size(), MaxPathLength);
        const bool inFolder = !folder.isEmpty() && path.contains(u'/') && NameFolder(path) == folder;
        DataLinkFileComboBox->setCurrentText(inFolder ? QFileInfo(path).fileName() : path);
        // The new choice is checked first: in an auto-exclusive group, Qt's default for radio
        // buttons, the checked button cannot be unchecked directly, but gives way when another is
        // checked.
        UseDataLinkFileRadioButton->setChecked(true);
        UseConnectionStringRadioButton->setChecked(false);
    } else {
        ConnectionStringEdit->setText(ConnectionString);
        UseConnectionStringRadioButton->setChecked(true);
        UseDataLinkFileRadioButton->setChecked(false);
    }
    if (exec() != UI::mrOk)
        return result;
    // The checked button decides; text left in the other box is ignored.
    if (UseConnectionStringRadioButton->isChecked())
        return ConnectionStringEdit->text();
    const QString text = DataLinkFileComboBox->currentText();
    // OK with no file chosen gives an empty string, not the one passed in.
    if (text.isEmpty())
        return {};
    // A '/' marks a path that is already complete; a bare name gets the data link folder in front.
    return text.contains(u'/') ? FileDataSourcePrefix + text : FileDataSourcePrefix + folder + u'/' + text;
}

bool EditADOConnectionString(QString &ConnectionString)
{
    auto *form = new TfrmConnEdit(QApplication::activeWindow());
    const QString edited = form->Edit(ConnectionString);
    delete form;
    // Compared before the parameter is overwritten. The comparison is exact, so a change of case
    // or spacing counts, while Cancel gives back the same string and so false.
    const bool changed = edited != ConnectionString;
    ConnectionString = edited;
    return changed;
}

// --- TfrmConnBuild ----------------------------------------------------------------------

QString TfrmConnBuild::DriverItem(const QString &Driver)
{
    return EditorText("Driver: %1").arg(Driver);
}

QString TfrmConnBuild::DataSourceItem(const QString &DataSource)
{
    return EditorText("Data source: %1").arg(DataSource);
}

TfrmConnBuild::TfrmConnBuild(QWidget *Owner)
    : UI::TViewForm(Owner)
{
    setObjectName(QStringLiteral("frmConnBuild"));
    SetPersistPlacement(false);
    setWindowTitle(EditorText("Build connection string"));
    if (const auto guide = UI::UxGuide())
        setFont(guide->GetMainFont());

    SourceLabel = new TJorvLabel(this);
    SourceLabel->setObjectName(QStringLiteral("SourceLabel"));
    SourceLabel->setText(EditorText("&Driver or data source:"));
    SourceComboBox = new TJorvComboBox(this);
    SourceComboBox->setObjectName(QStringLiteral("SourceComboBox"));
    // The user can pick from the list but not type; SetConnectionString adds an item when the
    // string names a source that is not listed.
    SourceComboBox->SetStyle(csDropDownList);
    SourceLabel->setBuddy(SourceComboBox);
    // Each item carries its keyword and plain name as data, such as DSN and Sales, so the
    // translated caption never has to be taken apart. ConnectionString and SetConnectionString
    // both rely on these two entries in this order.
    for (const QString &driver : ListODBCDrivers())
        SourceComboBox->addItem(DriverItem(driver), QStringList{QStringLiteral("DRIVER"), driver});
    for (const QString &source : ListODBCDataSources())
        SourceComboBox->addItem(DataSourceItem(source), QStringList{QStringLiteral("DSN"), source});
    PropertiesLabel = new TJorvLabel(this);
    PropertiesLabel->setObjectName(QStringLiteral("PropertiesLabel"));
    PropertiesLabel->setText(EditorText("&Settings, one key=value a row (Database=..., UID=..., PWD=...):"));
    PropertiesMemo = new TJorvMemo(this);
    PropertiesMemo->setObjectName(QStringLiteral("PropertiesMemo"));
    PropertiesLabel->setBuddy(PropertiesMemo);
    TestButton = MakeButton(this, "TestButton", "&Test");
    TestResultLabel = new TJorvLabel(this);
    TestResultLabel->setObjectName(QStringLiteral("TestResultLabel"));
    TestResultLabel->setWordWrap(true);
    OKButton = MakeButton(this, "OKButton", "OK");
    OKButton->SetDefault(true);
    OKButton->SetModalResult(UI::mrOk);
    CancelButton = MakeButton(this, "CancelButton", "Cancel");
    CancelButton->SetCancel(true);
    CancelButton->SetModalResult(UI::mrCancel);

    auto *testRow = new QHBoxLayout;
    testRow->addWidget(TestButton);
    testRow->addWidget(TestResultLabel, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto *form = new QVBoxLayout(this);
    form->addWidget(SourceLabel);
    form->addWidget(SourceComboBox);
    form->addWidget(PropertiesLabel);
    form->addWidget(PropertiesMemo, 1);
    form->addLayout(testRow);
    form->addLayout(buttons);
    if (const auto guide = UI::UxGuide()) {
        const int marginH = guide->GetSpacingDialogBoxMarginHorz();
        const int marginV = guide->GetSpacingDialogBoxMarginVert();
        form->setContentsMargins(marginH, marginV, marginH, marginV);
        for (TJorvButton *button : {TestButton, OKButton, CancelButton})
            button->setFixedHeight(guide->GetCommandButtonHeight());
    }
    // Outside the guide's block, since the widths must fit the captions with or without a guide.
    for (TJorvButton *button : {TestButton, OKButton, CancelButton})
        button->setFixedWidth(button->GetOptimalWidth());
    TestButton->SetOnClick(System::TNotifyEvent(this, &TfrmConnBuild::TestClick));
    resize(std::max(90 * HorzUnits(this), sizeHint().width()), std::max(20 * VertUnits(this), sizeHint().height()));
}

QString TfrmConnBuild::ConnectionString() const
{
    TConnectionStringPairs pairs;
    // With nothing selected the data is an empty list, the size test fails and the string consists
    // of the rows alone.
    const QStringList source = SourceComboBox->currentData().toStringList();
    QString head;
    if (source.size() == 2) {
        // A driver name is put in braces, with each closing brace inside it doubled: A}B becomes
        // DRIVER={A}}B}. A data source name goes through JoinConnectionString like the rows.
        head = source.at(0) == QStringLiteral("DRIVER")
                   ? QStringLiteral("DRIVER={%1}").arg(QString(source.at(1)).replace(u'}', QStringLiteral("}}")))
                   : JoinConnectionString({{source.at(0), source.at(1)}});
    }
    for (const QString &line : PropertiesMemo->toPlainText().split(u'\n')) {
        const QString row = line.trimmed();
        if (row.isEmpty())
            continue;
        const qsizetype equals = row.indexOf(u'=');
        // The first '=' splits the row: Options=a=b gives the key Options and the value a=b.
        // Spaces around the key go, but those right after the '=' stay in the value. A row without
        // '=' becomes a key with an empty value.
        pairs.append(equals < 0 ? TConnectionStringPair{row, QString()}
                                : TConnectionStringPair{row.left(equals).trimmed(), row.mid(equals + 1)});
    }
    const QString rest = JoinConnectionString(pairs);
    // The two checks keep a stray ';' out when either half is empty.
    if (head.isEmpty())
        return rest;
    return rest.isEmpty() ? head : head + u';' + rest;
}

// Splits the string between the two controls: DSN=Sales;UID=bob selects the data source Sales and
// leaves the row UID=bob. The rows replace whatever the memo held.
void TfrmConnBuild::SetConnectionString(const QString &Value)
{
    QStringList rows;
    bool sourceSet = false;
    for (const TConnectionStringPair &pair : ParseConnectionString(Value)) {
        const QString key = pair.first.toUpper();
        // The first DRIVER or DSN, in any case, goes to the combo box; a later one stays among the
        // rows, so it is still in the string that is built.
        if (!sourceSet && (key == QStringLiteral("DRIVER") || key == QStringLiteral("DSN"))) {
            sourceSet = true;
            int found = -1;
            // Stops at the first item with the same keyword and, ignoring case, the same name. A
            // driver and a data source of one name stay apart through the keyword.
            for (int i = 0; i < SourceComboBox->count() && found < 0; ++i) {
                const QStringList item = SourceComboBox->itemData(i).toStringList();
                if (item.size() == 2 && item.at(0) == key && item.at(1).compare(pair.second, Qt::CaseInsensitive) == 0)
                    found = i;
            }
            // A source that the driver manager did not list is added to the combo box, otherwise
            // the built string would lose it.
            if (found < 0) {
                SourceComboBox->addItem(key == QStringLiteral("DSN") ? DataSourceItem(pair.second) : DriverItem(pair.second),
                                        QStringList{key, pair.second});
                found = SourceComboBox->count() - 1;
            }
            SourceComboBox->setCurrentIndex(found);
            // Kept out of the rows, or ConnectionString would write the source twice.
            continue;
        }
        rows << pair.first + u'=' + pair.second;
    }
    PropertiesMemo->setPlainText(rows.join(u'\n'));
}

bool TfrmConnBuild::TestConnection()
{
    TADOConnection connection;
    // Tests what the controls say now, before the user has pressed OK. The connection is a local
    // object and serves this test alone.
    connection.SetConnectionString(ConnectionString());
    try {
        // A failed connection reports itself by an exception; its message becomes the label's
        // text. Exceptions of types outside System::Exception pass on to the caller.
        connection.SetConnected(true);
    } catch (const System::Exception &error) {
        TestResultLabel->setText(error.Message());
        return false;
    }
    TestResultLabel->setText(EditorText("The connection works."));
    return true;
}

void TfrmConnBuild::TestClick(QObject *)
{
    // The result can be dropped because the label already shows the outcome.
    TestConnection();
}

QString TfrmConnBuild::Build(const QString &ConnectionString)
{
    SetConnectionString(ConnectionString);
    // Cancel returns the given string untouched. OK returns a newly joined one, which can differ
    // without any edit: UID=bob;DSN=Sales comes back with the data source first.
    if (exec() != UI::mrOk)
        return ConnectionString;
    // The parameter hides the method of the same name, so the call needs this->.
    return this->ConnectionString();
}

} // namespace Jorv::ADO
