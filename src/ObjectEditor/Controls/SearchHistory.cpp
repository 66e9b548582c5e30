/*
 * Keeps one list of search texts for the whole process and mirrors it in the key-value settings.
 * Reading and adding both pass through the lazy load, so the settings are read once until the list
 * is forgotten. Adding a non-empty text rewrites the stored array from the list in memory.
 */
#include "ObjectEditor/Controls/SearchHistory.h"

#include "System/Services.h"
#include "UI/KeyValueSettingsIntf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace Jorv::Controls {

namespace {

constexpr qsizetype MaxSearchHistory = 10;
const QString SearchHistoryKey = QStringLiteral("SearchHistory");

struct TSearchHistoryState
{
    QStringList List;
    bool Loaded = false;
};

TSearchHistoryState &searchHistory()
{
    static TSearchHistoryState state;
    return state;
}

void loadSearchHistory()
{
    TSearchHistoryState &state = searchHistory();
    if (state.Loaded)
        return;
    // Set before the settings are looked up, so a missing service or a value that is no array also
    // counts as loaded and leaves the list empty.
    state.Loaded = true;
    state.List.clear();
    const auto settings = System::FindService<UI::IKeyValueSettings>();
    if (!settings)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(settings->GetValues(SearchHistoryKey).toUtf8());
    if (!document.isArray())
        return;
    for (const QJsonValue &item : document.array()) {
        if (state.List.size() >= MaxSearchHistory)
            break;
        state.List << item.toVariant().toString();
    }
}

} // namespace

QString SearchHistoryJson(const QStringList &List)
{
    QString json(u'[');
    for (qsizetype i = 0; i < List.size(); ++i) {
        if (i > 0)
            json += u',';
        json += u'"';
        for (const QChar c : List.at(i)) {
            if (c == u'"')
                json += QStringLiteral("\\\"");
            else if (c == u'\\')
                json += QStringLiteral("\\\\");
            else if (c.unicode() < 32 || c.unicode() > 127)
                json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
            else
                json += c;
        }
        json += u'"';
    }
    return json + u']';
}

void GetSearchHistory(QStringList &List)
{
    loadSearchHistory();
    List = searchHistory().List;
}

void AddSearchHistory(const QString &Text)
{
    if (Text.isEmpty())
        return;
    loadSearchHistory();
    QStringList &list = searchHistory().List;
    // Removing first keeps an entry unique: adding B to A, B, C gives B, A, C. Letter case counts
    // in the comparison.
    list.removeAll(Text);
    list.prepend(Text);
    while (list.size() > MaxSearchHistory)
        list.removeLast();
    if (const auto settings = System::FindService<UI::IKeyValueSettings>())
        settings->SetValues(SearchHistoryKey, SearchHistoryJson(list));
}

void ForgetLoadedSearchHistory()
{
    searchHistory() = {};
}

} // namespace Jorv::Controls
