// Edits a table-design-like object whose column list is shown by the object-list row
// editor, in the object editor's form titled "Table design". While it is open the
// program prints "list <name:notnull,...>" whenever the edited list changes, and the
// window coordinates of what the script clicks: "add at <x> <y>", "up at <x> <y>" and
// "cell <row> at <x> <y>" for each row's NOT NULL cell; when the form closes it prints
// "closed" and ends.
//
//   ObjectListWindow

#include "Data/FieldClasses.h"
#include "ObjectEditor/VclObjectEditor.h"
#include "ObjectEditor/VclPropertyEditors.h"
#include "System/Platform/Fields.h"
#include "UI/UxGuideIntf.h"
#include "VclObjectListSample.h"

#include <QApplication>
#include <QHeaderView>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Jorv;
using namespace ObjectListSample;

namespace {

QString describe(const ObjectDataSetTest::TColumnList &columns)
{
    QStringList rows;
    for (qsizetype i = 0; i < columns.Count(); ++i)
        rows << columns[i]->Name() + u':' + (columns[i]->NotNull() ? u'1' : u'0');
    return rows.join(u',');
}

void tell(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget mainForm;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    mainForm.setFont(font);
    UI::UxGuide()->SetMainForm(&mainForm);
    UI::UxGuide()->CheckModified();
    Data::RegisterDataSetFieldClasses();
    ObjectEditor::RegisterVclPropertyEditors();
    ObjectEditor::RegisterVclObjectEditor();

    TListHolder holder;
    AddSampleColumns(*holder.Columns());

    QString last;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget *const form = QApplication::activeModalWidget();
        if (!form || !form->isVisible())
            return;
        auto *const list = form->findChild<ObjectEditor::TListPropertyHelper *>(QStringLiteral("lstColumns"));
        if (!list || !list->Grid() || !list->DataSet()->GetItems())
            return;
        auto *const columns = static_cast<ObjectDataSetTest::TColumnList *>(list->DataSet()->GetItems());
        QStringList lines{QStringLiteral("list ") + describe(*columns)};
        const auto centre = [form](QWidget *widget, const QRect &rect) {
            const QPoint at = widget->mapTo(form, rect.center());
            return QStringLiteral("%1 %2").arg(at.x()).arg(at.y());
        };
        lines << QStringLiteral("add at ") + centre(list->AddButton(), list->AddButton()->rect());
        lines << QStringLiteral("up at ") + centre(list->MoveUpButton(), list->MoveUpButton()->rect());
        int notNull = -1;
        for (size_t i = 0; i < list->Grid()->Columns().size(); ++i)
            if (list->Grid()->Columns()[i].Field
                && list->Grid()->Columns()[i].Field->FieldName() == QStringLiteral("NotNull"))
                notNull = int(i);
        QTableView *view = list->Grid()->View();
        for (int row = 0; notNull >= 0 && row < view->model()->rowCount(); ++row)
            lines << QStringLiteral("cell %1 at ").arg(row)
                         + centre(view->viewport(), view->visualRect(view->model()->index(row, notNull)));
        const QString state = lines.join(u'\n');
        if (state != last) {
            last = state;
            tell(state);
        }
    });
    watch.start(50);
    QTimer::singleShot(0, [&] {
        ObjectEditor::ObjectEditor().EditObject(&holder, std::make_shared<TListContext>());
        QApplication::quit();
    });
    app.exec();
    tell(QStringLiteral("closed"));
    return 0;
}
