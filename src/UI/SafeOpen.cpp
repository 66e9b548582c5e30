#include "UI/SafeOpen.h"

#include <QDesktopServices>
#include <QRegularExpression>

namespace Jorv::UI {

namespace {

TUrlOpener &urlOpener()
{
    static TUrlOpener opener;
    return opener;
}

} // namespace

QUrl FindLinkUrl(const QString &Text)
{
    // A link starts a token: after the text's start or a blank, a quote or a bracket.
    static const QRegularExpression start(
        QStringLiteral(R"((?:^|[\s"'<(\[])((?:https?://|mailto:|www\.)[^\s"'<>]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = start.match(Text);
    if (!match.hasMatch())
        return {};
    QString token = match.captured(1);
    // Punctuation that ends a sentence is not part of the link.
    while (!token.isEmpty() && QStringLiteral(".,;:!?)]").contains(token.back()))
        token.chop(1);
    if (token.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        token.prepend(QLatin1String("http://"));
    const QUrl url(token, QUrl::StrictMode);
    return IsSafeUrl(url) ? url : QUrl();
}

bool IsSafeUrl(const QUrl &Url)
{
    if (!Url.isValid())
        return false;
    const QString scheme = Url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !Url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return Url.path().contains(u'@');
    return false;
}

bool SafeOpenUrl(const QUrl &Url)
{
    if (!IsSafeUrl(Url))
        return false;
    if (const TUrlOpener &opener = urlOpener())
        return opener(Url);
    return QDesktopServices::openUrl(Url);
}

void SetUrlOpener(TUrlOpener Opener)
{
    urlOpener() = std::move(Opener);
}

} // namespace Jorv::UI
