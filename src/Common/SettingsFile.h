#pragma once

#include <QString>

namespace Stelvane {

class ISecretStore;
class TStelvaneSettings;

// "Settings.json" of the user's settings folder, the one written; and that of the
// common data folder, only ever read.
QString GetSettingsFileName();
QString GetCommonSettingsFileName();

// Answers whether the file exists. When it does, reads it into the settings: whatever
// fits is taken over the values they hold; a file that is not the settings' JSON, or
// of which any member does not fit, is copied aside first. Remembered keys come back
// from the secret store. Raises EInOutError when the file exists but cannot be read.
bool ReadSettingsFile(TStelvaneSettings &settings, const QString &fileName, ISecretStore &secrets);
bool ReadSettingsFile(TStelvaneSettings &settings, const QString &fileName);

// Copies the file to its name followed by ".unreadable-" and the local time as
// "yyyymmdd-hhnnss", over any file of that name; answers the copy's name.
QString CopyUnreadableSettingsFile(const QString &fileName);

// Writes the settings in place of the file in one step: one line of ASCII JSON ended by
// CR LF, every remembered key replaced by the name of its secret-store entry (or by
// nothing when the store does not answer). Raises "Failed to create folder: " with the
// folder, or EInOutError with the system's reason.
void WriteSettingsFile(const TStelvaneSettings &settings, const QString &fileName, ISecretStore &secrets);
void WriteSettingsFile(const TStelvaneSettings &settings, const QString &fileName);

// Reads the user's file, else the common one, with the loading mark set; errors are
// swallowed (the settings keep what they hold); the fixes after loading run in every
// case.
void LoadSettings(TStelvaneSettings &settings, const QString &userFile, const QString &commonFile,
                  ISecretStore &secrets);

// When only the previous major version left settings, asks whether to import them and
// copies them into the user's settings folder on Yes. Answers whether they were copied.
bool OfferSettingsImport();

// The process's settings: the import offer, then LoadSettings on the process's files.
void LoadSettings();
// The process's settings into the user's file.
void SaveSettings();

// The set-up of the process's settings before the main sequence (after the application
// object exists): the query history follows the settings, the file is loaded, and the
// tooltip rules, scroll bars and editors' highlighters take the loaded values.
void SetUpSettings();
// Saves the process's settings as the program ends; a failure is logged. Nothing is
// saved once SkipSavingSettings ran: a second start that handed its arguments over
// must not write its settings over the running copy's file.
void TearDownSettings();
void SkipSavingSettings();

} // namespace Stelvane
