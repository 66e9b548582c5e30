#pragma once

#include <QChar>
#include <QtGlobal>
#include <QString>
#include <QStringView>

namespace Jorv::Data {

// Whether Text matches Pattern, in which Many stands for any run of characters (none
// too) and One for exactly one character; every pair of single quotes in Pattern
// stands for one quote. Letter case does not matter unless Case says it does.
bool LikeMatch(const QString &Text, const QString &Pattern, QChar Many, QChar One,
               Qt::CaseSensitivity Case = Qt::CaseInsensitive);

// The matcher behind LikeMatch, without the quote pairs. Escape makes the character
// after it a literal one; QChar() means no escape character.
bool MatchLikePattern(QStringView Text, QStringView Pattern, QChar Many, QChar One,
                      QChar Escape, Qt::CaseSensitivity Case = Qt::CaseInsensitive);

} // namespace Jorv::Data
