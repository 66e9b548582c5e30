#include "Controls/SynHighlighterSQLite.h"
#include "Controls/SynLexerAdapter.h"
#include "Controls/SynMemo.h"

#include <gtest/gtest.h>

using namespace Jorv::Controls;

namespace {

int LexerStyleAt(TJorvSynMemo &memo, const QString &text, const QString &needle)
{
    const qsizetype at = text.indexOf(needle);
    EXPECT_GE(at, 0) << needle.toStdString();
    return int(memo.SendScintilla(TJorvSynMemo::SCI_GETSTYLEAT,
                                  static_cast<unsigned long>(memo.BytePositionOf(at))));
}

} // namespace

// Text beyond ASCII before the tokens shifts byte and UTF-16 positions apart; a string
// left open on one line styles the next, and closing it restyles what follows.
TEST(SynLexerAdapterTest, StylesFollowTheScannerAcrossLinesAndMultiByteText)
{
    TJorvSynMemo memo;
    TJorvSynSQLiteSyn highlighter;
    auto *adapter = new TSynLexerAdapter(&memo, &highlighter);
    const auto style = [&](TSynHighlighterAttributes *attribute) {
        return adapter->StyleOf(highlighter.AttributeIndex(attribute));
    };
    QString text = QStringLiteral("SELECT '\U0001F600\u00E9 x\nstill -- text' AS \u00FC, abs(1)\n"
                                  "/* a\n b */ FROM [t \u00E4]");
    memo.SetText(text);
    memo.SendScintilla(TJorvSynMemo::SCI_COLOURISE, 0ul, -1l);

    struct Case { const char *Needle; TSynHighlighterAttributes *Attribute; };
    const Case cases[] = {
        {"SELECT", highlighter.KeyAttri()},      {"\u00E9 x", highlighter.StringAttri()},
        {"still", highlighter.StringAttri()},    {"-- text", highlighter.StringAttri()},
        {" AS", highlighter.SpaceAttri()},       {"AS", highlighter.KeyAttri()},
        {"\u00FC", highlighter.IdentifierAttri()}, {"abs", highlighter.FunctionAttri()},
        {"1)", highlighter.NumberAttri()},       {" b */", highlighter.CommentAttri()},
        {"FROM", highlighter.KeyAttri()},        {"[t", highlighter.DelimitedIdentifierAttri()},
        {"\u00E4]", highlighter.DelimitedIdentifierAttri()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LexerStyleAt(memo, text, QString::fromUtf8(c.Needle)), style(c.Attribute)) << c.Needle;
    EXPECT_EQ(memo.SendScintilla(TJorvSynMemo::SCI_GETLINESTATE, 0ul), long(TJorvSynSQLSyn::rsString));
    EXPECT_EQ(memo.SendScintilla(TJorvSynMemo::SCI_GETLINESTATE, 2ul), long(TJorvSynSQLSyn::rsComment));

    // Closing the string on the first line turns the second into code.
    memo.SendScintilla(TJorvSynMemo::SCI_INSERTTEXT,
                       static_cast<unsigned long>(memo.BytePositionOf(text.indexOf(u'\n'))), "'");
    text = memo.Text();
    memo.SendScintilla(TJorvSynMemo::SCI_COLOURISE, 0ul, -1l);
    EXPECT_EQ(LexerStyleAt(memo, text, QStringLiteral("still")), style(highlighter.IdentifierAttri()));
    EXPECT_EQ(LexerStyleAt(memo, text, QStringLiteral("-- text")), style(highlighter.CommentAttri()));
    EXPECT_EQ(LexerStyleAt(memo, text, QStringLiteral("' AS")), style(highlighter.CommentAttri()));
    EXPECT_EQ(LexerStyleAt(memo, text, QStringLiteral("x'")), style(highlighter.StringAttri()));
    EXPECT_EQ(memo.SendScintilla(TJorvSynMemo::SCI_GETLINESTATE, 0ul), long(TJorvSynSQLSyn::rsUnknown));

    // A new look of an attribute reaches its style.
    highlighter.KeyAttri()->SetForeground(0x0000FF);
    EXPECT_EQ(adapter->color(style(highlighter.KeyAttri())), QColor(255, 0, 0));
    EXPECT_TRUE(adapter->font(style(highlighter.KeyAttri())).bold());
}

// The editor announces every styling call as a change of the document, and each
// announcement costs it work: a long script must reach it as one call per request, not
// one per token, or a schema's DDL blocks input for seconds.
TEST(SynLexerAdapterTest, StylesALongScriptInOneCallPerRequest)
{
    TJorvSynMemo memo;
    TJorvSynSQLiteSyn highlighter;
    auto *adapter = new TSynLexerAdapter(&memo, &highlighter);
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("CREATE TABLE t%1(id integer primary key, \u00E9 text, b real); -- %1\n").arg(i);
    memo.SetText(text);
    int styleChanges = 0;
    QObject::connect(&memo, &QsciScintillaBase::SCN_MODIFIED,
                     [&](int, int type, const char *, int, int, int, int, int, int, int) {
                         if (type & TJorvSynMemo::SC_MOD_CHANGESTYLE)
                             ++styleChanges;
                     });
    memo.SendScintilla(TJorvSynMemo::SCI_COLOURISE, 0ul, -1l);
    EXPECT_EQ(styleChanges, 1);
    const qsizetype last = text.lastIndexOf(QStringLiteral("-- 2999"));
    EXPECT_EQ(memo.SendScintilla(TJorvSynMemo::SCI_GETSTYLEAT, static_cast<unsigned long>(memo.BytePositionOf(last))),
              long(adapter->StyleOf(highlighter.AttributeIndex(highlighter.CommentAttri()))));
}
