// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

// The information page as the view shows it: a small, bounded description built from the
// server's bytes, never the server's HTML itself. Building it needs no widgets and is meant
// for a worker thread; only the view's thread turns it into a text document.
namespace InfoPage {

// What a page is cut to. The caps bound what laying out the page can cost the view's thread.
inline constexpr int kMaxDepth = 16;                  // elements below this are only text
inline constexpr qsizetype kMaxText = 64 * 1024;      // characters of text in all
inline constexpr int kMaxWord = 64;                   // characters before a word may break
inline constexpr qsizetype kMaxParagraphText = 4096;  // then a new paragraph starts
inline constexpr int kMaxParagraphs = 2048;           // then paragraphs run on
inline constexpr int kMaxSpans = 8192;                // then text keeps the last span's style
// A table larger than these is shown as paragraphs; text past its cap is left out.
inline constexpr int kMaxTableRows = 32;
inline constexpr int kMaxTableColumns = 8;
inline constexpr int kMaxTableCells = 256;  // in all tables
inline constexpr int kMaxTables = 16;
inline constexpr qsizetype kMaxTableText = 4096;
inline constexpr qsizetype kMaxLink = 2048;                  // characters of a link's address
inline constexpr std::chrono::milliseconds kBuildTime{200};  // processor time to build

// Where a long word may break: an invisible space.
inline constexpr char16_t kWordBreak = u'\u200b';

struct Span {
    QString text;  // line breaks are QChar::LineSeparator
    QString link;  // the address as the page wrote it; empty when the span is no link
    bool bold = false;
    bool italic = false;
};

struct Paragraph {
    int heading = 0;  // 1 to 6; 0 for body text
    int indent = 0;   // quotations and lists around it
    int list = -1;    // its list in Document::lists when it is a list item
    std::vector<Span> spans;
    qsizetype length = 0;  // characters in all its spans
};

struct List {
    bool ordered = false;
    int depth = 1;
};

struct Cell {
    std::vector<Paragraph> paragraphs;
    bool header = false;
};

struct Table {
    int columns = 0;                      // the widest row's cells
    std::vector<std::vector<Cell>> rows;  // a row may have fewer cells than columns
};

using Block = std::variant<Paragraph, Table>;

struct Document {
    std::vector<Block> blocks;
    std::vector<List> lists;
    bool cut = false;  // some of the page's text is left out
};

// The page that the server sent with this content type (text/html, text/plain, or none), or
// nothing when it is no page we show or its building ran past budget or was stopped.
std::optional<Document> fromReply(const QByteArray& body, const QString& contentType,
                                  std::stop_token stop = {},
                                  std::chrono::nanoseconds processorTime = kBuildTime);

// A page of our own, written as HTML: built at once, on the calling thread.
Document fromOwnHtml(const QString& html);

}  // namespace InfoPage
