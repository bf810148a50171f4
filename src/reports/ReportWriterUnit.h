// Report writers: turn a report's sections, free lines and tables into one text, either
// aligned plain text or separated values. The composition drives a writer only through the
// virtual operations of TReportWriter and never learns which output it makes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The operations a report is made of. Order of use: sections (BeginSection ... EndSection),
// free lines (WriteLine, outside rows) and tables (BeginTable, rows, EndTable; no nesting).
// A row is BeginRow, one AddCell per cell, EndRow, or one AddRow. An empty title means none.
class TReportWriter {
public:
    virtual ~TReportWriter() = default;

    // The declaration order is the slot order of the operations.
    virtual void EndSection() {}
    virtual void WriteLine(const std::string& text) = 0;
    virtual void BeginSection(const std::string& title) = 0;
    virtual void EndTable() {}
    virtual void AddCell(const std::string& text) = 0;
    // BeginRow(header), AddCell for each text in order, EndRow; EndRow runs also when an
    // AddCell throws, and the exception then reaches the caller.
    virtual void AddRow(const std::vector<std::string>& cells, bool header);
    virtual void EndRow() {}
    virtual void BeginRow(bool header) { (void)header; }
    virtual void BeginTable(const std::string& title) = 0;
};

// A writer that collects the whole report in one growing 8-bit text buffer (CR LF line ends).
class TReportWriterText : public TReportWriter {
public:
    // Appends the text, no line end. The capacity grows to 1.5 times the needed length.
    void Append(const std::string& text);
    // Append of the text, then of CR LF; an empty text writes a line end alone.
    void AppendLine(const std::string& text);

    // Writes the report to the file through SaveFileAtomically (platform/AtomicFileSave.h): a
    // regular file is replaced as a whole, so a failed save leaves any previous file intact;
    // devices, FIFOs and the file behind standard output are written in place. Failures raise
    // EFileError naming the file; the buffer is unchanged either way.
    void SaveToFile(const std::string& fileName);
    // Writes the report's bytes to the file descriptor, completing short writes; nothing at
    // all for an empty report. A descriptor of -1 ("no handle") or a failed write raises
    // EStreamError.
    void SaveToStream(int fd);

    // The report's text; trims the spare capacity. The writer stays usable.
    std::string GetText();

    // Characters in use and the buffer's capacity.
    int32_t GetTextLength() const { return TextLength; }
    int32_t GetCapacity() const { return static_cast<int32_t>(Text.size()); }

protected:
    // The buffer: its length is its capacity, only the first TextLength characters count.
    std::string Text;
    int32_t TextLength = 0;
};

// One cell of the plain writer's current table.
struct TTableListEntry {
    int32_t Column = 0;
    int32_t Row = 0;
    std::string Text;
};

// Plain text: each table laid out in left-aligned columns as wide as their longest cell plus
// one blank (every cell keeps its filling blanks), header rows underlined with "-".
class TReportWriterTextPlain : public TReportWriterText {
public:
    TReportWriterTextPlain() = default;

    void EndSection() override;
    void WriteLine(const std::string& text) override;
    void BeginSection(const std::string& title) override;
    void EndTable() override;
    void AddCell(const std::string& text) override;
    void EndRow() override;
    void BeginRow(bool header) override;
    void BeginTable(const std::string& title) override;

protected:
    // The widest row seen since creation; not reset by BeginTable.
    int32_t ColumnCount = 0;
    int32_t NextColumn = 0;
    bool HeaderRow = false;
    int32_t CurrentRow = 0;
    // The cells of the current table in the order added; exists from BeginTable to EndTable.
    std::unique_ptr<std::vector<TTableListEntry>> Entries;
};

// Separated values: one line per row, Separator between the cells of a row and, with
// QuoteCells, every cell, title and free line in double quotes (inner quotes doubled).
// CSV: the user's list separator and quoting; tab-separated: "\t" without quoting.
class TReportWriterTextSeparated : public TReportWriterText {
public:
    TReportWriterTextSeparated(std::string separator, bool quoteCells);

    void EndSection() override;
    void WriteLine(const std::string& text) override;
    void BeginSection(const std::string& title) override;
    void EndTable() override;
    void AddCell(const std::string& text) override;
    void EndRow() override;
    void BeginTable(const std::string& title) override;

    // With QuoteCells: the text in double quotes, each inner double quote doubled; else the
    // text unchanged.
    std::string QuoteText(const std::string& text) const;

protected:
    bool RowStarted = false;
    const bool QuoteCells;
    const std::string Separator;
};
