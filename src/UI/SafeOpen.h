#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace Jorv::UI {

// Opens links that came from outside the program (cell text, file contents) without
// letting them name a local file, a network share or a program handler: only http,
// https and mailto URLs with the parts they need are handed to the desktop.
//
// The URL a text's link stands for: its first token that starts with "http://",
// "https://", "mailto:" or "www." (any letter case; "www." gets "http://" in front),
// cut at the first blank, quote or angle bracket; an invalid URL when there is none.
QUrl FindLinkUrl(const QString &Text);

// Whether Url is one that SafeOpenUrl hands on: http or https with a host, or mailto
// with an address.
bool IsSafeUrl(const QUrl &Url);

// Hands a safe URL to the desktop (QDesktopServices::openUrl); false, and nothing
// opened, for any other.
bool SafeOpenUrl(const QUrl &Url);

// What SafeOpenUrl calls for a URL that passed the check; tests put their own in place.
// An empty function puts the desktop's back.
using TUrlOpener = std::function<bool(const QUrl &)>;
void SetUrlOpener(TUrlOpener Opener);

} // namespace Jorv::UI
