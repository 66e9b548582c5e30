/*
 * Keeps the options in memory and offers them in two ways: through the settings interface for
 * typed callers, and as Qt properties for code that works by name. SetField is the shared path of
 * a scalar change: it compares, stores, then announces. The type mappings and file associations
 * are objects that callers may edit in place, so their changes arrive through the two notify
 * handlers instead. The constructor has to create both objects before a reader is called, because
 * the reference readers dereference the pointers.
 */
#pragma once

#include "Common/BaseSettingsIntf.h"
#include "Common/FileAssociations.h"
#include "Binding/PersistedPropertiesIntf.h"
#include "Data/DbCommon/TypeMappingExt.h"
#include "System/CollectionsCommon.h"
#include "System/NotifyProperty.h"
#include "UI/KeyValueSettingsIntf.h"

#include <QString>
#include <QStringList>

namespace Stelvane {

using Jorv::SQLite3::TGuidType;
using Jorv::SQLite3::TNumTimeType;
using Jorv::SQLite3::TTimeType;

// The options of the data layer and the SQL tools, and the free key/value store. Every
// writer of a scalar stores and announces the option's name only when the value
// changes; owned lists announce their own changes under the option's name.
class TStelvaneBaseSettings : public Jorv::System::TNotifyPropertyChanged,
                              public Jorv::UI::IKeyValueSettings,
                              public IStelvaneBaseSettings,
                              public Jorv::Binding::IPersistedProperties
{
    Q_OBJECT
    Q_PROPERTY(QString Language READ Language WRITE SetLanguage)
    Q_PROPERTY(QString GridPageSetup READ GridPageSetup WRITE SetGridPageSetup)
    Q_PROPERTY(QString EditorPageSetup READ EditorPageSetup WRITE SetEditorPageSetup)
    Q_PROPERTY(QStringList StoredProperties READ StoredProperties WRITE SetStoredProperties)
    Q_PROPERTY(QStringList StoredValues READ StoredValues WRITE SetStoredValues)
    Q_PROPERTY(bool RememberOpenDatabases READ RememberOpenDatabases WRITE SetRememberOpenDatabases)
    Q_PROPERTY(bool RememberEncryptionKeys READ RememberEncryptionKeys WRITE SetRememberEncryptionKeys)
    Q_PROPERTY(bool SortDatabases READ SortDatabases WRITE SetSortDatabases)
    Q_PROPERTY(bool OpenExportedFile READ OpenExportedFile WRITE SetOpenExportedFile)
    Q_PROPERTY(bool UseDefaultAlias READ UseDefaultAlias WRITE SetUseDefaultAlias)
    Q_PROPERTY(bool OpenDatabasesAsReadOnly READ OpenDatabasesAsReadOnly WRITE SetOpenDatabasesAsReadOnly)
    Q_PROPERTY(bool AlwaysShowOpenOptionsDialog READ AlwaysShowOpenOptionsDialog WRITE SetAlwaysShowOpenOptionsDialog)
    Q_PROPERTY(Stelvane::BaseSettingsEnums::TCapitalization Capitalization READ Capitalization WRITE SetCapitalization)
    Q_PROPERTY(Stelvane::BaseSettingsEnums::TQuoteChars QuoteChars READ QuoteChars WRITE SetQuoteChars)
    Q_PROPERTY(bool RestoreQuotingStyle READ RestoreQuotingStyle WRITE SetRestoreQuotingStyle)
    Q_PROPERTY(Stelvane::BaseSettingsEnums::TTableRestructureMode TableRestructureMode READ TableRestructureMode WRITE SetTableRestructureMode)
    Q_PROPERTY(QString DefaultEncryptionKey READ DefaultEncryptionKey WRITE SetDefaultEncryptionKey)
    Q_PROPERTY(QString SQLiteLibrary READ SQLiteLibrary WRITE SetSQLiteLibrary)
    Q_PROPERTY(Jorv::DbCommon::TDLTypeMappingsExt *TypeMappings READ TypeMappingsObject)
    Q_PROPERTY(int CheckUpdateDays READ CheckUpdateDays WRITE SetCheckUpdateDays)
    Q_PROPERTY(bool ShowRecordNumbers READ ShowRecordNumbers WRITE SetShowRecordNumbers)
    Q_PROPERTY(bool ShowRowid READ ShowRowid WRITE SetShowRowid)
    Q_PROPERTY(bool AutoRefreshData READ AutoRefreshData WRITE SetAutoRefreshData)
    Q_PROPERTY(QStringList RecentDatabases READ RecentDatabases WRITE SetRecentDatabases)
    Q_PROPERTY(QStringList RecentSQLScripts READ RecentSQLScripts WRITE SetRecentSQLScripts)
    Q_PROPERTY(QStringList RecentScripts READ RecentScripts WRITE SetRecentScripts)
    Q_PROPERTY(QStringList DefaultDBExtensions READ DefaultDBExtensions WRITE SetDefaultDBExtensions)
    Q_PROPERTY(Stelvane::TFileAssociationList *FileAssociations READ FileAssociationsObject)
    Q_PROPERTY(bool CodeCompletionEnabled READ CodeCompletionEnabled WRITE SetCodeCompletionEnabled)
    Q_PROPERTY(bool CodeCompletionAutoInvoke READ CodeCompletionAutoInvoke WRITE SetCodeCompletionAutoInvoke)
    Q_PROPERTY(int CodeCompletionDelay READ CodeCompletionDelay WRITE SetCodeCompletionDelay)
    Q_PROPERTY(bool CodeTemplateEnabled READ CodeTemplateEnabled WRITE SetCodeTemplateEnabled)
    Q_PROPERTY(QString CodeTemplates READ CodeTemplates WRITE SetCodeTemplates)
    Q_PROPERTY(bool AutoInstallGenericCollations READ AutoInstallGenericCollations WRITE SetAutoInstallGenericCollations)
    Q_PROPERTY(Jorv::SQLite3::StorageTypes::TTimeType TimeType READ TimeType WRITE SetTimeType)
    Q_PROPERTY(Jorv::SQLite3::StorageTypes::TNumTimeType NumTimeType READ NumTimeType WRITE SetNumTimeType)
    Q_PROPERTY(Jorv::SQLite3::StorageTypes::TGuidType GuidType READ GuidType WRITE SetGuidType)
    Q_PROPERTY(QString BooleanTrueValues READ BooleanTrueValues WRITE SetBooleanTrueValues)
    Q_PROPERTY(QString BooleanFalseValues READ BooleanFalseValues WRITE SetBooleanFalseValues)

public:
    // Q_INVOKABLE puts the constructor into the meta-object, so QMetaObject::newInstance can
    // create the settings from the class alone. Without it, newInstance returns null.
    Q_INVOKABLE TStelvaneBaseSettings();
    ~TStelvaneBaseSettings() override;

    // The defaults of the options that Reset restores, in a fixed order.
    virtual void SetDefaults();

    // IKeyValueSettings
    QString GetValues(const QString &key) const override;
    void SetValues(const QString &key, const QString &value) override;

    // IPersistedProperties
    QStringList StoredProperties() const override { return FStoredProperties; }
    void SetStoredProperties(const QStringList &lines) override;

    // Hands out a reference, unlike StoredProperties, which returns a copy. The reference shows
    // later changes to the list, so copy it first if the old lines are still needed after
    // SetStoredValues.
    const QStringList &StoredValues() const { return FStoredValues; }
    // Belongs to none of the interfaces: code that holds only an interface pointer reaches these
    // lines through the StoredValues property.
    void SetStoredValues(const QStringList &lines);

    // IStelvaneBaseSettings
    QString Language() const override { return FLanguage; }
    // The Qt property and the interface call the same virtual writer, here and for the options
    // below. An override in a derived class therefore also takes effect when the property is set
    // by name.
    void SetLanguage(const QString &value) override;
    QString GridPageSetup() const override { return FGridPageSetup; }
    void SetGridPageSetup(const QString &value) override;
    QString EditorPageSetup() const override { return FEditorPageSetup; }
    void SetEditorPageSetup(const QString &value) override;
    bool RememberOpenDatabases() const override { return FRememberOpenDatabases; }
    void SetRememberOpenDatabases(bool value) override;
    bool RememberEncryptionKeys() const override { return FRememberEncryptionKeys; }
    void SetRememberEncryptionKeys(bool value) override;
    bool SortDatabases() const override { return FSortDatabases; }
    void SetSortDatabases(bool value) override;
    bool OpenExportedFile() const override { return FOpenExportedFile; }
    void SetOpenExportedFile(bool value) override;
    bool UseDefaultAlias() const override { return FUseDefaultAlias; }
    void SetUseDefaultAlias(bool value) override;
    bool OpenDatabasesAsReadOnly() const override { return FOpenDatabasesAsReadOnly; }
    void SetOpenDatabasesAsReadOnly(bool value) override;
    bool AlwaysShowOpenOptionsDialog() const override { return FAlwaysShowOpenOptionsDialog; }
    void SetAlwaysShowOpenOptionsDialog(bool value) override;
    TCapitalization Capitalization() const override { return FCapitalization; }
    void SetCapitalization(TCapitalization value) override;
    TQuoteChars QuoteChars() const override { return FQuoteChars; }
    void SetQuoteChars(TQuoteChars value) override;
    bool RestoreQuotingStyle() const override { return FRestoreQuotingStyle; }
    void SetRestoreQuotingStyle(bool value) override;
    TTableRestructureMode TableRestructureMode() const override { return FTableRestructureMode; }
    void SetTableRestructureMode(TTableRestructureMode value) override;
    QString DefaultEncryptionKey() const override { return FDefaultEncryptionKey; }
    void SetDefaultEncryptionKey(const QString &value) override;
    QString SQLiteLibrary() const override { return FSQLiteLibrary; }
    void SetSQLiteLibrary(const QString &value) override;
    bool ShowRecordNumbers() const override { return FShowRecordNumbers; }
    void SetShowRecordNumbers(bool value) override;
    bool ShowRowid() const override { return FShowRowid; }
    void SetShowRowid(bool value) override;
    bool AutoRefreshData() const override { return FAutoRefreshData; }
    void SetAutoRefreshData(bool value) override;
    // The list comes back by value, so appending to the result leaves the settings as they were.
    // To add an entry, read the list, edit the copy and pass the whole list to SetRecentDatabases.
    QStringList RecentDatabases() const override { return FRecentDatabases; }
    void SetRecentDatabases(const QStringList &value) override;
    QStringList RecentSQLScripts() const override { return FRecentSQLScripts; }
    void SetRecentSQLScripts(const QStringList &value) override;
    QStringList RecentScripts() const override { return FRecentScripts; }
    void SetRecentScripts(const QStringList &value) override;
    bool CodeCompletionEnabled() const override { return FCodeCompletionEnabled; }
    void SetCodeCompletionEnabled(bool value) override;
    bool CodeCompletionAutoInvoke() const override { return FCodeCompletionAutoInvoke; }
    void SetCodeCompletionAutoInvoke(bool value) override;
    int CodeCompletionDelay() const override { return FCodeCompletionDelay; }
    void SetCodeCompletionDelay(int value) override;
    bool CodeTemplateEnabled() const override { return FCodeTemplateEnabled; }
    void SetCodeTemplateEnabled(bool value) override;
    QString CodeTemplates() const override { return FCodeTemplates; }
    void SetCodeTemplates(const QString &value) override;
    bool AutoInstallGenericCollations() const override { return FAutoInstallGenericCollations; }
    void SetAutoInstallGenericCollations(bool value) override;
    // The short type name comes from the using declarations above, while the property spells out
    // the StorageTypes scope. Both must name the same enumeration, because the generated property
    // code assigns one to the other.
    TTimeType TimeType() const override { return FTimeType; }
    void SetTimeType(TTimeType value) override;
    TNumTimeType NumTimeType() const override { return FNumTimeType; }
    void SetNumTimeType(TNumTimeType value) override;
    TGuidType GuidType() const override { return FGuidType; }
    void SetGuidType(TGuidType value) override;
    // The words come back as one string with their separators still in it; splitting them is left
    // to the reader.
    QString BooleanTrueValues() const override { return FBooleanTrueValues; }
    void SetBooleanTrueValues(const QString &value) override;
    QString BooleanFalseValues() const override { return FBooleanFalseValues; }
    void SetBooleanFalseValues(const QString &value) override;

    // Gives the live list, not a snapshot. An edit through this reference bypasses SetTypeMappings
    // and SetField, so TypeMappingsNotify is the way the settings learn of it.
    Jorv::DbCommon::TDLTypeMappingsExt &TypeMappings() override { return *FTypeMappings; }
    void SetTypeMappings(const Jorv::DbCommon::TDLTypeMappingsExt &value) override;
    // The same object as TypeMappings gives, as a pointer, because a Qt property cannot have a
    // reference type. The property has no WRITE part, so code working by name can change the
    // contents of the list but cannot put another list in its place. The method is const, yet the
    // list it returns can be changed.
    Jorv::DbCommon::TDLTypeMappingsExt *TypeMappingsObject() const { return FTypeMappings; }
    // Negative values store 0.
    int CheckUpdateDays() const override { return FCheckUpdateDays; }
    void SetCheckUpdateDays(int value) override;
    // Sorted and without duplicates, letter case aside.
    QStringList DefaultDBExtensions() const override { return FDefaultDBExtensions; }
    void SetDefaultDBExtensions(const QStringList &value) override;
    TFileAssociationList &FileAssociations() override { return *FFileAssociations; }
    void SetFileAssociations(const TFileAssociationList &value) override;
    // The pointer form for the FileAssociations property, under the same terms as
    // TypeMappingsObject: the settings keep ownership, so the caller must not delete the list.
    TFileAssociationList *FileAssociationsObject() const { return FFileAssociations; }

    // The five extensions that database files have whatever the associations say.
    static QStringList BuiltInDBExtensions();

protected:
    // The compare, store and announce step for one field, open to derived classes for fields of
    // their own. T is deduced from both the field and the value, so the two must have exactly the
    // same type; a string literal for a QString field does not compile. With a field of 14,
    // passing 14 does nothing, while passing 7 stores 7 and announces propertyName once.
    template <class T>
    void SetField(T &field, const T &value, const QString &propertyName)
    {
        // Equality is that of the type: strings differ by letter case, and lists also differ by
        // order. Returning here also ends a loop in which a listener writes the same value back.
        // It covers a value that refers to the field itself too.
        if (field == value)
            return;
        // Stored before the announcement, so that a listener that reads the option back gets the
        // new value.
        field = value;
        NotifyPropertyChanged(propertyName);
    }

    // Fields that SetDefaults gives without an announcement.
    void SetDefaultFieldsQuietly();

private:
    // Takes the list, the item concerned and the kind of change. In-place edits of the mappings
    // never pass through SetField, so without this handler listeners would miss them.
    void TypeMappingsNotify(Jorv::System::TJorvObjectListBase *sender, QObject *item,
                            Jorv::System::TJorvCollectionNotification action);
    // The counterpart of TypeMappingsNotify for the file associations. It is a separate method
    // because each list is announced under its own option name.
    void FileAssociationsNotify(Jorv::System::TJorvObjectListBase *sender, QObject *item,
                                Jorv::System::TJorvCollectionNotification action);
    void RebuildDefaultDBExtensions();

    QStringList FStoredProperties;
    QStringList FStoredValues;
    // Starts at 14 without an announcement, as member initializers do not go through a writer.
    int FCheckUpdateDays = 14;
    QStringList FDefaultDBExtensions;
    // A raw pointer without an initializer, so its value is indeterminate until the constructor
    // sets it. The settings are a QObject and cannot be copied, so two settings objects never come
    // to share one list through a copy.
    Jorv::DbCommon::TDLTypeMappingsExt *FTypeMappings; // Owned.
    TFileAssociationList *FFileAssociations;          // Owned.
    QString FLanguage;
    QString FGridPageSetup;
    QString FEditorPageSetup;
    // The flags need a starting value even if a default is given later, because SetField reads the
    // old value before it stores the new one.
    bool FRememberOpenDatabases = false;
    bool FRememberEncryptionKeys = false;
    bool FSortDatabases = false;
    bool FOpenExportedFile = false;
    bool FUseDefaultAlias = false;
    bool FOpenDatabasesAsReadOnly = false;
    bool FAlwaysShowOpenOptionsDialog = false;
    // Empty braces give the enumerator with the value 0, here cpUpperCase. Reordering the
    // enumeration would change this starting value.
    TCapitalization FCapitalization{};
    // Starts as qcDoubleQuotes, the first enumerator.
    TQuoteChars FQuoteChars{};
    bool FRestoreQuotingStyle = false;
    // Starts as trmAlterTable, the first enumerator.
    TTableRestructureMode FTableRestructureMode{};
    QString FDefaultEncryptionKey;
    QString FSQLiteLibrary;
    bool FShowRecordNumbers = false;
    bool FShowRowid = false;
    bool FAutoRefreshData = false;
    QStringList FRecentDatabases;
    QStringList FRecentSQLScripts;
    QStringList FRecentScripts;
    bool FCodeCompletionEnabled = false;
    bool FCodeCompletionAutoInvoke = false;
    int FCodeCompletionDelay = 0;
    bool FCodeTemplateEnabled = false;
    QString FCodeTemplates;
    bool FAutoInstallGenericCollations = false;
    // The three storage types start at the value 0 of their enumerations, which keeps the first
    // comparison in SetField well defined.
    TTimeType FTimeType{};
    TNumTimeType FNumTimeType{};
    TGuidType FGuidType{};
    QString FBooleanTrueValues;
    QString FBooleanFalseValues;
};

} // namespace Stelvane
