#pragma once

namespace Stelvane {

// Registers the factories of the document pages (data, SQL, DDL, design, database, schema,
// extensions, log) with the view-factory registry, before the main window builds its
// pages; later calls do nothing.
void RegisterPageViewFactories();

} // namespace Stelvane
