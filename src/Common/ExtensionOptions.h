#pragma once

#include "ObjectEditor/Base.h"
#include "ObjectEditor/ViewModel.h"
#include "System/NotifyProperty.h"

#include <QString>

namespace Stelvane {

// How one extension is to be loaded: its file and entry point, as an automatic
// extension for every connection, and whether it is loaded again whenever the current
// database file opens. Choosing a file proposes the entry point from the library's
// exports, read from the file: none of its code runs before the load is confirmed.
class TExtensionOptions : public Jorv::System::TNotifyPropertyChanged
{
    Q_OBJECT
    // A file name to the object editor, which offers a file dialog for it.
    Q_PROPERTY(Jorv::ObjectEditor::TFileName FileName READ FileNameValue WRITE SetFileNameValue)
    Q_PROPERTY(QString EntryPoint READ EntryPoint WRITE SetEntryPoint)
    Q_PROPERTY(bool Auto READ Auto WRITE SetAuto)
    Q_PROPERTY(bool LoadWithDatabase READ LoadWithDatabase WRITE SetLoadWithDatabase)

public:
    Q_INVOKABLE TExtensionOptions() = default;

    const QString &FileName() const { return FFileName; }
    // A new name also sets EntryPoint: the proposal, empty for a missing file.
    void SetFileName(const QString &value);
    Jorv::ObjectEditor::TFileName FileNameValue() const { return Jorv::ObjectEditor::TFileName(FFileName); }
    void SetFileNameValue(const Jorv::ObjectEditor::TFileName &value) { SetFileName(value); }
    const QString &EntryPoint() const { return FEntryPoint; }
    void SetEntryPoint(const QString &value);
    bool Auto() const { return FAuto; }
    void SetAuto(bool value);
    bool LoadWithDatabase() const { return FLoadWithDatabase; }
    void SetLoadWithDatabase(bool value);

    // The first of "sqlite3_extension_init", "sqlite3_icu_init" and
    // "sqlite3_modspatialite_init" the library exports; else "sqlite3_%s_init" with
    // the lower-case letters of its name before the first "." (a leading lower-case
    // "lib" dropped) when it exports that; else empty.
    static QString ProposeEntryPoint(const QString &fileName);

private:
    QString FFileName;
    bool FAuto = false;
    QString FEntryPoint;
    bool FLoadWithDatabase = false;
};

class TExtensionOptionsViewModel : public Jorv::ObjectEditor::TObjectViewModel
{
    Q_OBJECT

public:
    Q_INVOKABLE TExtensionOptionsViewModel();
    const QMetaObject *SourceClassType() const override;
};

// Asks for a file and an entry point before the form may close.
class TExtensionOptionsContext : public Jorv::ObjectEditor::TObjectEditorContext
{
public:
    int GetValidatorRows() override { return 0; }
    void Validate(QObject *source, QStringList &errors) override;
};

} // namespace Stelvane
