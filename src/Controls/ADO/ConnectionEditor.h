#pragma once

// The small dialog in which the user chooses how the program reaches an ODBC data
// source: through a file data source ("*.dsn", named in the string as "FILEDSN=" and
// its path) or through a connection string, which the builder dialog puts together from
// the driver manager's drivers and data sources and key=value rows.

#include "UI/ViewFormVcl.h"

#include <QString>
#include <QStringList>

namespace Jorv::Controls {
class TJorvButton;
class TJorvComboBox;
class TJorvEdit;
class TJorvGroupBox;
class TJorvLabel;
class TJorvMemo;
class TJorvPanel;
class TJorvRadioButton;
} // namespace Jorv::Controls

namespace Jorv::ADO {

// The driver manager's folder of file data sources; empty when it does not tell.
QString GetDataLinkFolder();
// Empties Strings and adds the names (without folder) of the "*.dsn" files of Folder,
// GetDataLinkFolder when empty; the count.
int ListDataLinkFiles(QStringList &Strings, const QString &Folder = {});
// Asks for a "*.dsn" file, starting in the given file's folder; the chosen path, or
// FileName when the user cancels.
QString BrowseDataLinkFile(QWidget *Parent, const QString &FileName);
// The builder dialog over the given string; the built string, or ConnectionString
// when the user cancels.
QString BuildConnectionString(QWidget *Parent, const QString &ConnectionString);

class TfrmConnEdit : public UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmConnEdit(QWidget *Owner = nullptr);

    // Shows the dialog over the string; the edited string after OK, the given one
    // after Cancel.
    QString Edit(const QString &ConnectionString);

    // Owned by the form.
    Controls::TJorvGroupBox *SourceOfConnectionGroupBox = nullptr;
    Controls::TJorvPanel *BottomPanel = nullptr;
    Controls::TJorvRadioButton *UseDataLinkFileRadioButton = nullptr;
    Controls::TJorvPanel *DataLinkPanel = nullptr;
    Controls::TJorvButton *BrowseButton = nullptr;
    Controls::TJorvRadioButton *UseConnectionStringRadioButton = nullptr;
    Controls::TJorvPanel *ConnectionStringPanel = nullptr;
    Controls::TJorvButton *BuildButton = nullptr;
    Controls::TJorvButton *OKButton = nullptr;
    Controls::TJorvButton *CancelButton = nullptr;
    Controls::TJorvEdit *ConnectionStringEdit = nullptr;
    Controls::TJorvComboBox *DataLinkFileComboBox = nullptr;

    // The combo box and "Browse..." with "Use data link file", the text box and
    // "Build..." with "Use connection string"; the enabled box takes the focus.
    void UpdateEnabledStates();

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void ChooseOption(QObject *Sender);
    void BrowseClick(QObject *Sender);
    void BuildClick(QObject *Sender);
    void ApplyMetrics();
};

// The connection string builder: a driver or a data source of the driver manager, the
// string's other key=value pairs one a row, and a Test button that connects with the
// string as it stands.
class TfrmConnBuild : public UI::TViewForm
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TfrmConnBuild(QWidget *Owner = nullptr);

    // Shows the builder over the string; the built string after OK, the given one
    // after Cancel.
    QString Build(const QString &ConnectionString);
    // The string the rows make now: "DRIVER={...}" or "DSN=...", then the rows.
    QString ConnectionString() const;
    void SetConnectionString(const QString &Value);
    // Connects with ConnectionString and shows the outcome in TestResultLabel; true
    // when connecting worked.
    bool TestConnection();

    // Owned by the form.
    Controls::TJorvLabel *SourceLabel = nullptr;
    Controls::TJorvComboBox *SourceComboBox = nullptr;
    Controls::TJorvLabel *PropertiesLabel = nullptr;
    Controls::TJorvMemo *PropertiesMemo = nullptr;
    Controls::TJorvButton *TestButton = nullptr;
    Controls::TJorvLabel *TestResultLabel = nullptr;
    Controls::TJorvButton *OKButton = nullptr;
    Controls::TJorvButton *CancelButton = nullptr;

    // The prefixes that tell a driver from a data source in SourceComboBox.
    static QString DriverItem(const QString &Driver);
    static QString DataSourceItem(const QString &DataSource);

private:
    void TestClick(QObject *Sender);
};

// Edits the string in TfrmConnEdit; true when it changed.
bool EditADOConnectionString(QString &ConnectionString);

} // namespace Jorv::ADO
