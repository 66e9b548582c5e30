#include "Data/SQLite3/BaseParser.h"

#include "Data/SQLite3/SQLClassesDataChange.h"
#include "Data/SQLite3/SQLClassesSchemaObjects.h"
#include "Data/SQLite3/SQLClassesSelect.h"
#include "Data/SQLite3/SQLClassesTable.h"

// The rules that define and change the schema: CREATE TABLE with its columns,
// constraints and options, CREATE INDEX, VIEW, TRIGGER and VIRTUAL TABLE, and ALTER
// TABLE. Every schema refresh runs each stored CREATE statement through them, so they
// take what SQLite stores: a trigger that SQLite keeps in the temp schema is stored as
// CREATE TRIGGER x ... ON main.t, and the schema of its table is kept apart from the
// trigger's own.
//
// A column or table constraint writes straight into the properties of its column or
// table, so a second constraint of the same kind replaces the first one's texts, while
// CHECK and REFERENCES constraints add to their lists. Names keep their quotes and words
// such as ASC or REPLACE their letter case; the deferrable and foreign-key action texts
// are fixed ones.
//
// Module arguments of a virtual table are not SQL: they are kept as token texts, one
// string per argument, for the module to read.
//
// Example:
//     "CREATE TABLE s.t(a INTEGER PRIMARY KEY, b TEXT NOT NULL, UNIQUE (b))"
//     -> TCreateTableStmt { DatabaseName s, TableName t, ColumnDefs [a, b],
//                           UniqueConstraints [(b)] }

namespace Jorv::SQLite3 {

namespace {

template <class TStmt>
std::unique_ptr<TSQLStmt> MarkedTemporary(std::unique_ptr<TStmt> Statement, bool Temp, bool Temporary)
{
    Statement->SetTemp(Temp);
    Statement->SetTemporary(Temporary);
    return Statement;
}

bool IsTableConstraintStart(int Symbol)
{
    switch (Symbol) {
    case symCONSTRAINT: case symPRIMARY: case symUNIQUE: case symCHECK: case symFOREIGN:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<TIndexColumn> IndexColumnOf(TIndexedColumnParts Parts)
{
    return std::make_unique<TIndexColumn>(std::move(Parts.Expr), Parts.ColumnName, Parts.Collation,
                                          Parts.OrderWord);
}

} // namespace

// --- Shared steps ------------------------------------------------------------------------

bool TSQLiteBaseParser::ReadIfNotExists()
{
    if (FCurrentInputSymbol != symIF)
        return false;
    Get();
    Expect(symNOT);
    Expect(symEXISTS);
    return true;
}

void TSQLiteBaseParser::ReadIndexColumns(TOwnedList<TIndexColumn> &Columns)
{
    Columns.Add(IndexColumnOf(indexed_column()));
    while (FCurrentInputSymbol == symComma) {
        Get();
        Columns.Add(IndexColumnOf(indexed_column()));
    }
}

// The blank and the text of the expected word, appended to Text; a missing word is
// reported and adds nothing.
void TSQLiteBaseParser::AppendExpected(QString &Text, int Symbol)
{
    if (FCurrentInputSymbol != Symbol) {
        SynError(Symbol);
        return;
    }
    Text += u' ' + LookAheadString();
    Get();
}

QString TSQLiteBaseParser::conflict_clause()
{
    Expect(symON);
    Expect(symCONFLICT);
    switch (FCurrentInputSymbol) {
    case symROLLBACK: case symABORT: case symFAIL: case symIGNORE: case symREPLACE: {
        const QString action = LookAheadString();
        Get();
        return action;
    }
    default:
        SynError(218);
        return QString();
    }
}

QString TSQLiteBaseParser::OptionalConflictClause()
{
    return FCurrentInputSymbol == symON ? conflict_clause() : QString();
}

// --- CREATE ------------------------------------------------------------------------------

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::create_stmt()
{
    Expect(symCREATE);
    switch (FCurrentInputSymbol) {
    case symUNIQUE: case symINDEX:
        return create_index_stmt();
    case symVIRTUAL:
        return create_virtual_table_stmt();
    case symTEMP: case symTEMPORARY: case symTABLE: case symTRIGGER: case symVIEW:
        return CreateWithTemporaryWord();
    default:
        SynError(228);
        return nullptr;
    }
}

// TABLE, TRIGGER or VIEW, each of which may follow TEMP or TEMPORARY.
std::unique_ptr<TSQLStmt> TSQLiteBaseParser::CreateWithTemporaryWord()
{
    const bool temp = FCurrentInputSymbol == symTEMP;
    const bool temporary = FCurrentInputSymbol == symTEMPORARY;
    if (temp || temporary)
        Get();
    switch (FCurrentInputSymbol) {
    case symTABLE:
        return MarkedTemporary(create_table_stmt(), temp, temporary);
    case symTRIGGER:
        return MarkedTemporary(create_trigger_stmt(), temp, temporary);
    case symVIEW:
        return MarkedTemporary(create_view_stmt(), temp, temporary);
    default:
        SynError(227);
        return nullptr;
    }
}

// --- CREATE TABLE --------------------------------------------------------------------------

std::unique_ptr<TCreateTableStmt> TSQLiteBaseParser::create_table_stmt()
{
    Expect(symTABLE);
    auto table = std::make_unique<TCreateTableStmt>();
    table->SetIfNotExists(ReadIfNotExists());
    QString databaseName;
    QString tableName;
    ReadQualifiedName(databaseName, tableName);
    table->SetDatabaseName(databaseName);
    table->SetTableName(tableName);
    if (FCurrentInputSymbol == symOpenParen) {
        Get();
        ReadTableDefinitions(*table);
        Expect(symCloseParen);
        ReadTableOptions(*table);
    } else if (FCurrentInputSymbol == symAS) {
        Get();
        table->SetAsSelectStmt(select_or_with());
    } else {
        SynError(212);
    }
    return table;
}

// Columns and table constraints in any order after the first column; table constraints
// follow one another with or without commas.
void TSQLiteBaseParser::ReadTableDefinitions(TCreateTableStmt &Table)
{
    Table.ColumnDefs().Add(column_def());
    while (FCurrentInputSymbol == symComma) {
        Get();
        if (!IsTableConstraintStart(FCurrentInputSymbol)) {
            Table.ColumnDefs().Add(column_def());
            continue;
        }
        do
            table_constraint(Table);
        while (IsTableConstraintStart(FCurrentInputSymbol));
    }
}

void TSQLiteBaseParser::ReadTableOptions(TCreateTableStmt &Table)
{
    if (FCurrentInputSymbol != symSTRICT && FCurrentInputSymbol != symWITHOUT)
        return;
    ReadTableOption(Table);
    while (FCurrentInputSymbol == symComma) {
        Get();
        if (FCurrentInputSymbol == symSTRICT || FCurrentInputSymbol == symWITHOUT)
            ReadTableOption(Table);
        else
            SynError(211);
    }
}

void TSQLiteBaseParser::ReadTableOption(TCreateTableStmt &Table)
{
    if (FCurrentInputSymbol == symSTRICT) {
        Get();
        Table.SetStrict(true);
        return;
    }
    Expect(symWITHOUT);
    Expect(symROWID);
    Table.SetWithoutRowid(true);
}

std::unique_ptr<TColumnDef> TSQLiteBaseParser::column_def()
{
    auto column = std::make_unique<TColumnDef>();
    column->SetColumnName(name());
    if (TypeWordAhead()) {
        TTypeNameParts type;
        type_name(type);
        column->TypeName().Names() = type.Names;
        column->TypeName().SetSize(type.Size);
        column->TypeName().SetPrecision(type.Precision);
        column->TypeName().SetScale(type.Scale);
    }
    for (;;) {
        if (DeferrableAhead())
            ReadLooseDeferrableClause(*column);
        else if (InSymbolSet(5, FCurrentInputSymbol))
            column_constraint(*column);
        else
            break;
    }
    return column;
}

// SQLite takes a deferrable clause as a constraint of its own too, after any other
// constraint of the column, and lets it replace the one of the foreign key before it.
// Without a foreign key of the column's own it is read and dropped.
void TSQLiteBaseParser::ReadLooseDeferrableClause(TColumnDef &Column)
{
    TForeignKeyClause unused;
    const TOwnedList<TForeignKeyColumnConstraint> &keys = Column.ForeignKeys();
    TForeignKeyClause &clause = keys.IsEmpty() ? unused : *keys[keys.Count() - 1]->ForeignKeyClause();
    clause.SetDeferrable(QString());
    clause.SetInitially(QString());
    deferrable_clause(clause);
}

void TSQLiteBaseParser::column_constraint(TColumnDef &Column)
{
    QString constraintName;
    if (FCurrentInputSymbol == symCONSTRAINT) {
        Get();
        constraintName = name();
    }
    switch (FCurrentInputSymbol) {
    case symCHECK: {
        auto check = std::make_unique<TCheckConstraint>(constraintName);
        Get();
        Expect(symOpenParen);
        check->SetExpr(expr());
        Expect(symCloseParen);
        Column.CheckConstraints().Add(std::move(check));
        break;
    }
    case symGENERATED: case symAS:
        ReadGeneratedColumn(Column, constraintName);
        break;
    case symPRIMARY:
        Get();
        Expect(symKEY);
        Column.SetPrimaryKey(true);
        Column.SetPrimaryKeyConstraintName(constraintName);
        Column.SetPrimaryKeyOrderDir(QString());
        if (FCurrentInputSymbol == symASC || FCurrentInputSymbol == symDESC) {
            Column.SetPrimaryKeyOrderDir(LookAheadString());
            Get();
        }
        Column.SetPrimaryKeyConflictClause(OptionalConflictClause());
        Column.SetPrimaryKeyAutoincrement(FCurrentInputSymbol == symAUTOINCREMENT);
        if (Column.PrimaryKeyAutoincrement())
            Get();
        break;
    case symNOT: case symNULL:
        ReadNullConstraint(Column, constraintName);
        break;
    case symUNIQUE:
        Get();
        Column.SetUnique(true);
        Column.SetUniqueConstraintName(constraintName);
        Column.SetUniqueConflictClause(OptionalConflictClause());
        break;
    case symDEFAULT:
        Get();
        Column.SetDefaultConstraintName(constraintName);
        ReadDefaultValue(Column);
        break;
    case symCOLLATE:
        Get();
        Column.SetCollateConstraintName(constraintName);
        Column.SetCollateValue(name());
        break;
    case symREFERENCES: {
        auto foreignKey = std::make_unique<TForeignKeyColumnConstraint>(constraintName);
        foreignKey->SetForeignKeyClause(foreign_key_clause());
        Column.ForeignKeys().Add(std::move(foreignKey));
        break;
    }
    default:
        SynError(217);
        break;
    }
}

// [GENERATED ALWAYS] AS (expr) [STORED or VIRTUAL]; the expression is kept as text.
void TSQLiteBaseParser::ReadGeneratedColumn(TColumnDef &Column, const QString &ConstraintName)
{
    if (FCurrentInputSymbol == symGENERATED) {
        Get();
        Expect(symALWAYS);
    }
    Expect(symAS);
    Expect(symOpenParen);
    Column.SetGeneratedConstraintName(ConstraintName);
    Column.SetGeneratedExpr(expr()->GetText());
    Expect(symCloseParen);
    Column.SetGeneratedStorage(QString());
    if (FCurrentInputSymbol == symSTORED || FCurrentInputSymbol == symVIRTUAL) {
        Column.SetGeneratedStorage(LookAheadString());
        Get();
    }
}

// [NOT] NULL [conflict_clause]. A bare NULL takes nothing from an earlier NOT NULL, as
// SQLite ignores it; only its own conflict clause, when it has one, is kept.
void TSQLiteBaseParser::ReadNullConstraint(TColumnDef &Column, const QString &ConstraintName)
{
    const bool notNull = FCurrentInputSymbol == symNOT;
    if (notNull) {
        Get();
        Column.SetNotNull(true);
        Column.SetNotNullConstraintName(ConstraintName);
    }
    Expect(symNULL);
    Column.SetNull(!Column.NotNull());
    const QString conflict = OptionalConflictClause();
    if (notNull || !conflict.isEmpty())
        Column.SetNotNullConflictClause(conflict);
}

// A default is a string holding its SQL text, or a Boolean for TRUE and FALSE. A bare
// word that is no reserved word is a default too: SQLite takes it as the text.
void TSQLiteBaseParser::ReadDefaultValue(TColumnDef &Column)
{
    switch (FCurrentInputSymbol) {
    case symIntegerLiteral: case symFloatingPointLiteral: case symPlus: case symMinus:
        Column.SetDefaultValue(signed_number());
        return;
    case symStringLiteral: case symBlobLiteral: case symNULL: case symCURRENT_TIME:
    case symCURRENT_DATE: case symCURRENT_TIMESTAMP:
        Column.SetDefaultValue(literal_value()->GetText());
        return;
    case symOpenParen: {
        Get();
        const std::unique_ptr<TExpr> value = expr();
        Column.SetDefaultValue(u'(' + value->GetText() + u')');
        Expect(symCloseParen);
        return;
    }
    case symTRUE: case symFALSE:
        Column.SetDefaultValue(FCurrentInputSymbol == symTRUE);
        Get();
        return;
    default:
        break;
    }
    if (FCurrentInputSymbol == symIdent || NameAhead()) {
        Column.SetDefaultValue(LookAheadString());
        Get();
        return;
    }
    SynError(216);
}

void TSQLiteBaseParser::table_constraint(TCreateTableStmt &Table)
{
    QString constraintName;
    if (FCurrentInputSymbol == symCONSTRAINT) {
        Get();
        constraintName = name();
    }
    switch (FCurrentInputSymbol) {
    case symPRIMARY:
        Get();
        Expect(symKEY);
        Table.SetPrimaryKeyConstraintName(constraintName);
        Expect(symOpenParen);
        ReadIndexColumns(Table.PrimaryKeyColumns());
        if (FCurrentInputSymbol == symAUTOINCREMENT) {
            Get();
            Table.SetPrimaryKeyAutoincrement(true);
        }
        Expect(symCloseParen);
        Table.SetPrimaryKeyConflictClause(OptionalConflictClause());
        break;
    case symUNIQUE: {
        auto unique = std::make_unique<TUniqueTableConstraint>(constraintName);
        Get();
        Expect(symOpenParen);
        ReadIndexColumns(unique->Columns());
        Expect(symCloseParen);
        unique->SetConflictClause(OptionalConflictClause());
        Table.UniqueConstraints().Add(std::move(unique));
        break;
    }
    case symCHECK: {
        auto check = std::make_unique<TCheckConstraint>(constraintName);
        Get();
        Expect(symOpenParen);
        check->SetExpr(expr());
        Expect(symCloseParen);
        check->SetConflictClause(OptionalConflictClause());
        Table.CheckConstraints().Add(std::move(check));
        break;
    }
    case symFOREIGN: {
        auto foreignKey = std::make_unique<TForeignKeyTableConstraint>(constraintName);
        Get();
        Expect(symKEY);
        ReadParenthesisedNames(foreignKey->Columns());
        foreignKey->SetForeignKeyClause(foreign_key_clause());
        Table.ForeignKeys().Add(std::move(foreignKey));
        break;
    }
    default:
        SynError(209);
        break;
    }
}

// --- Foreign keys --------------------------------------------------------------------------

std::unique_ptr<TForeignKeyClause> TSQLiteBaseParser::foreign_key_clause()
{
    auto clause = std::make_unique<TForeignKeyClause>();
    Expect(symREFERENCES);
    clause->SetParentTable(name());
    if (FCurrentInputSymbol == symOpenParen)
        ReadParenthesisedNames(clause->ParentColumns());
    TForeignKeyRule rule;
    while (FCurrentInputSymbol == symON || FCurrentInputSymbol == symMATCH) {
        foreign_key_rule(rule);
        clause->ProcessRule(rule);
    }
    clause->SetDeferrable(QString());
    clause->SetInitially(QString());
    if (DeferrableAhead())
        deferrable_clause(*clause);
    return clause;
}

bool TSQLiteBaseParser::DeferrableAhead()
{
    if (FCurrentInputSymbol == symDEFERRABLE)
        return true;
    if (FCurrentInputSymbol != symNOT)
        return false;
    TPeeked after;
    PeekAhead(1, &after);
    return after.Symbol == symDEFERRABLE;
}

// ON INSERT is an old form that SQLite reads and ignores; it is read the same way, as
// a rule for no event, so that tables written with it still parse.
void TSQLiteBaseParser::foreign_key_rule(TForeignKeyRule &Rule)
{
    Rule.When = fkwUnknown;
    Rule.Action.clear();
    if (FCurrentInputSymbol == symMATCH) {
        Get();
        Rule.MatchIdentifier = name();
        return;
    }
    if (FCurrentInputSymbol != symON) {
        SynError(206);
        return;
    }
    Get();
    if (FCurrentInputSymbol == symDELETE) {
        Rule.When = fkwOnDelete;
        Get();
    } else if (FCurrentInputSymbol == symUPDATE) {
        Rule.When = fkwOnUpdate;
        Get();
    } else if (FCurrentInputSymbol == symINSERT) {
        Get();
    } else {
        SynError(203);
    }
    Rule.Action = ForeignKeyAction();
}

QString TSQLiteBaseParser::ForeignKeyAction()
{
    switch (FCurrentInputSymbol) {
    case symSET:
        Get();
        if (FCurrentInputSymbol == symNULL) {
            Get();
            return QStringLiteral("SET NULL");
        }
        if (FCurrentInputSymbol == symDEFAULT) {
            Get();
            return QStringLiteral("SET DEFAULT");
        }
        SynError(204);
        return QString();
    case symCASCADE:
        Get();
        return QStringLiteral("CASCADE");
    case symRESTRICT:
        Get();
        return QStringLiteral("RESTRICT");
    case symNO:
        Get();
        Expect(symACTION);
        return QStringLiteral("NO ACTION");
    default:
        SynError(205);
        return QString();
    }
}

void TSQLiteBaseParser::deferrable_clause(TForeignKeyClause &Clause)
{
    const bool negated = FCurrentInputSymbol == symNOT;
    if (negated)
        Get();
    if (FCurrentInputSymbol == symDEFERRABLE) {
        Get();
        Clause.SetDeferrable(negated ? QStringLiteral("NOT DEFERRABLE") : QStringLiteral("DEFERRABLE"));
    } else {
        SynError(201);
    }
    if (FCurrentInputSymbol != symINITIALLY)
        return;
    Get();
    if (FCurrentInputSymbol == symDEFERRED) {
        Get();
        Clause.SetInitially(QStringLiteral("DEFERRED"));
    } else if (FCurrentInputSymbol == symIMMEDIATE) {
        Get();
        Clause.SetInitially(QStringLiteral("IMMEDIATE"));
    } else {
        SynError(202);
    }
}

// --- CREATE INDEX and CREATE VIEW ----------------------------------------------------------

std::unique_ptr<TCreateIndexStmt> TSQLiteBaseParser::create_index_stmt()
{
    auto index = std::make_unique<TCreateIndexStmt>();
    if (FCurrentInputSymbol == symUNIQUE) {
        Get();
        index->SetUnique(true);
    }
    Expect(symINDEX);
    index->SetIfNotExists(ReadIfNotExists());
    QString databaseName;
    QString indexName;
    ReadQualifiedName(databaseName, indexName);
    index->SetDatabaseName(databaseName);
    index->SetIndexName(indexName);
    Expect(symON);
    index->SetTableName(name());
    Expect(symOpenParen);
    ReadIndexColumns(index->Columns());
    Expect(symCloseParen);
    if (FCurrentInputSymbol == symWHERE) {
        Get();
        index->SetWhere(expr());
    }
    return index;
}

std::unique_ptr<TCreateViewStmt> TSQLiteBaseParser::create_view_stmt()
{
    auto view = std::make_unique<TCreateViewStmt>();
    Expect(symVIEW);
    view->SetIfNotExists(ReadIfNotExists());
    QString databaseName;
    QString viewName;
    ReadQualifiedName(databaseName, viewName);
    view->SetDatabaseName(databaseName);
    view->SetViewName(viewName);
    if (FCurrentInputSymbol == symOpenParen) {
        QStringList columns;
        ReadParenthesisedNames(columns);
        view->SetColumns(columns);
    }
    Expect(symAS);
    view->SetSelectStmt(select_or_with());
    return view;
}

// --- CREATE TRIGGER ------------------------------------------------------------------------

std::unique_ptr<TCreateTriggerStmt> TSQLiteBaseParser::create_trigger_stmt()
{
    Expect(symTRIGGER);
    auto trigger = std::make_unique<TCreateTriggerStmt>();
    trigger->SetWhenClause(QString());
    trigger->SetIfNotExists(ReadIfNotExists());
    QString databaseName;
    QString objectName;
    ReadQualifiedName(databaseName, objectName);
    trigger->SetDatabaseName(databaseName);
    trigger->SetTriggerName(objectName);
    ReadTriggerTime(*trigger);
    ReadTriggerEvent(*trigger);
    Expect(symON);
    databaseName.clear();
    ReadQualifiedName(databaseName, objectName);
    trigger->SetTableDatabaseName(databaseName);
    trigger->SetTableName(objectName);
    if (FCurrentInputSymbol == symFOR) {
        QString action = LookAheadString();
        Get();
        AppendExpected(action, symEACH);
        if (FCurrentInputSymbol == symROW || FCurrentInputSymbol == symSTATEMENT)
            AppendExpected(action, FCurrentInputSymbol);
        else
            SynError(210);
        trigger->SetTriggerAction(action);
    }
    if (FCurrentInputSymbol == symWHEN) {
        Get();
        trigger->SetWhenExpression(expr());
    }
    Expect(symBEGIN);
    ReadTriggerBody(*trigger);
    Expect(symEND);
    return trigger;
}

void TSQLiteBaseParser::ReadTriggerTime(TCreateTriggerStmt &Trigger)
{
    if (FCurrentInputSymbol != symBEFORE && FCurrentInputSymbol != symAFTER
        && FCurrentInputSymbol != symINSTEAD)
        return;
    const bool instead = FCurrentInputSymbol == symINSTEAD;
    QString when = LookAheadString();
    Get();
    if (instead)
        AppendExpected(when, symOF);
    Trigger.SetWhenClause(when);
}

void TSQLiteBaseParser::ReadTriggerEvent(TCreateTriggerStmt &Trigger)
{
    if (FCurrentInputSymbol != symDELETE && FCurrentInputSymbol != symINSERT
        && FCurrentInputSymbol != symUPDATE)
        return;
    const bool update = FCurrentInputSymbol == symUPDATE;
    QString event = LookAheadString();
    Get();
    if (update && FCurrentInputSymbol == symOF) {
        AppendExpected(event, symOF);
        ReadNameList(Trigger.Columns());
    }
    Trigger.SetDatabaseEvent(event);
}

// Each body statement ends in ";". A statement rule that cannot start leaves the text
// where it was; the body ends there rather than asking the same rule again.
void TSQLiteBaseParser::ReadTriggerBody(TCreateTriggerStmt &Trigger)
{
    while (InSymbolSet(4, FCurrentInputSymbol)) {
        const int startedAt = FScanner.NextSymbol().Pos;
        if (std::unique_ptr<TSQLStmt> statement = TriggerBodyStatement())
            Trigger.Statements().Add(std::move(statement));
        Expect(symSemicolon);
        if (FScanner.NextSymbol().Pos == startedAt)
            return;
    }
}

std::unique_ptr<TSQLStmt> TSQLiteBaseParser::TriggerBodyStatement()
{
    switch (FCurrentInputSymbol) {
    case symUPDATE:
        return update_stmt();
    case symINSERT: case symREPLACE:
        return insert_stmt();
    case symDELETE:
        return delete_stmt();
    case symWITH:
        return with_stmt();
    default:
        return select_stmt();
    }
}

// --- CREATE VIRTUAL TABLE ------------------------------------------------------------------

std::unique_ptr<TCreateVirtualTableStmt> TSQLiteBaseParser::create_virtual_table_stmt()
{
    auto table = std::make_unique<TCreateVirtualTableStmt>();
    Expect(symVIRTUAL);
    Expect(symTABLE);
    table->SetIfNotExists(ReadIfNotExists());
    QString databaseName;
    QString tableName;
    ReadQualifiedName(databaseName, tableName);
    table->SetDatabaseName(databaseName);
    table->SetTableName(tableName);
    Expect(symUSING);
    table->SetModuleName(name());
    if (FCurrentInputSymbol == symOpenParen) {
        Get();
        module_arguments(table->Arguments());
        Expect(symCloseParen);
    }
    return table;
}

// The tokens up to the closing parenthesis, split at the commas outside inner
// parentheses. Within an argument, tokens that stood apart in the text are joined by
// one blank and tokens that touched stay together: a module reads its arguments as
// text, and rtree takes "+name" as an auxiliary column but "+ name" as an error.
void TSQLiteBaseParser::module_arguments(QStringList &Arguments)
{
    QString current;
    int depth = 0;
    while (FCurrentInputSymbol != symEOF && !(depth == 0 && FCurrentInputSymbol == symCloseParen)) {
        if (depth == 0 && FCurrentInputSymbol == symComma) {
            Arguments.append(current);
            current.clear();
            Get();
            continue;
        }
        const TSymbolPosition &previous = FScanner.CurrentSymbol();
        if (!current.isEmpty() && FScanner.NextSymbol().Pos > previous.Pos + previous.Len)
            current += u' ';
        current += LookAheadString();
        if (FCurrentInputSymbol == symOpenParen)
            ++depth;
        else if (FCurrentInputSymbol == symCloseParen)
            --depth;
        Get();
    }
    Arguments.append(current);
}

// --- ALTER TABLE ---------------------------------------------------------------------------

std::unique_ptr<TAlterTableStmt> TSQLiteBaseParser::alter_table_stmt()
{
    Expect(symALTER);
    Expect(symTABLE);
    auto alter = std::make_unique<TAlterTableStmt>();
    alter->SetUseColumn(false);
    QString databaseName;
    QString tableName;
    ReadQualifiedName(databaseName, tableName);
    alter->SetDatabaseName(databaseName);
    alter->SetTableName(tableName);
    switch (FCurrentInputSymbol) {
    case symRENAME:
        Get();
        ReadAlterRename(*alter);
        break;
    case symADD:
        Get();
        ReadAlterAdd(*alter);
        break;
    case symDROP:
        Get();
        ReadAlterDrop(*alter);
        break;
    case symALTER:
        Get();
        ReadAlterColumn(*alter);
        break;
    default:
        SynError(231);
        break;
    }
    return alter;
}

// The optional COLUMN word of the column forms.
void TSQLiteBaseParser::ReadColumnWord(TAlterTableStmt &Alter)
{
    if (FCurrentInputSymbol != symCOLUMN)
        return;
    Get();
    Alter.SetUseColumn(true);
}

void TSQLiteBaseParser::ReadAlterRename(TAlterTableStmt &Alter)
{
    Alter.SetIsRename(true);
    if (FCurrentInputSymbol == symTO) {
        Get();
        Alter.SetNewTableName(name());
        return;
    }
    ReadColumnWord(Alter);
    Alter.SetOldColumnName(name());
    Expect(symTO);
    Alter.SetNewColumnName(name());
}

void TSQLiteBaseParser::ReadAlterAdd(TAlterTableStmt &Alter)
{
    if (FCurrentInputSymbol != symCHECK && FCurrentInputSymbol != symCONSTRAINT) {
        ReadColumnWord(Alter);
        Alter.SetIsAddColumn(true);
        Alter.SetColumnDef(column_def());
        return;
    }
    Alter.SetIsAddConstraint(true);
    Alter.SetIsAddColumn(false);
    auto check = std::make_unique<TCheckConstraint>();
    if (FCurrentInputSymbol == symCONSTRAINT) {
        Get();
        check->SetConstraintName(name());
    }
    Expect(symCHECK);
    Expect(symOpenParen);
    check->SetExpr(expr());
    Expect(symCloseParen);
    check->SetConflictClause(OptionalConflictClause());
    Alter.SetAddCheckConstraint(std::move(check));
}

void TSQLiteBaseParser::ReadAlterDrop(TAlterTableStmt &Alter)
{
    if (FCurrentInputSymbol == symCONSTRAINT) {
        Get();
        Alter.SetIsDropConstraint(true);
        Alter.SetConstraintName(name());
        return;
    }
    ReadColumnWord(Alter);
    Alter.SetIsDropColumn(true);
    Alter.SetColumnName(name());
}

// ALTER [COLUMN] name, then SET NOT NULL [conflict_clause] or DROP NOT NULL.
void TSQLiteBaseParser::ReadAlterColumn(TAlterTableStmt &Alter)
{
    ReadColumnWord(Alter);
    Alter.SetColumnName(name());
    const int change = FCurrentInputSymbol;
    if (change != symSET && change != symDROP) {
        SynError(231);
        return;
    }
    Get();
    Expect(symNOT);
    Expect(symNULL);
    if (change == symSET) {
        Alter.SetIsSetNotNull(true);
        Alter.SetNotNullConflictClause(OptionalConflictClause());
    } else {
        Alter.SetIsDropNotNull(true);
    }
}

} // namespace Jorv::SQLite3
