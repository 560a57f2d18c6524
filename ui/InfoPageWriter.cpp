// SPDX-License-Identifier: GPL-3.0-or-later
#include "InfoPageWriter.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

namespace InfoPage {
namespace {

// Copies a parsed page into a text document, block by block, in page order. The free function
// makes one writer per page and moves a single cursor to the document's end before each block; a
// table fills its cells through the same paragraph routine, with a cursor of its own for each
// cell. The lists created so far are shared by all these calls, so items of one list join it
// wherever they stand. A flag passed by reference tells whether the cursor's block is already
// filled.
class Writer {
public:
    Writer(const Document& page, const QBrush& linkColour)
        : m_page(page), m_lists(page.lists.size(), nullptr), m_linkColour(linkColour) {}

    // Writes a paragraph at cursor: into the block the cursor is in while blockUsed is false,
    // else into a new block.
    void paragraph(QTextCursor& cursor, const Paragraph& paragraph, bool bold, bool& blockUsed);
    void table(QTextCursor& cursor, const Table& table);

private:
    const Document& m_page;
    // One slot for each entry of the page's lists, null until that list's first item is written.
    std::vector<QTextList*> m_lists;
    QBrush m_linkColour;
};

// Heading sizes and margins as browsers draw them, on the view's own font.
constexpr int kHeadingSizeAdjustment[] = {3, 2, 1, 0, -1, -2};

void Writer::paragraph(QTextCursor& cursor, const Paragraph& paragraph, bool bold,
                       bool& blockUsed) {
    QTextBlockFormat blockFormat;
    QTextCharFormat headingFormat;
    if (paragraph.heading > 0) {
        blockFormat.setHeadingLevel(paragraph.heading);
        blockFormat.setTopMargin(8);
        blockFormat.setBottomMargin(4);
        headingFormat.setFontWeight(QFont::Bold);
        // Heading 1 takes index 0 and so +3, heading 6 takes index 5 and so -2; a level above 6
        // would read past the array.
        headingFormat.setProperty(QTextFormat::FontSizeAdjustment,
                                  kHeadingSizeAdjustment[paragraph.heading - 1]);
    } else {
        blockFormat.setBottomMargin(6);
    }
    // A list item gets its indent from the list format below; setting it here too would indent it
    // twice.
    if (paragraph.list < 0)
        blockFormat.setIndent(paragraph.indent);
    // The empty character format keeps a heading's bold and size from carrying over into the new
    // block.
    if (blockUsed)
        cursor.insertBlock(blockFormat, QTextCharFormat());
    else
        cursor.setBlockFormat(blockFormat);
    blockUsed = true;

    if (paragraph.list >= 0) {
        QTextList*& list = m_lists[paragraph.list];
        // The first item creates the list, so its indent holds for the whole list; later items
        // only join.
        if (list == nullptr) {
            const List& shape = m_page.lists[paragraph.list];
            QTextListFormat listFormat;
            listFormat.setIndent(paragraph.indent);
            if (shape.ordered) {
                listFormat.setStyle(QTextListFormat::ListDecimal);
            } else {
                constexpr QTextListFormat::Style kBullets[] = {QTextListFormat::ListDisc,
                                                               QTextListFormat::ListCircle,
                                                               QTextListFormat::ListSquare};
                // Bullets repeat every three levels: depth 1 gives a disc, depth 3 a square, depth
                // 4 a disc again. Depth must be at least 1, or the index goes negative.
                listFormat.setStyle(kBullets[(shape.depth - 1) % 3]);
            }
            list = cursor.createList(listFormat);
        } else {
            list->add(cursor.block());
        }
    }

    for (const Span& span : paragraph.spans) {
        // Each span starts afresh from the heading format, so one span's link or italics do not
        // leak into the next.
        QTextCharFormat format = headingFormat;
        if (span.bold || bold)
            format.setFontWeight(QFont::Bold);
        if (span.italic)
            format.setFontItalic(true);
        if (!span.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(span.link);
            format.setForeground(m_linkColour);
            format.setFontUnderline(true);
        }
        cursor.insertText(span.text, format);
    }
}

void Writer::table(QTextCursor& cursor, const Table& table) {
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    QTextTable* written =
        cursor.insertTable(static_cast<int>(table.rows.size()), table.columns, format);
    for (int row = 0; row < static_cast<int>(table.rows.size()); ++row) {
        const std::vector<Cell>& cells = table.rows[row];
        // Runs over the row's own cells, not the table's columns: a shorter row leaves its last
        // cells empty.
        for (int column = 0; column < static_cast<int>(cells.size()); ++column) {
            QTextCursor cellCursor = written->cellAt(row, column).firstCursorPosition();
            // A new cell already holds one empty block, which its first paragraph takes over.
            bool blockUsed = false;
            for (const Paragraph& each : cells[column].paragraphs)
                paragraph(cellCursor, each, cells[column].header, blockUsed);
        }
    }
}

}  // namespace

void write(const Document& page, QTextDocument& document, const QBrush& linkColour) {
    Writer writer(page, linkColour);
    QTextCursor cursor(&document);
    // Groups all insertions into one edit, so the document is not laid out again after each.
    cursor.beginEditBlock();
    bool blockUsed = false;
    for (const Block& block : page.blocks) {
        // Inserting a table leaves the cursor in its first cell; without this move the next block
        // would land inside the table.
        cursor.movePosition(QTextCursor::End);
        if (const auto* paragraph = std::get_if<Paragraph>(&block)) {
            writer.paragraph(cursor, *paragraph, false, blockUsed);
        } else {
            writer.table(cursor, std::get<Table>(block));
            blockUsed = false;  // the block after a table is new and empty
        }
    }
    cursor.endEditBlock();
}

}  // namespace InfoPage
