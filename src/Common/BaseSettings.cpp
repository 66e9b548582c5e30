/*
 * Holds the program's options and tells listeners of changes by property name. The simple options
 * share one pattern, a setter that hands the field, the new value and the name to SetField. Type
 * mappings and file associations are child objects that are observed, so edits made directly on
 * them are heard as well, and a notification from the file associations also rebuilds the database
 * extensions. Free values are kept as Name=Value lines beside the options.
 */
#include "Common/BaseSettings.h"

#include "Common/CodeTemplatesText.h"
#include "System/Rtti.h"

#include <algorithm>

namespace Stelvane {

namespace {

// Sorted without regard to case, each extension once.
QStringList sortedDBExtensions(const QStringList &extensions)
{
    QStringList result;
    for (const QString &extension : extensions) {
        // The spelling seen first stays: from ".sqlite", ".db", ".DB" the last is dropped, and
        // sorting then gives ".db", ".sqlite".
        const bool listed = std::any_of(result.cbegin(), result.cend(), [&](const QString &other) {
            return other.compare(extension, Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            result.append(extension);
    }
    std::stable_sort(result.begin(), result.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return result;
}

// Gives the first line whose name matches the key, or -1. The name ends at the first equals sign;
// a line without one is a name in full.
qsizetype keyValueLineOf(const QStringList &lines, const QString &key)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const qsizetype equals = line.indexOf(u'=');
        const QStringView name = equals < 0 ? QStringView(line) : QStringView(line).left(equals);
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

TStelvaneBaseSettings::TStelvaneBaseSettings()
    : FTypeMappings(new Jorv::DbCommon::TDLTypeMappingsExt)
    , FFileAssociations(new TFileAssociationList)
{
    // As children, both lists are deleted by the QObject base of this object.
    FTypeMappings->setParent(this);
    FFileAssociations->setParent(this);
    FTypeMappings->AddObserver({this, &TStelvaneBaseSettings::TypeMappingsNotify});
    FFileAssociations->AddObserver({this, &TStelvaneBaseSettings::FileAssociationsNotify});
    // The fields are written directly, so construction announces none of these values; SetDefaults
    // goes through the setters instead.
    FRememberOpenDatabases = true;
    FUseDefaultAlias = true;
    FCapitalization = cpUpperCase;
    FQuoteChars = qcBrackets;
    FCheckUpdateDays = 14;
    FSortDatabases = false;
    FOpenExportedFile = false;
    // Needs no sorting, as the built-in list already stands in the order that
    // SetDefaultDBExtensions would give it.
    FDefaultDBExtensions = BuiltInDBExtensions();
}

TStelvaneBaseSettings::~TStelvaneBaseSettings()
{
    // The lists outlive this destructor's body, because child objects are deleted in the QObject
    // base. Without the removal, a notification sent during their own destruction would call into
    // an object whose derived part is gone.
    FTypeMappings->RemoveObserver({this, &TStelvaneBaseSettings::TypeMappingsNotify});
    FFileAssociations->RemoveObserver({this, &TStelvaneBaseSettings::FileAssociationsNotify});
}

QStringList TStelvaneBaseSettings::BuiltInDBExtensions()
{
    return {QStringLiteral(".db"), QStringLiteral(".db3"), QStringLiteral(".dbsqlite"),
            QStringLiteral(".sqlite"), QStringLiteral(".sqlite3")};
}

// Resets through the setters, so a reset takes the same path as any other change of an option.
// Options not named here, such as the recent lists and the page setups, keep their values.
void TStelvaneBaseSettings::SetDefaults()
{
    SetAutoRefreshData(true);
    SetRememberOpenDatabases(true);
    SetUseDefaultAlias(true);
    SetCapitalization(cpUpperCase);
    SetQuoteChars(qcBrackets);
    SetRestoreQuotingStyle(false);
    SetTableRestructureMode(trmAlterTable);
    SetCheckUpdateDays(14);
    SetCodeCompletionEnabled(true);
    SetCodeCompletionAutoInvoke(true);
    SetCodeCompletionDelay(1000);
    SetCodeTemplateEnabled(true);
    SetCodeTemplates(DefaultCodeTemplates());
    SetLanguage(QStringLiteral("English"));
    SetRememberEncryptionKeys(false);
    // Nothing is announced by hand here; that is left to the list's own notifications, which
    // arrive in TypeMappingsNotify.
    FTypeMappings->Assign(Jorv::DbCommon::DefaultTypeMappings());
    FTypeMappings->Sort();
    SetDefaultFieldsQuietly();
    // Leaves out the extensions that come from file associations until RebuildDefaultDBExtensions
    // runs again.
    SetDefaultDBExtensions(BuiltInDBExtensions());
}

void TStelvaneBaseSettings::SetDefaultFieldsQuietly()
{
    // A freshly built settings object supplies the defaults, so they are defined in one place. The
    // values go straight into the fields and no listener is told.
    const Jorv::SQLite3::TSQLiteStorageSettings storage;
    FAutoInstallGenericCollations = false;
    FTimeType = storage.TimeType;
    FNumTimeType = storage.NumTimeType;
    FGuidType = storage.GuidType;
    FBooleanTrueValues = storage.BooleanTrueValues;
    FBooleanFalseValues = storage.BooleanFalseValues;
}

// ---------------------------------------------------------------- key/value store

QString TStelvaneBaseSettings::GetValues(const QString &key) const
{
    // A missing key and a line without an equals sign both give an empty result. Otherwise the
    // value is all that follows the first equals sign, further ones included.
    const qsizetype index = keyValueLineOf(FStoredValues, key);
    if (index < 0)
        return {};
    const QString &line = FStoredValues.at(index);
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.mid(equals + 1);
}

void TStelvaneBaseSettings::SetValues(const QString &key, const QString &value)
{
    // The change is made in a copy, so that SetField receives the old lines and the new ones side
    // by side; editing the field itself would leave no difference to see.
    QStringList lines = FStoredValues;
    const qsizetype index = keyValueLineOf(lines, key);
    // An empty value deletes the key's line, so no key is ever stored here with an empty value.
    if (value.isEmpty()) {
        if (index >= 0)
            lines.removeAt(index);
    } else if (index >= 0) {
        // The line keeps its place but takes the spelling of this call: over "Theme=dark", the key
        // "theme" with "light" leaves "theme=light".
        lines[index] = key + u'=' + value;
    } else {
        lines.append(key + u'=' + value);
    }
    SetStoredValues(lines);
}

void TStelvaneBaseSettings::SetStoredValues(const QStringList &lines)
{
    // The name handed over is "Values", not the name of the setter, and listeners have to match
    // that one.
    SetField(FStoredValues, lines, QStringLiteral("Values"));
}

void TStelvaneBaseSettings::SetStoredProperties(const QStringList &lines)
{
    // Replaces the whole list without merging, so the caller must pass every line it wants to
    // keep.
    SetField(FStoredProperties, lines, QStringLiteral("Properties"));
}

// ---------------------------------------------------------------- options

void TStelvaneBaseSettings::SetLanguage(const QString &value)
{
    // The name is plain text that the compiler does not check against the property, so renaming an
    // option means changing both; the same holds for the setters that follow.
    SetField(FLanguage, value, QStringLiteral("Language"));
}

void TStelvaneBaseSettings::SetGridPageSetup(const QString &value)
{
    SetField(FGridPageSetup, value, QStringLiteral("GridPageSetup"));
}

void TStelvaneBaseSettings::SetEditorPageSetup(const QString &value)
{
    SetField(FEditorPageSetup, value, QStringLiteral("EditorPageSetup"));
}

void TStelvaneBaseSettings::SetRememberOpenDatabases(bool value)
{
    SetField(FRememberOpenDatabases, value, QStringLiteral("RememberOpenDatabases"));
}

void TStelvaneBaseSettings::SetRememberEncryptionKeys(bool value)
{
    SetField(FRememberEncryptionKeys, value, QStringLiteral("RememberEncryptionKeys"));
}

void TStelvaneBaseSettings::SetSortDatabases(bool value)
{
    SetField(FSortDatabases, value, QStringLiteral("SortDatabases"));
}

void TStelvaneBaseSettings::SetOpenExportedFile(bool value)
{
    SetField(FOpenExportedFile, value, QStringLiteral("OpenExportedFile"));
}

void TStelvaneBaseSettings::SetUseDefaultAlias(bool value)
{
    SetField(FUseDefaultAlias, value, QStringLiteral("UseDefaultAlias"));
}

void TStelvaneBaseSettings::SetOpenDatabasesAsReadOnly(bool value)
{
    SetField(FOpenDatabasesAsReadOnly, value, QStringLiteral("OpenDatabasesAsReadOnly"));
}

void TStelvaneBaseSettings::SetAlwaysShowOpenOptionsDialog(bool value)
{
    SetField(FAlwaysShowOpenOptionsDialog, value, QStringLiteral("AlwaysShowOpenOptionsDialog"));
}

void TStelvaneBaseSettings::SetCapitalization(TCapitalization value)
{
    SetField(FCapitalization, value, QStringLiteral("Capitalization"));
}

void TStelvaneBaseSettings::SetQuoteChars(TQuoteChars value)
{
    SetField(FQuoteChars, value, QStringLiteral("QuoteChars"));
}

void TStelvaneBaseSettings::SetRestoreQuotingStyle(bool value)
{
    SetField(FRestoreQuotingStyle, value, QStringLiteral("RestoreQuotingStyle"));
}

void TStelvaneBaseSettings::SetTableRestructureMode(TTableRestructureMode value)
{
    SetField(FTableRestructureMode, value, QStringLiteral("TableRestructureMode"));
}

void TStelvaneBaseSettings::SetDefaultEncryptionKey(const QString &value)
{
    SetField(FDefaultEncryptionKey, value, QStringLiteral("DefaultEncryptionKey"));
}

void TStelvaneBaseSettings::SetSQLiteLibrary(const QString &value)
{
    SetField(FSQLiteLibrary, value, QStringLiteral("SQLiteLibrary"));
}

void TStelvaneBaseSettings::SetShowRecordNumbers(bool value)
{
    SetField(FShowRecordNumbers, value, QStringLiteral("ShowRecordNumbers"));
}

void TStelvaneBaseSettings::SetShowRowid(bool value)
{
    SetField(FShowRowid, value, QStringLiteral("ShowRowid"));
}

void TStelvaneBaseSettings::SetAutoRefreshData(bool value)
{
    SetField(FAutoRefreshData, value, QStringLiteral("AutoRefreshData"));
}

void TStelvaneBaseSettings::SetRecentDatabases(const QStringList &value)
{
    // The list is taken as it comes: its order, length and repeats are up to the caller, unlike
    // the extensions in SetDefaultDBExtensions.
    SetField(FRecentDatabases, value, QStringLiteral("RecentDatabases"));
}

void TStelvaneBaseSettings::SetRecentSQLScripts(const QStringList &value)
{
    SetField(FRecentSQLScripts, value, QStringLiteral("RecentSQLScripts"));
}

void TStelvaneBaseSettings::SetRecentScripts(const QStringList &value)
{
    SetField(FRecentScripts, value, QStringLiteral("RecentScripts"));
}

void TStelvaneBaseSettings::SetCodeCompletionEnabled(bool value)
{
    SetField(FCodeCompletionEnabled, value, QStringLiteral("CodeCompletionEnabled"));
}

void TStelvaneBaseSettings::SetCodeCompletionAutoInvoke(bool value)
{
    SetField(FCodeCompletionAutoInvoke, value, QStringLiteral("CodeCompletionAutoInvoke"));
}

void TStelvaneBaseSettings::SetCodeCompletionDelay(int value)
{
    SetField(FCodeCompletionDelay, value, QStringLiteral("CodeCompletionDelay"));
}

void TStelvaneBaseSettings::SetCodeTemplateEnabled(bool value)
{
    SetField(FCodeTemplateEnabled, value, QStringLiteral("CodeTemplateEnabled"));
}

void TStelvaneBaseSettings::SetCodeTemplates(const QString &value)
{
    // Stores the text alone and makes no call to the process's TAutoComplete.
    SetField(FCodeTemplates, value, QStringLiteral("CodeTemplates"));
}

void TStelvaneBaseSettings::SetAutoInstallGenericCollations(bool value)
{
    // This field and the five storage options after it are also written by
    // SetDefaultFieldsQuietly, which bypasses these setters. Work added to one of them would not
    // run for the defaults.
    SetField(FAutoInstallGenericCollations, value, QStringLiteral("AutoInstallGenericCollations"));
}

void TStelvaneBaseSettings::SetTimeType(TTimeType value)
{
    SetField(FTimeType, value, QStringLiteral("TimeType"));
}

void TStelvaneBaseSettings::SetNumTimeType(TNumTimeType value)
{
    SetField(FNumTimeType, value, QStringLiteral("NumTimeType"));
}

void TStelvaneBaseSettings::SetGuidType(TGuidType value)
{
    SetField(FGuidType, value, QStringLiteral("GuidType"));
}

void TStelvaneBaseSettings::SetBooleanTrueValues(const QString &value)
{
    SetField(FBooleanTrueValues, value, QStringLiteral("BooleanTrueValues"));
}

void TStelvaneBaseSettings::SetBooleanFalseValues(const QString &value)
{
    SetField(FBooleanFalseValues, value, QStringLiteral("BooleanFalseValues"));
}

void TStelvaneBaseSettings::SetCheckUpdateDays(int value)
{
    // Negative numbers become 0 before SetField sees them, so -5 over a stored 0 hands over the
    // value already held.
    SetField(FCheckUpdateDays, std::max(value, 0), QStringLiteral("CheckUpdateDays"));
}

void TStelvaneBaseSettings::SetDefaultDBExtensions(const QStringList &value)
{
    // Sorted and freed of repeats before SetField sees it, so a list that differs from the stored
    // one merely in order arrives equal to it.
    SetField(FDefaultDBExtensions, sortedDBExtensions(value), QStringLiteral("DefaultDBExtensions"));
}

void TStelvaneBaseSettings::SetTypeMappings(const Jorv::DbCommon::TDLTypeMappingsExt &value)
{
    // The caller may pass the very list held here, so identity is tested first and equal contents
    // after it; either way nothing is copied or announced.
    if (&value == FTypeMappings || Jorv::System::SameObjectProperties(&value, FTypeMappings))
        return;
    // The contents are copied into the existing object, which keeps its observers and stays valid
    // for whoever holds a pointer to it.
    FTypeMappings->Assign(value);
    NotifyPropertyChanged(QStringLiteral("TypeMappings"));
}

void TStelvaneBaseSettings::SetFileAssociations(const TFileAssociationList &value)
{
    // There is no comparison here, so equal contents are copied and announced too. Rebuilding the
    // extensions is left to FileAssociationsNotify.
    FFileAssociations->CopyFrom(value);
    NotifyPropertyChanged(QStringLiteral("FileAssociations"));
}

void TStelvaneBaseSettings::TypeMappingsNotify(Jorv::System::TJorvObjectListBase *, QObject *,
                                               Jorv::System::TJorvCollectionNotification action)
{
    // Other actions are not announced from here.
    if (action == Jorv::System::vnModified || action == Jorv::System::vnListModified)
        NotifyPropertyChanged(QStringLiteral("TypeMappings"));
}

void TStelvaneBaseSettings::FileAssociationsNotify(Jorv::System::TJorvObjectListBase *,
                                                   QObject *,
                                                   Jorv::System::TJorvCollectionNotification action)
{
    if (action == Jorv::System::vnModified || action == Jorv::System::vnListModified)
        NotifyPropertyChanged(QStringLiteral("FileAssociations"));
    // Stands outside the condition, so the extensions are rebuilt on every action, including those
    // that are not announced as a change of the associations.
    RebuildDefaultDBExtensions();
}

void TStelvaneBaseSettings::RebuildDefaultDBExtensions()
{
    // Starts from the built-in list rather than the current one, so the extension of a removed
    // association disappears. The built-in entries come first and win over a repeat: an
    // association for ".DB" leaves ".db" as it is.
    QStringList extensions = BuiltInDBExtensions();
    for (qsizetype i = 0; i < FFileAssociations->Count(); ++i)
        extensions.append(FFileAssociations->Items(i)->Extension());
    SetDefaultDBExtensions(extensions);
}

} // namespace Stelvane
