/*
 * Builds reports in memory, as aligned plain text or as separated values, and then hands the
 * finished text to a stream, a file or the caller. Both forms add to one shared buffer. The plain
 * form must hold a table's cells until the table ends, because column widths depend on all rows;
 * the separated form writes each cell at once. Calls nest as table, row, cell, and each must be
 * closed before the next of its level begins.
 */
#include "reports/ReportWriterUnit.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/AtomicFileSave.h"
#include "platform/Cleanup.h"
#include "platform/Console.h"
#include "platform/Exceptions.h"

namespace {

const char* const kLineEnd = "\r\n";

}  // namespace

// ---- TReportWriter ----

void TReportWriter::AddRow(const std::vector<std::string>& cells, bool header)
{
    BeginRow(header);
    Bracketed(
        [&] {
            for (const std::string& cell : cells)
                AddCell(cell);
        },
        [&] { EndRow(); });
}

// ---- TReportWriterText ----

void TReportWriterText::Append(const std::string& text)
{
    if (text.empty())
        return;
    // Added in 64 bits, so the sum cannot overflow before it is checked.
    const int64_t needed = static_cast<int64_t>(TextLength) + static_cast<int64_t>(text.size());
    // The length is a 32-bit count; a report beyond it cannot be held.
    if (needed > INT32_MAX)
        throw EOutOfMemory("Out of memory");
    // Text.size() is the room available and TextLength the part in use. Growing by half again
    // spares a resize on most appends: 10 characters into an empty buffer make room for 15, so 4
    // more fit.
    if (static_cast<int64_t>(Text.size()) < needed)
        Text.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(needed) * 1.5)));
    // Overwrites as many characters as it inserts, so the size of Text stays the same and only
    // TextLength moves on.
    Text.replace(static_cast<std::size_t>(TextLength), text.size(), text);
    TextLength = static_cast<int32_t>(needed);
}

void TReportWriterText::AppendLine(const std::string& text)
{
    Append(text);
    Append(kLineEnd);
}

void TReportWriterText::SaveToStream(int fd)
{
    if (TextLength <= 0)
        return;
    if (!WriteAll(fd, Text.data(), static_cast<std::size_t>(TextLength))) {
        // Taken before the message is built, since that may change errno; a negative descriptor is
        // reported as EBADF.
        const int code = fd < 0 ? EBADF : errno;
        throw EStreamError(std::string("Stream write error. ") + std::strerror(code));
    }
}

void TReportWriterText::SaveToFile(const std::string& fileName)
{
    SaveFileAtomically(fileName, Text.data(), static_cast<std::size_t>(TextLength > 0 ? TextLength : 0));
}

std::string TReportWriterText::GetText()
{
    // Cuts off the spare room, which would otherwise be returned as part of the text; a later
    // Append makes room again.
    Text.resize(static_cast<std::size_t>(TextLength));
    Text.shrink_to_fit();
    return Text;
}

// ---- TReportWriterTextPlain ----

void TReportWriterTextPlain::EndSection()
{
    // After a finished line, two line ends leave two blank lines.
    Append(kLineEnd);
    Append(kLineEnd);
}

void TReportWriterTextPlain::WriteLine(const std::string& text)
{
    AppendLine(text);
}

void TReportWriterTextPlain::BeginSection(const std::string& title)
{
    if (title.empty())
        return;
    AppendLine(title);
    AppendLine(std::string());
}

void TReportWriterTextPlain::BeginTable(const std::string& title)
{
    BeginSection(title);
    // Starts an empty list, dropping cells of a table left open; from here until EndTable AddCell
    // is allowed.
    Entries = std::make_unique<std::vector<TTableListEntry>>();
    NextColumn = 0;
    CurrentRow = 0;
}

void TReportWriterTextPlain::BeginRow(bool header)
{
    HeaderRow = header;
}

void TReportWriterTextPlain::AddCell(const std::string& text)
{
    if (!Entries)
        AssertionFailed("TReportWriterTextPlain.AddCell: cell outside of a table");
    Entries->push_back(TTableListEntry{NextColumn, CurrentRow, text});
    ++NextColumn;
    // Never lowered here, so every stored column stays below it and EndTable can index its widths
    // by column.
    if (NextColumn > ColumnCount)
        ColumnCount = NextColumn;
}

void TReportWriterTextPlain::EndRow()
{
    if (HeaderRow) {
        // The underline takes a row of its own: for a header in row 0 it is row 1, and the next
        // data row is 2.
        ++CurrentRow;
        if (Entries) {
            // Underline each header cell of the row just closed, as long as its own text.
            const std::size_t first = Entries->size() - static_cast<std::size_t>(NextColumn);
            // The bound is fixed by first and NextColumn, not by the growing list, so the
            // underlines added here are not underlined in turn.
            for (std::size_t i = first; i < first + static_cast<std::size_t>(NextColumn); ++i) {
                const int32_t column = (*Entries)[i].Column;
                // Copied out before push_back, which may move the entries.
                const std::size_t length = (*Entries)[i].Text.size();
                Entries->push_back(TTableListEntry{column, CurrentRow, std::string(length, '-')});
            }
        }
    }
    ++CurrentRow;
    NextColumn = 0;
}

void TReportWriterTextPlain::EndTable()
{
    // The table is discarded whatever happens while it is laid out.
    const std::unique_ptr<std::vector<TTableListEntry>> table = std::move(Entries);
    // Without an open table only the two closing line ends are written.
    if (table) {
        std::vector<std::size_t> widths(static_cast<std::size_t>(ColumnCount), 0);
        for (const TTableListEntry& entry : *table) {
            std::size_t& width = widths[static_cast<std::size_t>(entry.Column)];
            if (entry.Text.size() > width)
                width = entry.Text.size();
        }
        int32_t line = 0;
        for (const TTableListEntry& entry : *table) {
            // Entries are stored in row order, so a line ends when the next row's first cell turns
            // up; rows without cells become blank lines.
            while (line < entry.Row) {
                Append(kLineEnd);
                ++line;
            }
            Append(entry.Text);
            // Pads to the column's width plus one space: "ab" in a column 5 wide gets 4 spaces.
            // The last column is padded too.
            Append(std::string(widths[static_cast<std::size_t>(entry.Column)] - entry.Text.size() + 1, ' '));
        }
    }
    // The first line end closes the last row, the second leaves a blank line.
    Append(kLineEnd);
    Append(kLineEnd);
}

// ---- TReportWriterTextSeparated ----

TReportWriterTextSeparated::TReportWriterTextSeparated(std::string separator, bool quoteCells)
    : QuoteCells(quoteCells), Separator(std::move(separator))
{}

std::string TReportWriterTextSeparated::QuoteText(const std::string& text) const
{
    if (!QuoteCells)
        return text;
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    for (const char c : text) {
        // Quotes inside are doubled: a"b becomes "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

void TReportWriterTextSeparated::EndSection()
{
    Append(kLineEnd);
    Append(kLineEnd);
}

void TReportWriterTextSeparated::WriteLine(const std::string& text)
{
    // Free lines and titles are quoted like cells, so each reads as a row of one cell.
    AppendLine(QuoteText(text));
}

void TReportWriterTextSeparated::BeginSection(const std::string& title)
{
    if (title.empty())
        return;
    AppendLine(QuoteText(title));
    AppendLine(std::string());
}

void TReportWriterTextSeparated::BeginTable(const std::string& title)
{
    BeginSection(title);
}

void TReportWriterTextSeparated::AddCell(const std::string& text)
{
    // The separator goes before each cell but the row's first, so none trails at the end.
    if (RowStarted)
        Append(Separator);
    Append(QuoteText(text));
    RowStarted = true;
}

void TReportWriterTextSeparated::EndRow()
{
    Append(kLineEnd);
    // Without this reset the next row would begin with a separator.
    RowStarted = false;
}

void TReportWriterTextSeparated::EndTable()
{
    // EndRow has already ended the last row, so these leave two blank lines after the table.
    Append(kLineEnd);
    Append(kLineEnd);
}
