/*
 * Carries a dataset's events to the objects that follow it. An event enters at the source's
 * DataEvent, goes to the links and then to the source's own handlers. A state change takes another
 * path: source and link each recompute a cached state and report it only when it differs. A link
 * also keeps m_firstRecord, the offset of its window in the dataset's buffers, which updateRange
 * moves to keep the active record inside. By joining a source, links also decide how many records
 * the dataset buffers.
 */
#include "System/Platform/DataLink.h"

#include <algorithm>

namespace Jorv::System {

// ---- TDataSource

TDataSource::TDataSource(QObject *owner)
    : QObject(owner)
{}

TDataSource::~TDataSource()
{
    // Leaving the dataset first lets the links hear of the inactive state while they are still
    // attached; the loop then detaches them from a list the source no longer holds.
    SetDataSet(nullptr);
    const QList<TDataLink *> links = std::exchange(m_links, {});
    for (TDataLink *link : links) {
        link->m_dataSource = nullptr;
        link->updateState();
    }
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->removeDataSource(this);
    m_dataSet = dataSet;
    if (m_dataSet)
        m_dataSet->addDataSource(this);
    // Comes after registration, in which an open dataset sizes its buffers for this source's
    // links, so the links find their records when they turn active.
    updateState();
}

void TDataSource::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    updateState();
}

void TDataSource::Edit()
{
    // m_state is dsBrowse only with a dataset attached, so m_dataSet needs no null check.
    if (m_autoEdit && m_state == dsBrowse)
        m_dataSet->Edit();
}

void TDataSource::updateState()
{
    const TDataSetState state = m_enabled && m_dataSet ? m_dataSet->State() : dsInactive;
    if (state == m_state)
        return;
    m_state = state;
    notifyLinks(deUpdateState, 0);
    m_onStateChange(this);
}

void TDataSource::notifyLinks(TDataEvent event, qintptr info)
{
    // A handler may add or remove links, so the loop runs over a copy: a link that has left is
    // skipped, and one that joins meanwhile misses this event.
    const QList<TDataLink *> links = m_links;
    for (TDataLink *link : links)
        if (m_links.contains(link))
            link->dataEvent(event, info);
}

void TDataSource::DataEvent(TDataEvent event, qintptr info)
{
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (m_state == dsInactive)
        return;
    notifyLinks(event, info);
    switch (event) {
    case deFieldChange:
        m_onDataChange(this, reinterpret_cast<TField *>(info));
        break;
    // For a scroll, info holds a distance and not a field, so the handler gets null for this whole
    // group.
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
        m_onDataChange(this, nullptr);
        break;
    case deUpdateRecord:
        m_onUpdateData(this);
        break;
    default:
        break;
    }
}

void TDataSource::addLink(TDataLink *link)
{
    m_links.append(link);
    if (m_dataSet)
        m_dataSet->UpdateBufferCount();
}

void TDataSource::removeLink(TDataLink *link)
{
    m_links.removeAll(link);
    if (m_dataSet)
        m_dataSet->UpdateBufferCount();
}

// ---- TDataLink

TDataLink::TDataLink() = default;

TDataLink::~TDataLink()
{
    // Leaves the source directly: SetDataSource(nullptr) would go on to updateState, whose virtual
    // calls no longer reach a descendant during destruction.
    if (m_dataSource)
        m_dataSource->removeLink(this);
}

void TDataLink::SetDataSource(TDataSource *dataSource)
{
    if (dataSource == m_dataSource)
        return;
    if (m_dataSource)
        m_dataSource->removeLink(this);
    m_dataSource = dataSource;
    if (m_dataSource)
        m_dataSource->addLink(this);
    updateState();
}

void TDataLink::SetReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    m_readOnly = readOnly;
    updateState();
}

void TDataLink::SetBufferCount(int count)
{
    count = std::max(count, 1);
    if (count == m_bufferCount)
        return;
    m_bufferCount = count;
    if (TDataSet *dataSet = DataSet(); m_active && dataSet) {
        dataSet->UpdateBufferCount();
        updateRange(0);
    }
}

void TDataLink::updateState()
{
    const bool active = m_dataSource && m_dataSource->State() != dsInactive;
    if (active != m_active) {
        m_active = active;
        if (m_active)
            m_firstRecord = 0;
        if (m_active)
            updateRange(0);
        ActiveChanged();
    }
    // The state is read again because ActiveChanged may have changed it. Opening therefore reports
    // ActiveChanged before EditingChanged.
    const TDataSetState state = m_dataSource ? m_dataSource->State() : dsInactive;
    const bool editing = m_active && !m_readOnly
                         && (state == dsEdit || state == dsInsert || state == dsSetKey);
    if (editing != m_editing) {
        m_editing = editing;
        EditingChanged();
    }
}

// Scrolled is how far the records shifted within the buffers, and the result is how far the window
// moved over the records themselves. With 3 rows, first 2, active 4 and scrolled -1, the window
// would start at 1 and end at 3; it is pushed back to 2, and the result is 2 - 2 + 1 = 1.
int TDataLink::updateRange(int scrolled)
{
    TDataSet *dataSet = DataSet();
    if (!dataSet)
        return 0;
    const int before = m_firstRecord;
    int first = m_firstRecord + scrolled;
    const int active = dataSet->ActiveRecord();
    if (active > first + m_bufferCount - 1)
        first = active - m_bufferCount + 1;
    if (active < first)
        first = active;
    first = std::max(first, 0);
    m_firstRecord = first;
    return first - before - scrolled;
}

void TDataLink::dataEvent(TDataEvent event, qintptr info)
{
    if (event == deUpdateState) {
        updateState();
        return;
    }
    if (!m_active)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        // The link's own write in UpdateRecord comes back here as a change; the flag keeps it from
        // reloading in the middle of that write.
        if (!m_updating)
            RecordChanged(reinterpret_cast<TField *>(info));
        break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
        int distance = 0;
        if (m_dataSource->State() != dsSetKey)
            distance = updateRange(event == deDataSetScroll ? int(info) : 0);
        if (event == deDataSetChange)
            DataSetChanged();
        else if (event == deDataSetScroll)
            DataSetScrolled(distance);
        else
            LayoutChanged();
        break;
    }
    case deUpdateRecord:
        UpdateRecord();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deDisabledStateChange:
        DisabledStateChanged();
        break;
    default:
        break;
    }
}

int TDataLink::ActiveRecord() const
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || m_dataSource->State() == dsSetKey)
        return 0;
    return dataSet->ActiveRecord() - m_firstRecord;
}

void TDataLink::SetActiveRecord(int value)
{
    if (TDataSet *dataSet = DataSet(); dataSet && m_dataSource->State() != dsSetKey)
        dataSet->setActiveRecord(value + m_firstRecord);
}

int TDataLink::RecordCount() const
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || !m_active)
        return 0;
    if (m_dataSource->State() == dsSetKey)
        return 1;
    // With 5 buffered records, first 3 and a window of 4, only 2 rows hold data.
    return std::clamp(dataSet->BufferRecordCount() - m_firstRecord, 0, m_bufferCount);
}

bool TDataLink::Edit()
{
    if (!m_readOnly && m_dataSource)
        m_dataSource->Edit();
    return m_editing;
}

void TDataLink::UpdateRecord()
{
    m_updating = true;
    try {
        UpdateData();
    } catch (...) {
        m_updating = false;
        throw;
    }
    m_updating = false;
}

// ---- TMasterDataLink

TMasterDataLink::TMasterDataLink(TDataSet *dataSet)
    : m_dataSet(dataSet)
{}

void TMasterDataLink::SetFieldNames(const QString &names)
{
    if (names == m_fieldNames)
        return;
    m_fieldNames = names;
    ActiveChanged();
}

void TMasterDataLink::ActiveChanged()
{
    m_fields.clear();
    if (Active()) {
        try {
            DataSet()->GetFieldList(m_fields, m_fieldNames);
        } catch (...) {
            // GetFieldList appends as it goes, so an error could leave part of the list behind.
            m_fields.clear();
            throw;
        }
    }
    if (!m_dataSet || !m_dataSet->Active())
        return;
    if (Active() && !m_fields.isEmpty())
        m_onMasterChange(this);
    else
        m_onMasterDisable(this);
}

void TMasterDataLink::CheckBrowseMode()
{
    // The master announces this before it moves, so the detail's pending edit is posted or
    // cancelled while its master record is still current.
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField *field)
{
    if (DataSource()->State() != dsSetKey && m_dataSet && m_dataSet->Active()
        && !m_fields.isEmpty() && (!field || m_fields.contains(field)))
        m_onMasterChange(this);
}

} // namespace Jorv::System
