// The data transfer wizard's remembered choices: one "name=value" line per remembered
// control in the settings' DataTransferWizardState, after a version line.
//
// The connection string may hold a password. It never reaches the settings in the
// clear: it is kept in the desktop's secret store under a random handle, and the line
// holds transferKeyRingPrefix and the handle, the form in which the settings file keeps
// remembered database keys. When no secret store answers, the line is left out and
// the string is asked for again. A plain string in an older state is still taken.

#include "View/DataTransferWizard.h"

#include "Common/SecretStore.h"
#include "Common/Settings.h"
#include "Controls/ComboBox.h"
#include "Controls/Edit.h"
#include "Controls/RadioButton.h"
#include "Controls/ToggleSwitch.h"
#include "System/Logging.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace Stelvane {

namespace {

const QString transferStateVersionName = QStringLiteral("StateVersion");
const QString transferKeyRingPrefix = QStringLiteral("{StelvaneKeyring}");
constexpr int transferKeyRingHandleSize = 16;

// A whole number (0 false, any other true), or true or false in any letter case.
bool ReadTransferStateBoolean(const QString &value, bool &result)
{
    bool number = false;
    const qlonglong n = value.trimmed().toLongLong(&number);
    if (number) {
        result = n != 0;
        return true;
    }
    if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        result = true;
        return true;
    }
    if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        result = false;
        return true;
    }
    return false;
}

QString TransferStateLineName(const QString &line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? line : line.left(equals);
}

QString TransferStateLineValue(const QString &line)
{
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    return equals < 0 ? QString() : line.mid(equals + 1);
}

} // namespace

QString TDataTransferWizardForm::ProtectConnectionString(const QString &text)
{
    QString reason;
    if (text.isEmpty()) {
        if (!FConnectionSecretHandle.isEmpty() && FSecretStore->DeleteSecret(FConnectionSecretHandle, &reason))
            FConnectionSecretHandle.clear();
        return {};
    }
    QString handle = FConnectionSecretHandle;
    if (handle.isEmpty()) {
        QByteArray bytes(transferKeyRingHandleSize, Qt::Uninitialized);
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
        handle = QString::fromLatin1(bytes.toBase64());
    }
    if (!FSecretStore->WriteSecret(handle, text, &reason)) {
        Jorv::System::TLogging::Log(
            QStringLiteral("Data transfer connection string not remembered, it will be asked for again: %1")
                .arg(reason));
        return {};
    }
    FConnectionSecretHandle = handle;
    return transferKeyRingPrefix + handle;
}

QString TDataTransferWizardForm::UnprotectConnectionString(const QString &stored)
{
    if (!stored.startsWith(transferKeyRingPrefix))
        return stored;
    const QString handle = stored.mid(transferKeyRingPrefix.size());
    const auto decoded = QByteArray::fromBase64Encoding(handle.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != transferKeyRingHandleSize)
        return {};
    QString secret;
    QString reason;
    if (FSecretStore->ReadSecret(handle, secret, &reason) != TSecretStatus::Found)
        return {};
    FConnectionSecretHandle = handle;
    return secret;
}

QStringList TDataTransferWizardForm::StateLines()
{
    QStringList lines{transferStateVersionName + QStringLiteral("=2")};
    for (QWidget *control : FRemembered) {
        const QString name = control->objectName();
        if (auto *toggle = qobject_cast<Jorv::Controls::TJorvToggleSwitch *>(control)) {
            lines << name + (toggle->isChecked() ? QStringLiteral("=-1") : QStringLiteral("=0"));
        } else if (auto *radio = qobject_cast<Jorv::Controls::TJorvRadioButton *>(control)) {
            if (radio->isChecked())
                lines << name + QStringLiteral("=1");
        } else if (auto *edit = qobject_cast<Jorv::Controls::TJorvEdit *>(control)) {
            if (edit == FSourceADOConnectionEdit) {
                const QString stored = ProtectConnectionString(edit->text());
                if (!stored.isEmpty())
                    lines << name + QLatin1Char('=') + stored;
            } else if (!edit->text().isEmpty()) {
                lines << name + QLatin1Char('=') + edit->text();
            }
        } else if (auto *list = qobject_cast<Jorv::Controls::TJorvComboBox *>(control)) {
            if (!list->currentText().isEmpty())
                lines << name + QLatin1Char('=') + list->currentText();
        }
    }
    return lines;
}

void TDataTransferWizardForm::ApplyStateLines(QStringList lines)
{
    int version = 1;
    for (const QString &line : std::as_const(lines))
        if (TransferStateLineName(line) == transferStateVersionName) {
            bool ok = false;
            const int read = TransferStateLineValue(line).trimmed().toInt(&ok);
            version = ok ? read : 1;
            break;
        }
    // A first-version state does not decide this switch: it keeps its default.
    if (version < 2)
        lines.removeIf([](const QString &line) {
            return TransferStateLineName(line) == QLatin1String("OptionsPrefixIndexNameCheckBox");
        });

    for (const QString &line : std::as_const(lines)) {
        const QString name = TransferStateLineName(line);
        const QString value = TransferStateLineValue(line);
        QWidget *control = nullptr;
        for (QWidget *candidate : FRemembered)
            if (candidate->objectName() == name) {
                control = candidate;
                break;
            }
        if (!control)
            continue;
        bool on = false;
        const bool isBoolean = ReadTransferStateBoolean(value, on);
        if (auto *toggle = qobject_cast<Jorv::Controls::TJorvToggleSwitch *>(control)) {
            if (isBoolean) {
                toggle->setChecked(on);
                ChoiceChanged();
            }
        } else if (auto *radio = qobject_cast<Jorv::Controls::TJorvRadioButton *>(control)) {
            if (!isBoolean || on)
                radio->setChecked(true);
        } else if (auto *edit = qobject_cast<Jorv::Controls::TJorvEdit *>(control)) {
            edit->setText(edit == FSourceADOConnectionEdit ? UnprotectConnectionString(value) : value);
        } else if (auto *list = qobject_cast<Jorv::Controls::TJorvComboBox *>(control)) {
            list->setCurrentIndex(list->findText(value, Qt::MatchExactly));
        }
    }
}

void TDataTransferWizardForm::SaveState()
{
    StelvaneSettings().SetDataTransferWizardState(StateLines());
}

} // namespace Stelvane
