// The main window's panel with its schema tree over one database file, counts on, as
// the program shows an opened file.
//
//   SchemaTreeWindow <file>
//
// Prints "node <path> at <x> <y>" (the middle of the node's text, in device pixels of
// the screen) once for each of: the "Tables" group, the first table, that table's
// "Columns"; "counted <n>" whenever more tables show their counts; "expanded <path>"
// when a node opens. Ends when the window closes.

#include "Common/MetadataList.h"
#include "Common/Settings.h"
#include "Common/TreeViewAdapterSQLiteMetadata.h"
#include "Controls/TreeList.h"
#include "Data/SQLite3/DatabaseExt.h"
#include "Data/SQLite3/Driver.h"
#include "Data/SQLite3/MetadataModel.h"
#include "UI/ViewFormVcl.h"
#include "View/MainView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: SchemaTreeWindow <file>\n");
        return 2;
    }
    Jorv::SQLite3::TSQLite3Driver driver;
    const QString library =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" BUNDLED_SQLITE_PATH));
    if (!driver.sqlite3drv_load_library(library)) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(library));
        return 1;
    }
    Stelvane::TMetadataList list;
    Stelvane::TTreeViewAdapterSQLiteMetadata model;
    model.SetGroupObjectsByType(true);
    model.SetShowObjectDetails(true);
    model.SetShowRecordCounts(true);
    model.SetMetadataList(&list);

    Jorv::UI::TViewForm form;
    form.MakeMainWindow();
    form.resize(1000, 700);
    auto *panel = new Stelvane::TStelvaneMainViewPanel(&form);
    panel->SetTreeViewAdapter(&model);

    const QString file = QString::fromLocal8Bit(argv[1]);
    auto *db = new Jorv::SQLite3::TDLSQLiteDatabaseExt;
    db->SetSQLite3Driver(&driver);
    db->SetFileName(file);
    db->SetAliasName(QFileInfo(file).completeBaseName());
    auto *metadata = new Jorv::SQLite3::TDLSQLiteMetadata;
    metadata->SetDatabase(db);
    list.AddDatabase(metadata);
    db->Open();
    panel->RefreshTree();
    // As a user who had the database node open in the last run: the window's first
    // showing restores it by its path.
    Stelvane::StelvaneSettings().SetExpandedNodes({QFileInfo(file).completeBaseName()});
    panel->SetCurrentItem(metadata);
    form.show();

    QSet<QString> printed;
    int counted = 0;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QTreeWidget *tree = panel->Tree();
        QTreeWidgetItem *database = tree->topLevelItem(0);
        if (!database || !tree->isVisible()) {
            if (!printed.contains(QStringLiteral("-")))
                std::printf("waiting: %s %d\n", database ? "node" : "no node", int(tree->isVisible()));
            printed.insert(QStringLiteral("-"));
            std::fflush(stdout);
            return;
        }
        QTreeWidgetItem *tables = database->childCount() > 0 ? database->child(0) : nullptr;
        QTreeWidgetItem *table = tables && tables->childCount() > 0 ? tables->child(0) : nullptr;
        QTreeWidgetItem *columns = table && table->childCount() > 0 ? table->child(0) : nullptr;
        const qreal ratio = tree->devicePixelRatioF();
        if (!printed.contains(QStringLiteral("=")) && std::getenv("SCHEMA_TREE_DEBUG")) {
            printed.insert(QStringLiteral("="));
            std::printf("top %d children %d first %s expanded %d rect %d\n", tree->topLevelItemCount(),
                        database->childCount(), tables ? qPrintable(tables->text(0)) : "-",
                        int(database->isExpanded()), tables ? int(tree->visualItemRect(tables).height()) : -1);
        }
        for (QTreeWidgetItem *node : {tables, table, columns}) {
            if (!node)
                continue;
            const QString path = panel->NodePath(node);
            if (node->isExpanded() && !printed.contains(u'+' + path)) {
                printed.insert(u'+' + path);
                std::printf("expanded %s\n", qPrintable(path));
            }
            const QRect rect = tree->visualItemRect(node);
            if (printed.contains(path) || rect.isEmpty() || (node->parent() && !node->parent()->isExpanded()))
                continue;
            printed.insert(path);
            const QPoint middle = tree->viewport()->mapToGlobal(QPoint(rect.left() + 30, rect.center().y()));
            std::printf("node %s at %d %d\n", qPrintable(path), int(qRound(middle.x() * ratio)),
                        int(qRound(middle.y() * ratio)));
        }
        int shown = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).endsWith(u')'))
                ++shown;
        if (shown > counted) {
            counted = shown;
            std::printf("counted %d\n", counted);
        }
        std::fflush(stdout);
    });
    watch.start();
    const int result = app.exec();
    panel->SetTreeViewAdapter(nullptr);
    return result;
}
