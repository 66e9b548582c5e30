#pragma once

// The windowed object editor, which builds every edit form of the program. Its parts:
//   VclObjectEditor.cpp         the published controls, the building blocks, the
//                               layout procedures, settling, the slots and the editor
//                               in use;
//   VclObjectEditorFit.cpp      the natural size of a built form;
//   VclObjectEditorControls.h   the few controls that publish what its bindings need.

#include "ObjectEditor/Base.h"

namespace Jorv::ObjectEditor {

// The object editor on the control wrappers: every edit form of the program, modal or
// embedded, is built by these slots. Sizes come from the layout metrics through layout
// procedures on the helper's LayoutNotifier(), so a built form follows font changes.
class TVclObjectEditor : public TObjectEditor
{
public:
    void CreateListBox(QWidget *container, TObjectEditorHelper *helper) override;
    void ClearContainer(QWidget *container) override;
    QWidget *CreatePropertyContainer(QWidget *groupContainer, TProperty *property,
                                     TPropertyEditorClass editorClass,
                                     TObjectEditorHelper *helper) override;
    void CreatePageControl(QWidget *container, TObjectEditorHelper *helper, bool showTabs,
                           const TObjectEditorContextRef &context) override;
    QWidget *CreateLabel(TProperty *property, QWidget *propertyContainer,
                         TObjectEditorHelper *helper) override;
    void SetPropertyHint(TProperty *property, QWidget *propertyContainer) override;
    void AlignLabelList(const TLabelList &labelList) override;
    void SetContainerTitle(QWidget *container, TObjectViewModel *viewModel) override;
    void FitContainer(QWidget *container, TObjectViewModel *viewModel) override;
    void CreateButtons(QWidget *container, TObjectEditorHelper *helper, bool showOk,
                       bool showCancel, bool showApply, bool showReset) override;
    QWidget *CreateGroup(QWidget *pageContainer, const QString &groupName, bool alignToClient,
                         TObjectEditorHelper *helper) override;
    TObjectEditorHelper *CreateHelper(QWidget *container) override;
    void FinishGroup(QWidget *groupContainer, const QList<QWidget *> &rows) override;
    void AddSeparator(QWidget *groupContainer, TObjectEditorHelper *helper) override;
    QWidget *CreateFormContainer(const QString &name) override;
    bool ShowFormContainer(QWidget *container) override;
};

// The one windowed object editor of the process.
TVclObjectEditor &VclObjectEditor();
// Makes the windowed editor the object editor in use; the program's start-up calls it
// before any window is built.
void RegisterVclObjectEditor();

// --- Natural sizes of a built view, as FitContainer takes them.

// Left and top inset of the client area: horizontal allowance 2 × left, vertical
// allowance left + top.
QPoint MeasureClientInset(const QWidget *control);
int GetRequiredWidth(const QWidget *control, bool withTabs);
int GetRequiredHeight(const QWidget *control);

} // namespace Jorv::ObjectEditor
