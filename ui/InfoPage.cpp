// SPDX-License-Identifier: GPL-3.0-or-later
#include "InfoPage.h"

#include "HtmlTree.h"
#include "WorkBudget.h"

#include <QHash>
#include <QStringDecoder>

#include <utility>

namespace InfoPage {
namespace {

// What an element does to the view's document. Anything not named here is shown as its text.
enum class Role {
    // Text changes no style and starts no paragraph, but the children are still walked, so
    // elements such as span, body or tbody are transparent.
    Text,
    // Unlike Text, Skip drops the whole subtree: walk pushes no frame for it, so nothing below it
    // is looked at.
    Skip,
    Block,
    Heading,
    Preformatted,
    LineBreak,
    Bold,
    Italic,
    Link,
    List,
    OrderedList,
    ListItem,
    Quote,
    Table,
    Row,
    Cell,
    HeaderCell,
    Image,
};

// The mapping goes by tag alone. Where the element stands, how deep it is and whether a table fits
// the caps are settled afterwards in effectiveRole, which may demote the role given here.
Role roleOf(GumboTag tag) {
    switch (tag) {
        // Never shown: what a page runs, styles, embeds or asks the reader to type.
        case GUMBO_TAG_HEAD:
        case GUMBO_TAG_TITLE:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_NOSCRIPT:
        case GUMBO_TAG_TEMPLATE:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_FRAMESET:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_OBJECT:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_APPLET:
        case GUMBO_TAG_SVG:
        case GUMBO_TAG_MATH:
        case GUMBO_TAG_CANVAS:
        case GUMBO_TAG_AUDIO:
        case GUMBO_TAG_VIDEO:
        case GUMBO_TAG_SELECT:
        case GUMBO_TAG_TEXTAREA:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_DATALIST:
        case GUMBO_TAG_MAP:
            return Role::Skip;
        case GUMBO_TAG_H1:
        case GUMBO_TAG_H2:
        case GUMBO_TAG_H3:
        case GUMBO_TAG_H4:
        case GUMBO_TAG_H5:
        case GUMBO_TAG_H6:
            return Role::Heading;
        case GUMBO_TAG_P:
        case GUMBO_TAG_DIV:
        case GUMBO_TAG_SECTION:
        case GUMBO_TAG_ARTICLE:
        case GUMBO_TAG_MAIN:
        case GUMBO_TAG_HEADER:
        case GUMBO_TAG_FOOTER:
        case GUMBO_TAG_NAV:
        case GUMBO_TAG_ASIDE:
        case GUMBO_TAG_ADDRESS:
        case GUMBO_TAG_CENTER:
        case GUMBO_TAG_FORM:
        case GUMBO_TAG_FIELDSET:
        case GUMBO_TAG_LEGEND:
        case GUMBO_TAG_FIGURE:
        case GUMBO_TAG_FIGCAPTION:
        case GUMBO_TAG_DETAILS:
        case GUMBO_TAG_SUMMARY:
        case GUMBO_TAG_DL:
        case GUMBO_TAG_DT:
        case GUMBO_TAG_DD:
        case GUMBO_TAG_HGROUP:
        case GUMBO_TAG_CAPTION:
        // Nothing is drawn for a rule; as a Block it just ends the paragraph before it.
        case GUMBO_TAG_HR:
            return Role::Block;
        case GUMBO_TAG_PRE:
        case GUMBO_TAG_LISTING:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_PLAINTEXT:
            return Role::Preformatted;
        case GUMBO_TAG_BR:
            return Role::LineBreak;
        case GUMBO_TAG_B:
        case GUMBO_TAG_STRONG:
            return Role::Bold;
        case GUMBO_TAG_I:
        case GUMBO_TAG_EM:
        case GUMBO_TAG_CITE:
        case GUMBO_TAG_VAR:
        case GUMBO_TAG_DFN:
            return Role::Italic;
        case GUMBO_TAG_A:
            return Role::Link;
        case GUMBO_TAG_UL:
        case GUMBO_TAG_MENU:
        case GUMBO_TAG_DIR:
            return Role::List;
        case GUMBO_TAG_OL:
            return Role::OrderedList;
        case GUMBO_TAG_LI:
            return Role::ListItem;
        case GUMBO_TAG_BLOCKQUOTE:
            return Role::Quote;
        case GUMBO_TAG_TABLE:
            return Role::Table;
        case GUMBO_TAG_TR:
            return Role::Row;
        case GUMBO_TAG_TD:
            return Role::Cell;
        case GUMBO_TAG_TH:
            return Role::HeaderCell;
        case GUMBO_TAG_IMG:
            return Role::Image;
        default:
            return Role::Text;
    }
}

// Roles that nest the document's structure; below kMaxDepth of them an element is its text.
bool nests(Role role) {
    switch (role) {
        case Role::Block:
        case Role::Heading:
        case Role::Preformatted:
        case Role::List:
        case Role::OrderedList:
        case Role::ListItem:
        case Role::Quote:
        case Role::Table:
        case Role::Row:
        case Role::Cell:
        case Role::HeaderCell:
            return true;
        default:
            return false;
    }
}

// A missing attribute gives a null string and an empty one an empty string. Both are isEmpty(),
// which is what the callers go by.
QString attribute(const GumboNode* element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element->v.element.attributes, name);
    return found ? QString::fromUtf8(found->value) : QString();
}

// The no-break space U+00A0 is not in this set, nor in isControl, so it is kept as an ordinary
// character of its word and never collapsed.
bool isHtmlSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Control characters have no business in shown text; the parser has already replaced
// whatever was not UTF-8.
bool isControl(char16_t c) {
    // Tab and the line ends are below 0x20 too, so addText must ask isHtmlSpace first; otherwise
    // they would be dropped and words would join. 0xfeff is the byte order mark.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xfeff;
}

// The charset the server names wins; an HTML page may name its own, otherwise UTF-8.
QStringDecoder decoderFor(const QByteArray& body, const QString& contentType, bool isHtml) {
    // mid(1) passes over the media type itself. For text/html; charset="utf-8" the one parameter
    // left is trimmed, loses the 8 characters of charset= and then its quotes, which leaves utf-8.
    for (const QString& parameter : contentType.split(u';').mid(1)) {
        const QString assignment = parameter.trimmed();
        if (!assignment.startsWith(u"charset=", Qt::CaseInsensitive))
            continue;
        QString name = assignment.mid(8).trimmed();
        name.remove(u'"');
        QStringDecoder named(name.toLatin1().constData());
        // A charset name the decoder does not know is ignored, so the search goes on and may end
        // at the fallback below.
        if (named.isValid())
            return named;
    }
    return isHtml ? QStringDecoder::decoderForHtml(body) : QStringDecoder(QStringDecoder::Utf8);
}

// Builds the document from a parse tree or from plain text, applying every cap as it goes.
class Builder {
public:
    // The caller feeds it through walk or addPlainText and then calls take once, since take moves
    // the document out. The budget is held by reference and must outlive the builder.
    explicit Builder(WorkBudget& budget) : m_budget(budget) {}

    // False when the budget ran out first.
    bool walk(const GumboNode* root);
    bool addPlainText(const QString& text);
    std::optional<Document> take();

private:
    // What an element hands down to its content. walk copies it before open changes it and puts
    // the copy back after close, so nothing here has to be undone by hand.
    struct Style {
        bool bold = false;
        bool italic = false;
        bool preformatted = false;
        // 0 for ordinary text, otherwise the level from 1 to 6.
        int heading = 0;
        // Lists and quotes both add to indent, while listDepth counts lists alone; a list inside a
        // quote thus has indent 2 and listDepth 1.
        int indent = 0;
        int depth = 0;
        int listDepth = 0;
        bool listOrdered = false;
        quint64 list = 0;  // which list element an item belongs to; 0 outside lists
        QString link;
    };
    // One open element on walk's own stack, which replaces recursion so that a deep page cannot
    // exhaust the call stack. next is the index of the child to visit next, and saved is the style
    // from before the element was opened.
    struct Frame {
        const GumboNode* node;
        unsigned next;
        Role role;
        Style saved;
    };

    Role effectiveRole(const GumboNode* element) const;
    void open(Role role, const GumboNode* element);
    void close(Role role, const GumboNode* element);
    void addText(QStringView text);
    void put(char16_t c);
    void add(char16_t c);
    void lineBreak();
    void softBoundary();
    void closeParagraph();
    void ensureParagraph(bool mayRunOn);
    bool reopenLastParagraph();
    int listIndex();
    bool fitsAsTable(const GumboNode* table) const;
    void openTable();
    void openRow();
    void openCell(bool header);
    void closeTable();
    // False between the cells of a table, as in its caption. Such text goes to the document's
    // blocks and so lands ahead of the table, which is added only when it closes.
    bool inCell() const { return m_table && m_inCell; }
    // Needs an open table whose last row has a cell, since back() of an empty vector is undefined.
    // For this reason a cell's paragraph is closed before another row or cell is added.
    std::vector<Paragraph>& cellFlow() { return m_table->rows.back().back().paragraphs; }

    WorkBudget& m_budget;
    Document m_document;
    Style m_style;

    // The paragraph being written, in neither the document nor a cell until closeParagraph moves
    // it there. Only put starts one, and it adds a character at once, so no empty paragraph is
    // stored.
    std::optional<Paragraph> m_paragraph;
    // Fixed when the paragraph is opened; it decides where closeParagraph puts it, whatever
    // m_inCell says by then.
    bool m_paragraphInCell = false;
    // A space seen but not yet written. It is written before the next character and forgotten when
    // the paragraph ends, so a paragraph has no collapsed space at its end.
    bool m_pendingSpace = false;
    // Set by a list item until its first paragraph is made. A second paragraph in the same item is
    // therefore indented but carries no list index.
    bool m_pendingItem = false;
    // UTF-16 units since the last space, line break or inserted word break.
    int m_wordLength = 0;
    int m_lineBreaks = 0;  // in the open paragraph
    int m_allLineBreaks = 0;
    qsizetype m_text = 0;
    int m_paragraphs = 0;
    int m_spans = 0;
    // Set once the text cap is reached. The loops then stop, and what has been built is kept and
    // marked as cut.
    bool m_full = false;

    quint64 m_lists = 0;
    // From the number of a list element to its index in the document's lists; a list without a
    // shown item has no entry.
    QHash<quint64, int> m_listIndex;

    std::optional<Table> m_table;
    bool m_inCell = false;
    int m_innerTables = 0;  // tables inside the one being built, shown as their text
    int m_tables = 0;
    int m_cells = 0;
    qsizetype m_tableText = 0;
};

constexpr int kMaxLineBreaks = 32;  // in one paragraph; then a new paragraph starts
// In all: every line costs the layout, which goes on after the first paint on the view's thread.
constexpr int kMaxLineBreaksInAll = 2048;  // then a space

bool Builder::walk(const GumboNode* root) {
    std::vector<Frame> stack;
    // The root is not passed to open: it has the neutral role Text, and the walk starts with its
    // children.
    stack.push_back({root, 0, Role::Text, m_style});
    unsigned steps = 0;
    while (!stack.empty() && !m_full) {
        // Asking the budget at every step would be wasteful, so it is asked at steps 256, 512 and
        // so on; the check at the end covers a walk shorter than that.
        if (++steps % 256 == 0 && m_budget.exhausted())
            return false;
        // This reference points into the vector, so it must not be used after the push_back below,
        // which may move the frames. The child index is advanced before that for the same reason.
        Frame& top = stack.back();
        const GumboVector& children = top.node->type == GUMBO_NODE_DOCUMENT
                                          ? top.node->v.document.children
                                          : top.node->v.element.children;
        if (top.next == children.length) {
            close(top.role, top.node);
            m_style = std::move(top.saved);
            stack.pop_back();
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
        switch (child->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                addText(QString::fromUtf8(child->v.text.text));
                break;
            case GUMBO_NODE_ELEMENT: {
                const Role role = effectiveRole(child);
                // Images and line breaks are dealt with on the spot. They need no frame, as their
                // children are not walked.
                if (role == Role::Skip) {
                } else if (role == Role::Image) {
                    addText(attribute(child, "alt"));
                } else if (role == Role::LineBreak) {
                    lineBreak();
                } else {
                    // Copied before open, which changes m_style for the content of the element.
                    Style saved = m_style;
                    open(role, child);
                    stack.push_back({child, 0, role, std::move(saved)});
                }
                break;
            }
            default:  // comments, and templates, whose content is inert
                break;
        }
    }
    // A walk ended by m_full still succeeds, with a shortened document. Its frames are left
    // unclosed, and take closes the paragraph and table that are still open.
    return !m_budget.exhausted();
}

// Preformatted style keeps the line breaks and runs of spaces. The text goes in by slices so that
// the budget is asked between them: 10000 characters are added as 4096, 4096 and 1808. The state
// lives in members, so a word or surrogate pair may straddle two slices.
bool Builder::addPlainText(const QString& text) {
    m_style.preformatted = true;
    for (qsizetype start = 0; start < text.size() && !m_full; start += 4096) {
        if (m_budget.exhausted())
            return false;
        addText(QStringView(text).mid(start, 4096));
    }
    return true;
}

// The paragraph goes first because it may belong to a cell of the open table. No blocks at all
// means that nothing could be shown, which is reported as no document.
std::optional<Document> Builder::take() {
    closeParagraph();
    if (m_table)
        closeTable();
    if (m_document.blocks.empty())
        return std::nullopt;
    return std::move(m_document);
}

// Demotes a role that cannot be honoured here. A demoted element still has its children walked, so
// its text is shown, just without the structure.
Role Builder::effectiveRole(const GumboNode* element) const {
    if (element->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return Role::Skip;
    Role role = roleOf(element->v.element.tag);
    // Only one table is built at a time. One inside another, past the table cap or too large flows
    // as ordinary paragraphs.
    if (role == Role::Table && (m_table || m_tables >= kMaxTables || !fitsAsTable(element)))
        role = Role::Block;
    // Rows and cells count only when they belong to the table being built. Inside an inner table
    // they would otherwise add cells to the outer one.
    if ((role == Role::Row || role == Role::Cell || role == Role::HeaderCell) &&
        (!m_table || m_innerTables > 0))
        role = Role::Block;
    if (role == Role::ListItem && m_style.listDepth == 0)
        role = Role::Block;
    // This comes last because Block, the result of the demotions above, nests as well. Text does
    // not add to the depth, so everything that nests below it is flattened too, including the rows
    // of a flattened table.
    if (nests(role) && m_style.depth >= kMaxDepth)
        role = Role::Text;
    return role;
}

void Builder::open(Role role, const GumboNode* element) {
    if (nests(role))
        ++m_style.depth;
    switch (role) {
        case Role::Block:
            // A table shown as a Block inside the one being built. close tests the same condition,
            // so the count returns to 0 when the inner table ends.
            if (m_table && element->v.element.tag == GUMBO_TAG_TABLE)
                ++m_innerTables;
            softBoundary();
            break;
        case Role::Heading:
            softBoundary();
            // The six heading tags follow one another in the parser's enumeration: for H3 the
            // difference from H1 is 2, and the level is 3.
            m_style.heading = element->v.element.tag - GUMBO_TAG_H1 + 1;
            break;
        case Role::Preformatted:
            softBoundary();
            m_style.preformatted = true;
            break;
        case Role::Bold:
            m_style.bold = true;
            break;
        case Role::Italic:
            m_style.italic = true;
            break;
        case Role::Link: {
            const QString href = attribute(element, "href").trimmed();
            // An empty or overlong target leaves the style as it was; the text is still shown,
            // only without this link.
            if (!href.isEmpty() && href.size() <= kMaxLink)
                m_style.link = href;
            break;
        }
        case Role::List:
        case Role::OrderedList:
            softBoundary();
            // Counted before use, so the first list is number 1 and 0 stays free for text outside
            // lists.
            m_style.list = ++m_lists;
            m_style.listOrdered = role == Role::OrderedList;
            ++m_style.listDepth;
            ++m_style.indent;
            break;
        case Role::ListItem:
            softBoundary();
            m_pendingItem = true;
            break;
        case Role::Quote:
            softBoundary();
            ++m_style.indent;
            break;
        case Role::Table:
            openTable();
            break;
        case Role::Row:
            openRow();
            break;
        case Role::Cell:
        case Role::HeaderCell:
            openCell(role == Role::HeaderCell);
            break;
        case Role::Text:
        case Role::Skip:
        case Role::LineBreak:
        case Role::Image:
            if (nests(roleOf(element->v.element.tag)))
                m_pendingSpace = m_paragraph.has_value();  // flattened: words stay apart
            break;
    }
}

void Builder::close(Role role, const GumboNode* element) {
    switch (role) {
        case Role::Block:
            if (m_table && element->v.element.tag == GUMBO_TAG_TABLE)
                --m_innerTables;
            softBoundary();
            break;
        case Role::ListItem:
            softBoundary();
            // An item without text never used its mark. Left set, the mark would pass to later
            // text that is not part of the item.
            m_pendingItem = false;
            break;
        case Role::Heading:
        case Role::Preformatted:
        case Role::List:
        case Role::OrderedList:
        case Role::Quote:
        case Role::Row:
            softBoundary();
            break;
        case Role::Cell:
        case Role::HeaderCell:
            closeParagraph();
            m_inCell = false;
            break;
        case Role::Table:
            closeTable();
            break;
        default:
            // The counterpart of the flattened case in open: past the depth cap, a div holding a,
            // followed by b, becomes a b and not ab.
            if (element->v.element.tag != GUMBO_TAG_HTML && nests(roleOf(element->v.element.tag)))
                m_pendingSpace = m_paragraph.has_value();
            break;
    }
}

// Outside preformatted text a run of spaces becomes one, and leading spaces vanish because no
// paragraph is open yet. Two spaces, a, a space, a newline and b thus give a b. In preformatted
// text the carriage return is ignored, so a CR LF pair makes one line break.
void Builder::addText(QStringView text) {
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (m_full)
            return;
        if (isHtmlSpace(c)) {
            if (!m_style.preformatted) {
                m_pendingSpace = m_paragraph.has_value();
            } else if (c == u'\n') {
                lineBreak();
            } else if (c != u'\r') {
                put(u' ');
                // put counted the space as part of a word; starting again at 0 lets a long
                // paragraph be split before the next character.
                m_wordLength = 0;
            }
        } else if (!isControl(c)) {
            put(c);
        }
    }
}

// Adds one visible character, space or line separator, after the steps due before it: changing
// paragraph, writing the pending space, breaking an overlong word and starting a new span. Each
// add may reach the text cap, so m_full is checked again before going on.
void Builder::put(char16_t c) {
    // The cap is for one table's text. The rest of that table is dropped, but m_full stays false,
    // so text after the table is still shown.
    if (inCell() && m_tableText >= kMaxTableText) {
        m_document.cut = true;
        return;
    }
    if (m_paragraph && m_paragraphInCell != inCell())
        closeParagraph();
    // A long paragraph is split where a word starts: laying out one block costs more than
    // its length.
    const bool wordStarts = m_pendingSpace || m_wordLength == 0 || m_wordLength >= kMaxWord;
    if (m_paragraph && m_paragraph->length >= kMaxParagraphText && wordStarts &&
        c != QChar::LineSeparator) {
        closeParagraph();
        // False, because running on in the paragraph just closed would make it longer still. This
        // split may therefore go past the paragraph cap. The new paragraph has no list index, as
        // the item's mark is already used.
        ensureParagraph(false);
    }
    ensureParagraph(true);
    if (m_pendingSpace && c != QChar::LineSeparator) {
        // Into the span before, so that a link's underline starts at its first word.
        add(u' ');
        m_wordLength = 0;
    }
    m_pendingSpace = false;
    if (m_full)
        return;
    if (c == QChar::LineSeparator) {
        // An unbroken run of kMaxWord units gets a break character before its next unit, so the
        // layout has a place to wrap. A low surrogate is let through first, since a break before
        // it would tear its character in two.
        m_wordLength = 0;
    } else if (m_wordLength >= kMaxWord && !QChar::isLowSurrogate(c)) {
        add(kWordBreak);
        m_wordLength = 0;
        if (m_full)
            return;
    }
    std::vector<Span>& spans = m_paragraph->spans;
    const bool styleChanged = !spans.empty() && (spans.back().bold != m_style.bold ||
                                                 spans.back().italic != m_style.italic ||
                                                 spans.back().link != m_style.link);
    // Once the spans are used up, text goes on in the last span and takes that span's style and
    // link.
    if (styleChanged && m_spans < kMaxSpans && !spans.back().text.isEmpty()) {
        spans.push_back({{}, m_style.link, m_style.bold, m_style.italic});
        ++m_spans;
    }
    add(c);
    if (c != QChar::LineSeparator)
        ++m_wordLength;
}

// Appends to the open paragraph's last span, which holds the text's style when it is new.
void Builder::add(char16_t c) {
    std::vector<Span>& spans = m_paragraph->spans;
    // A paragraph's first span is made whatever the span cap says, because text needs a span to be
    // in; m_spans can thus go past kMaxSpans.
    if (spans.empty()) {
        spans.push_back({{}, m_style.link, m_style.bold, m_style.italic});
        ++m_spans;
    }
    spans.back().text.append(QChar(c));
    // The length is in UTF-16 units and includes spaces, line separators and inserted word breaks.
    ++m_paragraph->length;
    if (inCell())
        ++m_tableText;
    if (++m_text >= kMaxText) {
        m_full = true;
        m_document.cut = true;
    }
}

// With text before them, 32 breaks in a row go into the paragraph as separators. The next one
// closes it instead, which sets m_lineBreaks back to 0 for the paragraph that follows.
void Builder::lineBreak() {
    if (m_allLineBreaks >= kMaxLineBreaksInAll) {
        m_pendingSpace = m_paragraph.has_value();
        return;
    }
    if (m_lineBreaks >= kMaxLineBreaks) {
        softBoundary();  // the new paragraph is the break; past the paragraph cap, a space
        return;
    }
    m_pendingSpace = false;
    put(QChar::LineSeparator);
    // Counted after put, which may have closed a paragraph and cleared the count; the break
    // belongs to the paragraph now open.
    ++m_lineBreaks;
    ++m_allLineBreaks;
}

// The boundary of ordinary blocks. Below the paragraph cap it ends the paragraph; past the cap it
// leaves it open and only keeps the words apart. Tables and cells call closeParagraph directly,
// since their text must not mix with what surrounds them.
void Builder::softBoundary() {
    if (m_paragraphs >= kMaxParagraphs) {
        m_pendingSpace = m_paragraph.has_value();
        return;
    }
    closeParagraph();
}

void Builder::closeParagraph() {
    if (m_paragraph) {
        if (m_paragraphInCell)
            cellFlow().push_back(std::move(*m_paragraph));
        else
            m_document.blocks.emplace_back(std::move(*m_paragraph));
        m_paragraph.reset();
    }
    m_pendingSpace = false;
    m_wordLength = 0;
    m_lineBreaks = 0;
}

// Past the paragraph cap, text runs on in the paragraph before when mayRunOn.
void Builder::ensureParagraph(bool mayRunOn) {
    if (m_paragraph)
        return;
    m_paragraphInCell = inCell();
    // Past the cap the text joins the previous paragraph, with a space between and without an item
    // mark of its own. If there is none to join, a new paragraph is made all the same, so no text
    // is lost to this cap.
    if (mayRunOn && m_paragraphs >= kMaxParagraphs && reopenLastParagraph()) {
        m_pendingSpace = true;
        m_pendingItem = false;
        return;
    }
    m_paragraph.emplace();
    ++m_paragraphs;
    m_paragraph->heading = m_style.heading;
    m_paragraph->indent = m_style.indent;
    if (m_pendingItem && m_style.listDepth > 0)
        m_paragraph->list = listIndex();
    m_pendingItem = false;
}

// Takes the last paragraph out of its container, because closeParagraph will append it again. An
// empty cell or a table as the last block gives false: text must not leave its cell or jump ahead
// of the table.
bool Builder::reopenLastParagraph() {
    if (m_paragraphInCell) {
        std::vector<Paragraph>& flow = cellFlow();
        if (flow.empty())
            return false;
        m_paragraph = std::move(flow.back());
        flow.pop_back();
        return true;
    }
    if (m_document.blocks.empty() || !std::holds_alternative<Paragraph>(m_document.blocks.back()))
        return false;
    m_paragraph = std::get<Paragraph>(std::move(m_document.blocks.back()));
    m_document.blocks.pop_back();
    return true;
}

// Lists are numbered as their first item is made, so a page of empty lists costs nothing.
int Builder::listIndex() {
    const auto found = m_listIndex.constFind(m_style.list);
    if (found != m_listIndex.cend())
        return *found;
    const int index = static_cast<int>(m_document.lists.size());
    m_document.lists.push_back({m_style.listOrdered, m_style.listDepth});
    m_listIndex.insert(m_style.list, index);
    return index;
}

// Whether the table's own rows and cells, not counting tables in its cells, are within the
// caps. The look goes no deeper than its cells, so it costs no more than the table's grid.
bool Builder::fitsAsTable(const GumboNode* table) const {
    int rows = 0;
    int cells = 0;
    std::vector<const GumboNode*> pending{table};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        const GumboVector& children = node->v.element.children;
        // Counted anew for each node taken from pending, so the column cap applies to one row and
        // not to the whole table.
        int rowCells = 0;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type != GUMBO_NODE_ELEMENT)
                continue;
            switch (child->v.element.tag) {
                case GUMBO_TAG_TBODY:
                case GUMBO_TAG_THEAD:
                case GUMBO_TAG_TFOOT:
                    pending.push_back(child);
                    break;
                case GUMBO_TAG_TR:
                    if (++rows > kMaxTableRows)
                        return false;
                    pending.push_back(child);
                    break;
                case GUMBO_TAG_TD:
                case GUMBO_TAG_TH:
                    // m_cells holds the cells of tables already built, so this cap is for the
                    // document. With 10 there and 4 counted here, the next cell is tested as the
                    // 15th.
                    if (++rowCells > kMaxTableColumns || m_cells + ++cells > kMaxTableCells)
                        return false;
                    break;
                default:
                    break;
            }
        }
    }
    // A table without cells has no grid to show and is treated as a Block.
    return cells > 0;
}

void Builder::openTable() {
    // Text before the table must be stored while no table is open, so that it comes first in the
    // document.
    closeParagraph();
    m_table.emplace();
    m_inCell = false;
    m_innerTables = 0;
    m_tableText = 0;
    ++m_tables;
}

void Builder::openRow() {
    closeParagraph();
    m_table->rows.emplace_back();
    m_inCell = false;
}

void Builder::openCell(bool header) {
    closeParagraph();
    std::vector<std::vector<Cell>>& rows = m_table->rows;
    // A cell met before any row still needs one to stand in.
    if (rows.empty())
        rows.emplace_back();
    rows.back().push_back({{}, header});
    ++m_cells;
    m_inCell = true;
}

// The paragraph is closed while m_table still exists, since it may go into its last cell. Only
// then is the table moved out and the builder returned to the state outside tables.
void Builder::closeTable() {
    closeParagraph();
    Table table = std::move(*m_table);
    m_table.reset();
    m_inCell = false;
    std::erase_if(table.rows, [](const std::vector<Cell>& row) { return row.empty(); });
    bool hasText = false;
    for (const std::vector<Cell>& row : table.rows) {
        // The widest row sets the count: rows of 2, 3 and 1 cells give 3 columns. Shorter rows are
        // not filled up here.
        table.columns = std::max(table.columns, static_cast<int>(row.size()));
        for (const Cell& cell : row)
            hasText = hasText || !cell.paragraphs.empty();
    }
    // A table whose cells are all without paragraphs is left out, though it still counts towards
    // the table and cell caps.
    if (hasText)
        m_document.blocks.emplace_back(std::move(table));
}

}  // namespace

std::optional<Document> fromReply(const QByteArray& body, const QString& contentType,
                                  std::stop_token stop, std::chrono::nanoseconds processorTime) {
    const QString mimeType = contentType.section(u';', 0, 0).trimmed().toLower();
    // A reply that names no type is taken for HTML. Parameters are cut off and case is ignored, so
    // Text/HTML; charset=x matches as well.
    const bool isHtml =
        mimeType.isEmpty() || mimeType == u"text/html" || mimeType == u"application/xhtml+xml";
    if (body.isEmpty() || (!isHtml && mimeType != u"text/plain"))
        return std::nullopt;

    // One budget serves both the parse and the walk, so time spent in the parser is no longer
    // there for building.
    WorkBudget budget(std::move(stop), processorTime);
    // Decoding replaces whatever is not valid in the charset, so the parser sees clean UTF-8.
    const QString text = decoderFor(body, contentType, isHtml).decode(body);
    Builder builder(budget);
    if (isHtml) {
        // The parser's nodes keep pointers into their input, so these bytes are declared before
        // the tree and outlive it.
        const QByteArray utf8 = text.toUtf8();
        const std::unique_ptr<HtmlTree> tree =
            HtmlTree::parse(std::string_view(utf8.constData(), utf8.size()), budget);
        // Running out of budget gives no document at all, whereas reaching the text cap gives a
        // shortened one.
        if (!tree || !builder.walk(tree->root()))
            return std::nullopt;
    } else if (!builder.addPlainText(text)) {
        return std::nullopt;
    }
    return builder.take();
}

// The charset is named because toUtf8 fixes the encoding, and a named charset wins over one inside
// the page. The empty stop token never asks for a stop, and any failure gives an empty document.
Document fromOwnHtml(const QString& html) {
    return fromReply(html.toUtf8(), QStringLiteral("text/html; charset=utf-8"), {},
                     std::chrono::seconds(1))
        .value_or(Document{});
}

}  // namespace InfoPage
