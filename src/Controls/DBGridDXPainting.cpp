/*
 * Draws the grid's cells and makes their in-place editors, through item delegates chosen by the
 * kind of a cell's editor. CellPainterFor turns an editor kind into a painter kind and
 * NewCellPainter builds the delegate, which then asks the model for text, colours, alignment,
 * check state and picture bytes by role. The paint methods share one order: fill the style option,
 * save the painter, draw the background, draw the content, restore, and draw the focus frame last.
 * Text, link and combo cells also share the layout code, which keeps shaped texts in a cache
 * between paints. The rest is measuring: cell heights, the place of a picture in its cell and the
 * size of the row header's sections.
 */
#include "Controls/DBGridDXPainting.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QCache>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace Jorv::Controls {

namespace {

using Model = TJorvGridDBDataController;

// The model hands back an empty variant when a record cannot be read, and toInt makes 0 of that,
// so such a cell is treated as the editor kind whose value is 0.
TJorvCellEditorKind EditorKindOf(const QModelIndex &Index)
{
    return TJorvCellEditorKind(Index.data(Model::EditorKindRole).toInt());
}

// The background every painter starts from: selection, a suspicious value's colour or
// the view's own.
void PaintCellBackground(QPainter &Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index)
{
    const QWidget *widget = Option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The copy loses its text, icon and check mark so that the style draws the bare panel; the
    // painters put their own content on it. The focus flag goes too, because FinishCell draws the
    // frame itself at the end.
    QStyleOptionViewItem plain = Option;
    plain.text.clear();
    plain.icon = QIcon();
    plain.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    plain.state &= ~QStyle::State_HasFocus;
    // A selected cell does not take the model's colour here, so that the selection stays visible
    // on suspicious and rule-coloured cells.
    if (const QVariant background = Index.data(Qt::BackgroundRole); background.canConvert<QBrush>()
        && !(Option.state & QStyle::State_Selected))
        plain.backgroundBrush = background.value<QBrush>();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &plain, &Painter, widget);
}

// The order matches the background: selection first, then the model's foreground, which it gives
// for suspicious values, then the palette. The highlighted text is taken from the Active group
// whatever state the view is in.
QColor CellTextColor(const QStyleOptionViewItem &Option, const QModelIndex &Index)
{
    if (Option.state & QStyle::State_Selected)
        return Option.palette.color(QPalette::Active, QPalette::HighlightedText);
    if (const QVariant foreground = Index.data(Qt::ForegroundRole); foreground.canConvert<QBrush>())
        return foreground.value<QBrush>().color();
    return Option.palette.color(QPalette::Text);
}

// Call it after the painter has been restored: PaintText leaves clipping switched off, and the
// restore brings back the clip the view had set. Coming last, the frame lies over the content.
void FinishCell(QPainter &Painter, const QStyleOptionViewItem &Option)
{
    if (Option.state & QStyle::State_HasFocus)
        DrawFocusRectangle(Painter, Option.rect);
}

// Plain text cells: the text laid out on its lines, with the search highlight.
class TTextCellPainter : public QStyledItemDelegate
{
public:
    explicit TTextCellPainter(TJorvDBGridDX *Grid) : QStyledItemDelegate(nullptr), FGrid(Grid) {}

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        Painter->save();
        PaintCellBackground(*Painter, option, Index);
        // The 3 pixels at each side are also counted in the width of sizeHint and in the hit test
        // of the link painter; change them together.
        const QRect textRect = option.rect.adjusted(3, 1, -3, -1);
        const QString text = Index.data(Qt::DisplayRole).toString();
        const QColor textColor = CellTextColor(option, Index);
        const auto alignment = Qt::Alignment(Index.data(Qt::TextAlignmentRole).toInt());
        PaintText(*Painter, option.font, textRect, text, textColor, alignment);
        Painter->restore();
        FinishCell(*Painter, option);
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const QString text = Index.data(Qt::DisplayRole).toString();
        const QFontMetrics metrics(Option.font);
        int width = 0;
        // The width is that of the widest line, not of the whole text. The 8 added are the two
        // side margins of 3 and 2 pixels to spare.
        for (const QString &line : text.split(u'\n'))
            width = std::max(width, metrics.horizontalAdvance(line));
        return {width + 8, TextHeight(metrics, text)};
    }

    // The height alone: the row heights need no measured widths.
    int HeightHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const
    {
        return TextHeight(QFontMetrics(Option.font), Index.data(Qt::DisplayRole).toString());
    }

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
        // A read-only cell keeps its line edit, from which the text can still be selected and
        // copied.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setReadOnly(Index.data(Model::ReadOnlyRole).toBool());
        // The view moves through the records while the editor stays open.
        if (editor)
            editor->installEventFilter(FGrid->View());
        return editor;
    }

protected:
    // With a line height of 16, a text of three lines asks for 3 * 16 + 6 = 54 pixels and a single
    // line for 22. The cap on the number of lines applies when CellAutoHeight is on, and the
    // result is not less than one line either way.
    int TextHeight(const QFontMetrics &Metrics, const QString &Text) const
    {
        const int lines = int(Text.count(u'\n')) + 1;
        const int lineHeight = Metrics.height();
        const int oneLine = lineHeight + 6;
        int height = lines * lineHeight + 6;
        if (FGrid->CellAutoHeight())
            height = CapCellHeight(height, lineHeight, FGrid->EffectiveMaxCellLines(), oneLine);
        return std::max(oneLine, height);
    }

    // Looks the text up among the layouts kept and shapes it on a miss, then draws it clipped to
    // Rect. It changes the pen and the clip, so the caller has to save the painter before and
    // restore it after.
    void PaintText(QPainter &Painter, const QFont &Font, const QRect &Rect, const QString &Text,
                   const QColor &Color, Qt::Alignment Alignment) const
    {
        TTextLayoutKey key;
        key.Text = Text;
        // QTextLayout breaks lines at the Unicode line separator and not at a newline character.
        key.Text.replace(u'\n', QChar::LineSeparator);
        key.Text.remove(u'\r');
        key.Font = Font;
        key.Size = Rect.size();
        // The vertical part of the alignment is dropped, since the text is placed vertically
        // below, when it is drawn.
        key.Alignment = int(Alignment & Qt::AlignHorizontal_Mask);
        key.Ranges = FGrid->CellHighlightRanges(Text);
        key.Highlight = FGrid->HighlightColor().rgba();
        // The cache owns what it returns, so the pointer is good for this paint and must not be
        // kept beyond it.
        const TLaidOutText *laidOut = FLayouts.object(key);
        // A text longer than all the layouts kept (no length limit) is laid out for
        // this paint alone: the cache would drop it at once.
        std::unique_ptr<TLaidOutText> unkept;
        if (!laidOut) {
            auto made = std::make_unique<TLaidOutText>(key);
            laidOut = made.get();
            // An empty text still costs 1, so that entries without text count towards the limit as
            // well. The whole text is charged even when just its start was shaped, because the key
            // holds all of it. Inserting may drop older layouts but not this one, so laidOut stays
            // valid after the release.
            const qsizetype cost = std::max<qsizetype>(1, key.Text.size());
            if (cost <= FLayouts.maxCost())
                FLayouts.insert(key, made.release(), cost);
            else
                unkept = std::move(made);
        }
        // A text lower than the cell is centred: 16 pixels of text in a height of 30 start 7
        // pixels down. A taller one starts at the top, so that its first lines are the ones seen.
        qreal top = Rect.top();
        if (laidOut->Height < Rect.height())
            top += (Rect.height() - laidOut->Height) / 2;
        Painter.setClipRect(Rect);
        Painter.setPen(Color);
        laidOut->Layout.draw(&Painter, QPointF(Rect.left(), top));
        Painter.setClipping(false);
    }

    TJorvDBGridDX *FGrid;

private:
    // What a laid-out cell text depends on. A view paints the same cells again and
    // again (each scroll step repaints the rows it shows), and shaping a long text is
    // most of what painting it costs.
    struct TTextLayoutKey
    {
        // The text colour is left out on purpose: it is the pen set at drawing time, so a cell
        // keeps its layout when it is selected. Anything else that changes the look of the layout
        // has to be added here, or a stale one would be drawn.
        QString Text;
        QFont Font;
        QSize Size;
        int Alignment = 0;
        THighlightRanges Ranges;
        QRgb Highlight = 0;
        bool operator==(const TTextLayoutKey &) const = default;
        // Only the number of ranges goes into the hash. Two keys with equally many ranges in
        // different places may therefore collide, and the comparison, which looks at the ranges
        // themselves, tells them apart.
        friend size_t qHash(const TTextLayoutKey &Key, size_t Seed = 0)
        {
            return qHashMulti(Seed, Key.Text, Key.Font, Key.Size.width(), Key.Size.height(), Key.Alignment,
                              Key.Ranges.size(), Key.Highlight);
        }
    };

    // The text laid out on its lines, with the search highlight: the lines that the
    // cell's height shows and one more.
    struct TLaidOutText
    {
        // Tries the shortened text first and falls back to the whole one when the estimate proves
        // too short.
        explicit TLaidOutText(const TTextLayoutKey &Key)
        {
            const qsizetype shown = ShownLength(Key);
            if (shown < Key.Text.size()) {
                LayOut(Key, shown);
                // The part laid out must reach past the cell by the margin.
                const QTextLine line = Layout.lineAt(0);
                // The last 64 characters shaped may look different for want of what follows them,
                // so the character before them must already lie at or beyond the right edge of the
                // cell. If it does not, the whole text is laid out again below.
                if (Layout.lineCount() == 1 && line.cursorToX(int(shown - ShapingMargin)) >= Key.Size.width())
                    return;
            }
            LayOut(Key, Key.Text.size());
        }

        QTextLayout Layout;
        qreal Height = 0;

    private:
        // Characters beyond the cell's right edge still shaped, so that kerning and
        // ligatures reach the last visible glyphs as they would in the whole text.
        static constexpr qsizetype ShapingMargin = 64;

        // How much of the text a left-aligned line of printable ASCII needs for the
        // cell's width: such a line is one line in one font whose glyphs keep their
        // places whatever follows far to their right, and a 1024-character text in a
        // narrow column would otherwise be shaped whole for the few dozen shown.
        static qsizetype ShownLength(const TTextLayoutKey &Key)
        {
            // Example: a cell 100 pixels wide and a narrowest glyph of 4 pixels give 25
            // characters. A text of 1024 is cut to 25 + 64 = 89, while one of 150 stays whole
            // because 25 + 128 is not less than 150.
            const qsizetype whole = Key.Text.size();
            // Centred and right-aligned text needs its full width to be placed, and in a
            // right-to-left layout the left alignment is mirrored, so these are shaped whole.
            if (Key.Alignment != Qt::AlignLeft || QGuiApplication::layoutDirection() != Qt::LeftToRight
                || whole <= 2 * ShapingMargin)
                return whole;
            // This also sends texts of several lines the long way, since their newlines have
            // become line separators by now.
            for (QChar c : Key.Text)
                if (c.unicode() < 0x20 || c.unicode() > 0x7E)
                    return whole;
            // Dividing by the narrowest glyph overestimates how many characters fit. The list is a
            // guess at the thin ones, which is why the constructor checks the result. The floor of
            // 0.5 keeps a font that reports no advance from causing a division by zero.
            const QFontMetricsF metrics(Key.Font);
            qreal narrowest = metrics.horizontalAdvance(u' ');
            for (QChar c : QStringView(u"il.,:;'|!`"))
                narrowest = std::min(narrowest, metrics.horizontalAdvance(c));
            const qreal chars = std::ceil(std::max(1, Key.Size.width()) / std::max(narrowest, 0.5));
            // The cut is made only when it saves more than 64 characters.
            if (chars + 2 * ShapingMargin >= qreal(whole))
                return whole;
            return qsizetype(chars) + ShapingMargin;
        }

        // May run twice on the same Layout, first for the start of the text and then for all of
        // it, so it sets everything anew, Height included.
        void LayOut(const TTextLayoutKey &Key, qsizetype Length)
        {
            Layout.setText(Length < Key.Text.size() ? Key.Text.left(Length) : Key.Text);
            Layout.setFont(Key.Font);
            QTextOption textOption(Qt::Alignment(Key.Alignment));
            textOption.setWrapMode(QTextOption::NoWrap);
            Layout.setTextOption(textOption);
            QList<QTextLayout::FormatRange> formats;
            const QColor highlight = QColor::fromRgba(Key.Highlight);
            for (const THighlightRange &range : Key.Ranges) {
                // Ranges are counted in the whole text. One that starts past the part laid out is
                // skipped and one that crosses its end is cut: with 89 characters laid out, a
                // range of 20 from 80 keeps 9.
                if (range.Start >= Length)
                    continue;
                QTextLayout::FormatRange format;
                format.start = range.Start;
                format.length = int(std::min<qsizetype>(range.Length, Length - range.Start));
                format.format.setBackground(highlight);
                format.format.setForeground(HighlightTextColor(highlight));
                formats.append(format);
            }
            Layout.setFormats(formats);
            Height = 0;
            Layout.beginLayout();
            const QFontMetrics metrics(Key.Font);
            while (true) {
                QTextLine line = Layout.createLine();
                if (!line.isValid())
                    break;
                // Without wrapping the width does not break the line; it is what centred and
                // right-aligned text is aligned within. It must be at least 1 for a column dragged
                // to nothing.
                line.setLineWidth(std::max(1, Key.Size.width()));
                line.setPosition(QPointF(0, Height));
                Height += line.height();
                // Stops one line past the cell: at a height of 40 and lines of 16 the fourth line
                // brings 64, which is more than 56. Height is then larger than the cell, so
                // PaintText starts such a text at the top, as it would with all its lines laid
                // out.
                if (Height > Key.Size.height() + metrics.height())
                    break;
            }
            Layout.endLayout();
        }
    };

    // Counted in UTF-16 units of text: a few screens of cells.
    static constexpr qsizetype LayoutCacheCost = 128 * 1024;
    // Mutable because painting is const. Each painter has its own cache, with room for 131072
    // characters in all.
    mutable QCache<TTextLayoutKey, TLaidOutText> FLayouts{LayoutCacheCost};
};

// Links: text drawn as a link; a click on it opens it through the safe-open routine.
class TLinkCellPainter : public TTextCellPainter
{
public:
    using TTextCellPainter::TTextCellPainter;

    // The text is drawn at the left whatever alignment the column has, because editorEvent
    // measures the clickable part from the left edge. The link colour also takes the place of a
    // suspicious value's text colour.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        option.font.setUnderline(true);
        Painter->save();
        PaintCellBackground(*Painter, option, Index);
        const QColor color = option.state & QStyle::State_Selected
                                 ? option.palette.color(QPalette::HighlightedText)
                                 : option.palette.color(QPalette::Link);
        PaintText(*Painter, option.font, option.rect.adjusted(3, 1, -3, -1),
                  Index.data(Qt::DisplayRole).toString(), color, Qt::AlignLeft | Qt::AlignVCenter);
        Painter->restore();
        FinishCell(*Painter, option);
    }

    bool editorEvent(QEvent *Event, QAbstractItemModel *ItemModel, const QStyleOptionViewItem &Option,
                     const QModelIndex &Index) override
    {
        // The text shown decides how far the link reaches, while the text for editing is what gets
        // opened, as the two may differ. With the cell's left edge at 100 and 50 pixels of text, a
        // release at x up to 153 opens the link; further right it is passed on as an ordinary
        // click.
        if (Event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
            const QFontMetrics metrics(Option.font);
            const QString text = Index.data(Qt::EditRole).toString();
            const int textWidth = metrics.horizontalAdvance(Index.data(Qt::DisplayRole).toString());
            const QPoint at = static_cast<QMouseEvent *>(Event)->position().toPoint();
            if (at.x() <= Option.rect.left() + 3 + textWidth) {
                FGrid->OpenCellLink(text);
                return true;
            }
        }
        return TTextCellPainter::editorEvent(Event, ItemModel, Option, Index);
    }
};

// The list of a combo cell, refilled by its column's handler as it drops down, so the
// choices may depend on the record being edited.
class TCellComboBox : public QComboBox
{
public:
    TCellComboBox(QWidget *Parent, std::function<void(QStringList &)> OnGetItems)
        : QComboBox(Parent), FOnGetItems(std::move(OnGetItems))
    {}

    void showPopup() override
    {
        // Without a handler the list stays as createEditor filled it.
        if (FOnGetItems) {
            // Read before clear, which would take the current text away with the entries.
            const QString text = currentText();
            QStringList items;
            // The handler starts with an empty list, so what it adds replaces the column's fixed
            // choices and does not extend them.
            FOnGetItems(items);
            clear();
            addItems(items);
            // A fixed list would select its first entry by itself: it keeps the value.
            if (isEditable())
                setCurrentText(text);
            else
                setCurrentIndex(findText(text, Qt::MatchFixedString));
        }
        QComboBox::showPopup();
    }

private:
    std::function<void(QStringList &)> FOnGetItems;
};

// A text cell whose editor offers its column's choices.
class TComboCellPainter : public TTextCellPainter
{
public:
    using TTextCellPainter::TTextCellPainter;

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &Index) const override
    {
        const TJorvCellProperties *properties = FGrid->Columns()[size_t(Index.column())].Properties;
        // A cell may get a combo box although its column is not set up as one, or has no
        // properties; the grid's common combo settings serve then.
        if (!properties || properties->Kind != ekComboBox)
            properties = FGrid->EditorProperties(ekComboBox);
        auto *editor = new TCellComboBox(Parent, properties->OnGetItems);
        editor->setEditable(!properties->ItemsOnly);
        editor->setMaxVisibleItems(std::max(1, properties->DropDownRows));
        editor->addItems(properties->Items);
        // QComboBox has no read-only mode, so a read-only cell disables it.
        editor->setEnabled(!Index.data(Model::ReadOnlyRole).toBool());
        // Needed here as well, because this override does not go through the base class, which
        // installs the filter for text editors.
        editor->installEventFilter(FGrid->View());
        return editor;
    }

    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        auto *combo = static_cast<QComboBox *>(Editor);
        const QString text = Index.data(Qt::EditRole).toString();
        // MatchFixedString ignores case, so a value "red" selects an entry "Red". A value outside
        // the list goes into the edit field if the combo has one.
        const int at = combo->findText(text, Qt::MatchFixedString);
        if (at >= 0)
            combo->setCurrentIndex(at);
        else if (combo->isEditable())
            combo->setEditText(text);
    }

    void setModelData(QWidget *Editor, QAbstractItemModel *ItemModel, const QModelIndex &Index) const override
    {
        auto *combo = static_cast<QComboBox *>(Editor);
        const QString text = combo->currentText();
        // Writing would put the record into edit mode and post it, so leaving the editor without a
        // change must not reach the model. It also keeps a NULL as it is: NULL reads as an empty
        // text here, and an untouched empty editor compares equal to it.
        if (text != Index.data(Qt::EditRole).toString())
            ItemModel->setData(Index, text, Qt::EditRole);
    }
};

// Fixed texts: "(null)" and "(blob)", centred; the value itself is never drawn.
class TLabelCellPainter : public QStyledItemDelegate
{
public:
    explicit TLabelCellPainter(TJorvDBGridDX *Grid) : QStyledItemDelegate(nullptr), FGrid(Grid) {}

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        // The label and its alignment belong to the editor kind, not to the column, so all cells
        // of one kind read alike.
        const TJorvCellProperties *properties = FGrid->EditorProperties(EditorKindOf(Index));
        Painter->save();
        PaintCellBackground(*Painter, option, Index);
        QColor color = CellTextColor(option, Index);
        // The label is greyed to set it apart from real data, unless the selection or a suspicious
        // value's colour has to show.
        if (!(option.state & QStyle::State_Selected) && !Index.data(Qt::ForegroundRole).isValid())
            color = option.palette.color(QPalette::Disabled, QPalette::Text);
        Painter->setPen(color);
        Painter->drawText(option.rect.adjusted(2, 0, -2, 0), int(properties->Alignment), properties->Text);
        Painter->restore();
        FinishCell(*Painter, option);
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        const QFontMetrics metrics(Option.font);
        const TJorvCellProperties *properties = FGrid->EditorProperties(EditorKindOf(Index));
        return {metrics.horizontalAdvance(properties->Text) + 8, HeightHint(Option)};
    }

    // A label is one line whatever it says, so its height needs neither its text nor
    // a measure of its width.
    static int HeightHint(const QStyleOptionViewItem &Option) { return QFontMetrics(Option.font).height() + 6; }

private:
    TJorvDBGridDX *FGrid;
};

// Pictures, read by Qt's image readers from the cell's bytes.
class TPictureCellPainter : public QStyledItemDelegate
{
public:
    explicit TPictureCellPainter(TJorvDBGridDX *Grid) : QStyledItemDelegate(nullptr), FGrid(Grid) {}

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        Painter->save();
        PaintCellBackground(*Painter, option, Index);
        // The buffer works on this array without owning it, so the array must outlive both the
        // buffer and the reader. A cell without picture data gives an empty array, the read then
        // fails, and the blob label is drawn in place of a picture.
        QByteArray bytes = Index.data(Model::PictureRole).toByteArray();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        const TJorvCellProperties *properties = FGrid->EditorProperties(EditorKindOf(Index));
        if (!image.isNull()) {
            // One pixel is left free on each side, so that the focus frame does not cover the
            // picture.
            const QRect target = PictureRect(image.size(), option.rect.adjusted(1, 1, -1, -1),
                                             properties->Stretch, properties->Proportional);
            Painter->setRenderHint(QPainter::SmoothPixmapTransform);
            Painter->drawImage(target, image);
        } else {
            Painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
            Painter->drawText(option.rect, Qt::AlignCenter, BlobCellLabel);
        }
        Painter->restore();
        FinishCell(*Painter, option);
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &) const override
    {
        // A fixed size, so that measuring rows does not have to decode any picture.
        return {64, QFontMetrics(Option.font).height() + 6};
    }

    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // Pictures are changed through the value editor, not in the cell.
        return nullptr;
    }

private:
    TJorvDBGridDX *FGrid;
};

// Booleans: a check box; NULL shows grayed where the column allows it.
class TCheckCellPainter : public QStyledItemDelegate
{
public:
    explicit TCheckCellPainter(TJorvDBGridDX *) : QStyledItemDelegate(nullptr) {}

    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem option = Option;
        initStyleOption(&option, Index);
        Painter->save();
        PaintCellBackground(*Painter, option, Index);
        QStyleOptionButton check;
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // Only the size of the indicator is used, since the option has no rectangle yet; the next
        // step centres it in the cell.
        const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &check, widget);
        check.rect = QRect(option.rect.center() - QPoint(indicator.width() / 2, indicator.height() / 2),
                           indicator.size());
        // The model reports NULL as partially checked, which the style draws as its third state.
        const auto state = Qt::CheckState(Index.data(Model::CheckStateRole).toInt());
        check.state = QStyle::State_Enabled
                      | (state == Qt::Checked ? QStyle::State_On
                         : state == Qt::PartiallyChecked ? QStyle::State_NoChange : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, Painter, widget);
        Painter->restore();
        FinishCell(*Painter, option);
    }

    bool editorEvent(QEvent *Event, QAbstractItemModel *ItemModel, const QStyleOptionViewItem &,
                     const QModelIndex &Index) override
    {
        // The model leaves the editable flag off for a read-only grid and for read-only or
        // calculated fields, so this test is what keeps a click from changing them.
        if (!(Index.flags() & Qt::ItemIsEditable))
            return false;
        // A release anywhere in the cell counts, not just one on the box.
        const bool click = Event->type() == QEvent::MouseButtonRelease
                           && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton;
        const bool space = Event->type() == QEvent::KeyPress
                           && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Space;
        if (!click && !space)
            return false;
        const auto state = Qt::CheckState(Index.data(Model::CheckStateRole).toInt());
        const bool nullable = EditorKindOf(Index) == ekNullableCheck;
        // A nullable cell goes from checked to unchecked, then to NULL, then back to checked. A
        // plain one switches between the two values; a NULL in it becomes checked, and no click
        // brings the NULL back.
        Qt::CheckState next = state == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        if (nullable && state == Qt::Unchecked)
            next = Qt::PartiallyChecked;
        if (nullable && state == Qt::PartiallyChecked)
            next = Qt::Checked;
        // The model edits and posts the record within this call, so a toggle is stored at once,
        // without an editor to close. On failure it cancels the edit, reports the error and
        // returns false.
        return ItemModel->setData(Index, int(next), Model::CheckStateRole);
    }

    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // No editor opens, as the value is toggled in place by editorEvent.
        return nullptr;
    }
};

} // namespace

int CellHeightHint(const QAbstractItemDelegate *Painter, const QStyleOptionViewItem &Option,
                   const QModelIndex &Index)
{
    // The cast also matches the link and combo painters, which derive from the text painter. Texts
    // and labels take this shorter way because a row's height does not need the width that
    // sizeHint measures.
    if (const auto *text = dynamic_cast<const TTextCellPainter *>(Painter))
        return text->HeightHint(Option, Index);
    if (dynamic_cast<const TLabelCellPainter *>(Painter))
        return TLabelCellPainter::HeightHint(Option);
    // Pictures and check boxes go through the full hint; no painter at all gives 0.
    return Painter ? Painter->sizeHint(Option, Index).height() : 0;
}

// Several editor kinds share a painter. A kind not picked out here is drawn as text, so a new kind
// that needs its own look must be added both here and in NewCellPainter.
TJorvCellPainterKind CellPainterFor(TJorvCellEditorKind Kind)
{
    if (IsPictureEditor(Kind))
        return cpPicture;
    if (IsLabelEditor(Kind))
        return cpLabel;
    if (Kind == ekCheck || Kind == ekNullableCheck)
        return cpCheck;
    if (Kind == ekLink)
        return cpLink;
    if (Kind == ekComboBox)
        return cpCombo;
    return cpText;
}

// The painters are made without a QObject parent, so the returned pointer is their sole owner.
// They keep the plain Grid pointer they are given and must not be used after the grid is gone.
std::unique_ptr<QStyledItemDelegate> NewCellPainter(TJorvCellPainterKind Kind, TJorvDBGridDX *Grid)
{
    switch (Kind) {
    case cpLabel: return std::make_unique<TLabelCellPainter>(Grid);
    case cpPicture: return std::make_unique<TPictureCellPainter>(Grid);
    case cpCheck: return std::make_unique<TCheckCellPainter>(Grid);
    case cpLink: return std::make_unique<TLinkCellPainter>(Grid);
    case cpCombo: return std::make_unique<TComboCellPainter>(Grid);
    case cpText: break;
    }
    return std::make_unique<TTextCellPainter>(Grid);
}

QSize TJorvGridIndicatorHeader::sectionSizeFromContents(int LogicalIndex) const
{
    // The grid's model gives a row header its caption and nothing else (no font, icon
    // or size of its own), so the empty captions all measure alike.
    if (!model() || !model()->headerData(LogicalIndex, orientation(), Qt::DisplayRole).toString().isEmpty())
        return QHeaderView::sectionSizeFromContents(LogicalIndex);
    // An invalid size means not measured yet. The row of the current record has a mark for its
    // caption, so it is measured by itself above and does not end up in this shared size.
    if (!FEmptyCaptionSize.isValid())
        FEmptyCaptionSize = QHeaderView::sectionSizeFromContents(LogicalIndex);
    return FEmptyCaptionSize;
}

void TJorvGridIndicatorHeader::changeEvent(QEvent *Event)
{
    // Both changes alter the measured size. It is dropped before the base class handles the event,
    // so that any measuring done there already uses the new font or style.
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        FEmptyCaptionSize = QSize();
    QHeaderView::changeEvent(Event);
}

void DrawFocusRectangle(QPainter &Painter, const QRect &Rect)
{
    Painter.save();
    Painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    Painter.setBrush(Qt::NoBrush);
    // A pen one pixel wide draws the right and bottom lines just outside the rectangle it is
    // given. Taking one pixel off keeps the frame within the cell: a cell 100 wide is framed from
    // 0 to 99.
    Painter.drawRect(Rect.adjusted(0, 0, -1, -1));
    Painter.restore();
}

// A picture that fits keeps its size unless Stretch is set; one that is too large is shrunk either
// way. In a room of 100 by 100, a picture of 400 by 200 becomes 100 by 50 when Proportional and
// 100 by 100 when not, while one of 40 by 20 without Stretch stays as it is. The result is centred
// in the room.
QRect PictureRect(const QSize &Picture, const QRect &Room, bool Stretch, bool Proportional)
{
    // An empty size cannot be scaled in proportion, so the room itself is returned.
    if (Picture.isEmpty() || Room.isEmpty())
        return Room;
    QSize size = Picture;
    if (Stretch || size.width() > Room.width() || size.height() > Room.height())
        size = Proportional ? Picture.scaled(Room.size(), Qt::KeepAspectRatio) : Room.size();
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(Room.center());
    return rect;
}

} // namespace Jorv::Controls
