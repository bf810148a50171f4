/*
 * Checks the exact bytes that the plain and the separated report writers produce, and how their
 * text buffer grows, is trimmed and is saved. A table of call scripts is replayed on a plain, a
 * CSV and a tab-separated writer, so one sequence of calls is held against three layouts. Narrower
 * tests then cover quoting, cells that throw or come outside a table, and output to files and
 * pipes. Cells need an open table, and tables and sections must be closed for their final line
 * ends to appear.
 */
#include "reports/ReportWriterUnit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Exceptions.h"
#include "support/TempFolder.h"

namespace {

// ---- Layout: one script of writer calls, the exact bytes of each writer ----

struct TLayoutCase {
    const char* Name;
    // Takes the base class, so the same calls drive each writer. A script must close what it
    // opens, since the expected texts include the closing line ends.
    std::function<void(TReportWriter&)> Script;
    std::string Plain;
    std::string Csv;  // "," and quoting
    std::string Tab;  // TAB, no quoting
};

// In the plain layout a column is as wide as its widest cell plus one blank, and a header row is
// underlined. The separated layouts have neither padding nor underline and end a table with two
// line ends after those of its last row.
std::vector<TLayoutCase> LayoutCases()
{
    return {
        {"HeaderRowOverDataRow",
         [](TReportWriter& w) {
             // "passed" makes the second column 6 wide, so "Align" gets one blank of padding and
             // one of spacing, while its underline keeps to 5 dashes.
             w.BeginTable("");
             w.AddRow({"Name", "Align"}, true);
             w.AddRow({"IA32", "passed"}, false);
             w.EndTable();
         },
         "Name Align  \r\n---- -----  \r\nIA32 passed \r\n\r\n",
         "\"Name\",\"Align\"\r\n\"IA32\",\"passed\"\r\n\r\n\r\n", "Name\tAlign\r\nIA32\tpassed\r\n\r\n\r\n"},
        {"UnderlineIsHeaderLongPaddedToColumn",
         [](TReportWriter& w) {
             // Spells out the calls that AddRow makes for a row. The 9 characters of the value set
             // the width, yet the underline stays at the 6 of "Spread".
             w.BeginTable("Results");
             w.BeginRow(true);
             w.AddCell("Spread");
             w.EndRow();
             w.AddRow({"12.345678"}, false);
             w.EndTable();
         },
         "Results\r\n\r\nSpread    \r\n------    \r\n12.345678 \r\n\r\n",
         "\"Results\"\r\n\r\n\"Spread\"\r\n\"12.345678\"\r\n\r\n\r\n",
         "Results\r\n\r\nSpread\r\n12.345678\r\n\r\n\r\n"},
        {"TwoHeaderRowsEachUnderlined",
         [](TReportWriter& w) {
             w.BeginTable("");
             w.AddRow({"A", "Bee"}, true);
             // The later and longer "Ccc" widens the first column for the row above it too, so
             // widths can be settled only once the whole table is known.
             w.AddRow({"Ccc"}, true);
             w.AddRow({"d", "e"}, false);
             w.EndTable();
         },
         "A   Bee \r\n-   --- \r\nCcc \r\n--- \r\nd   e   \r\n\r\n",
         "\"A\",\"Bee\"\r\n\"Ccc\"\r\n\"d\",\"e\"\r\n\r\n\r\n", "A\tBee\r\nCcc\r\nd\te\r\n\r\n\r\n"},
        {"ShortRowEndsEarlier",
         [](TReportWriter& w) {
             w.BeginTable("");
             w.AddRow({"ab", "c", "xyz"}, false);
             // Missing cells are not filled in: the plain row stops after its padded first column,
             // and the separated rows get no trailing separators. The row without cells below
             // still yields an empty line.
             w.AddRow({"d"}, false);
             w.AddRow({}, false);
             w.AddRow({"e", "ff"}, false);
             w.EndTable();
         },
         "ab c  xyz \r\nd  \r\n\r\ne  ff \r\n\r\n", "\"ab\",\"c\",\"xyz\"\r\n\"d\"\r\n\r\n\"e\",\"ff\"\r\n\r\n\r\n",
         "ab\tc\txyz\r\nd\r\n\r\ne\tff\r\n\r\n\r\n"},
        {"QuotesSeparatorsLineEndsAndEmptyCells",
         [](TReportWriter& w) {
             w.BeginTable("");
             // The empty cell makes a plain column of width 0 whose single blank remains, hence
             // two blanks before "x,y". A line end inside a cell passes through unchanged in all
             // three layouts; only the quotes keep it inside its cell.
             w.AddRow({"a \"b\" c", "", "x,y", "l1\r\nl2"}, false);
             w.EndTable();
         },
         "a \"b\" c  x,y l1\r\nl2 \r\n\r\n", "\"a \"\"b\"\" c\",\"\",\"x,y\",\"l1\r\nl2\"\r\n\r\n\r\n",
         "a \"b\" c\t\tx,y\tl1\r\nl2\r\n\r\n\r\n"},
        {"TableWithoutCells",
         [](TReportWriter& w) {
             w.BeginTable("Empty");
             w.EndTable();
         },
         "Empty\r\n\r\n\r\n\r\n", "\"Empty\"\r\n\r\n\r\n\r\n", "Empty\r\n\r\n\r\n\r\n"},
        {"EmptyTitlesWriteNothing",
         [](TReportWriter& w) {
             // An empty title drops its blank line as well, so what is left is two line ends for
             // the table and two for the section.
             w.BeginSection("");
             w.BeginTable("");
             w.EndTable();
             w.EndSection();
         },
         "\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n\r\n", "\r\n\r\n\r\n\r\n"},
        {"SectionWithFreeLines",
         [](TReportWriter& w) {
             w.BeginSection("System \"x\"");
             w.WriteLine("CPU: a, b");
             // An empty free line is a bare line end in the plain and tab texts, but a pair of
             // quotes in the quoting one.
             w.WriteLine("");
             w.EndSection();
         },
         "System \"x\"\r\n\r\nCPU: a, b\r\n\r\n\r\n\r\n",
         "\"System \"\"x\"\"\"\r\n\r\n\"CPU: a, b\"\r\n\"\"\r\n\r\n\r\n",
         "System \"x\"\r\n\r\nCPU: a, b\r\n\r\n\r\n\r\n"},
        {"SecondTableStartsAfresh",
         [](TReportWriter& w) {
             w.BeginTable("One");
             w.AddRow({"long cell", "2"}, true);
             w.EndTable();
             // Column widths must not survive the first table: "x" is padded to 1 character, not
             // to the 9 of "long cell".
             w.BeginTable("Two");
             w.AddRow({"x"}, false);
             w.EndTable();
         },
         "One\r\n\r\nlong cell 2 \r\n--------- - \r\n\r\nTwo\r\n\r\nx \r\n\r\n",
         "\"One\"\r\n\r\n\"long cell\",\"2\"\r\n\r\n\r\n\"Two\"\r\n\r\n\"x\"\r\n\r\n\r\n",
         "One\r\n\r\nlong cell\t2\r\n\r\n\r\nTwo\r\n\r\nx\r\n\r\n\r\n"},
    };
}

// Writer tests that touch files work in a fresh temporary folder.
class ReportWriterUnitTest : public testing::Test {
protected:
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    const TTempFolder Scratch{"ReportWriterUnitTest"};
    // Set from Scratch, and members are initialised in the order of declaration, so Scratch has to
    // stay above it.
    const std::string& Folder = Scratch.Path();
};

TEST_F(ReportWriterUnitTest, LayoutWritesExactBytes)
{
    for (const TLayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.Name);
        TReportWriterTextPlain plain;
        TReportWriterTextSeparated csv(",", true);
        TReportWriterTextSeparated tab("\t", false);
        c.Script(plain);
        c.Script(csv);
        c.Script(tab);
        EXPECT_EQ(plain.GetText(), c.Plain);
        EXPECT_EQ(csv.GetText(), c.Csv);
        EXPECT_EQ(tab.GetText(), c.Tab);
    }
}

TEST_F(ReportWriterUnitTest, MultiCharacterSeparatorOnlyBetweenCells)
{
    // A separator longer than one character must be written whole: two of them for three cells,
    // none for a single cell.
    TReportWriterTextSeparated w("; ", true);
    w.BeginTable("");
    w.AddRow({"a", "b", "c"}, false);
    w.AddRow({"d"}, false);
    w.EndTable();
    EXPECT_EQ(w.GetText(), "\"a\"; \"b\"; \"c\"\r\n\"d\"\r\n\r\n\r\n");
}

TEST_F(ReportWriterUnitTest, QuoteTextDoublesInnerQuotesOnlyWhenQuoting)
{
    const TReportWriterTextSeparated quoting(",", true);
    const TReportWriterTextSeparated plain(",", false);
    EXPECT_EQ(quoting.QuoteText(""), "\"\"");
    // One quote becomes four: it is doubled, then enclosed in a pair.
    EXPECT_EQ(quoting.QuoteText("\""), "\"\"\"\"");
    EXPECT_EQ(quoting.QuoteText("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(plain.QuoteText("say \"hi\""), "say \"hi\"");
}

// ---- AddRow closes its row even when a cell fails ----

template <class TBase>
class TFailingCellWriter : public TBase {
public:
    using TBase::TBase;
    // Throws before handing over to the real writer, so the bad cell leaves no trace in the row.
    // AddRow reaches this override because AddCell is virtual.
    void AddCell(const std::string& text) override
    {
        if (text == "boom")
            throw EConvertError("bad cell");
        TBase::AddCell(text);
    }
};

TEST_F(ReportWriterUnitTest, FailingCellStillEndsRowAndReachesCaller)
{
    TFailingCellWriter<TReportWriterTextSeparated> csv(",", true);
    csv.BeginTable("");
    EXPECT_THROW(csv.AddRow({"a", "boom", "c"}, false), EConvertError);
    // The row was closed: the next row starts on a new line without a separator.
    csv.AddRow({"d"}, false);
    csv.EndTable();
    EXPECT_EQ(csv.GetText(), "\"a\"\r\n\"d\"\r\n\r\n\r\n");

    TFailingCellWriter<TReportWriterTextPlain> plain;
    plain.BeginTable("");
    EXPECT_THROW(plain.AddRow({"Head", "boom"}, true), EConvertError);
    plain.AddRow({"x"}, false);
    plain.EndTable();
    // The broken header row keeps "Head" with its underline, and the next row is an ordinary one
    // padded to the same 4 characters.
    EXPECT_EQ(plain.GetText(), "Head \r\n---- \r\nx    \r\n\r\n");
}

// Checked before the first table and again after one has been closed, so EndTable must take the
// writer back to the state without a table.
TEST_F(ReportWriterUnitTest, CellOutsideTableIsAnAssertion)
{
    TReportWriterTextPlain w;
    EXPECT_THROW(w.AddCell("x"), EAssertionFailed);
    w.BeginTable("");
    w.EndTable();
    EXPECT_THROW(w.AddRow({"x"}, false), EAssertionFailed);
}

// ---- Buffer growth ----

TEST_F(ReportWriterUnitTest, GrowsByOneAndAHalfRoundedUp)
{
    // The new capacity is 1.5 times the length needed, not the old capacity: 10 gives 15, and 16
    // gives 24, where growing from 15 would give 23. For 3 the 4.5 is rounded up to 5. A text that
    // just fits, such as 15 in 15, does not grow the buffer.
    TReportWriterTextPlain w;
    EXPECT_EQ(w.GetText(), "");
    w.Append("");
    EXPECT_EQ(w.GetCapacity(), 0);
    w.Append("0123456789");
    EXPECT_EQ(w.GetTextLength(), 10);
    EXPECT_EQ(w.GetCapacity(), 15);
    w.Append("abcde");
    EXPECT_EQ(w.GetTextLength(), 15);
    EXPECT_EQ(w.GetCapacity(), 15);
    w.Append("!");
    EXPECT_EQ(w.GetCapacity(), 24);

    TReportWriterTextPlain small;
    small.Append("abc");
    EXPECT_EQ(small.GetCapacity(), 5);
    small.AppendLine("");
    EXPECT_EQ(small.GetTextLength(), 5);
    EXPECT_EQ(small.GetText(), "abc\r\n");
}

TEST_F(ReportWriterUnitTest, GetTextTrimsAndWriterStaysUsable)
{
    TReportWriterTextPlain w;
    w.Append("0123456789");
    EXPECT_EQ(w.GetText(), "0123456789");
    // GetText cuts the capacity down to the length, here from 15 to 10. The next append has to
    // grow it again, and the second GetText trims it to 13.
    EXPECT_EQ(w.GetCapacity(), 10);
    w.AppendLine("x");
    EXPECT_EQ(w.GetText(), "0123456789x\r\n");
    EXPECT_EQ(w.GetCapacity(), 13);
}

// ---- Saving: the file machinery itself is tested with SaveFileAtomically ----

TEST_F(ReportWriterUnitTest, SaveToFileWritesTheTextButNotTheSpareCapacity)
{
    const std::string path = Folder + "/report.txt";
    // The old file is far longer than the report, so any part of it left in place would show.
    std::ofstream(path, std::ios::binary) << std::string(5000, 'o');
    TReportWriterTextPlain w;
    w.BeginTable("T");
    w.AddRow({"Name", "Align"}, true);
    w.EndTable();
    // Without spare capacity the test could not tell whether saving stops at the text length.
    ASSERT_GT(w.GetCapacity(), w.GetTextLength());
    w.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "T\r\n\r\nName Align \r\n---- ----- \r\n\r\n");
    // Saving leaves the buffer as it was.
    EXPECT_EQ(w.GetText(), "T\r\n\r\nName Align \r\n---- ----- \r\n\r\n");

    // An empty writer must still replace the file, leaving it with no content.
    TReportWriterTextSeparated empty(",", true);
    empty.SaveToFile(path);
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(ReportWriterUnitTest, SaveToFileFailureNamesTheFileAndKeepsTheText)
{
    // The parent folder does not exist, so creating the file fails with ENOENT, whose text ends
    // the message.
    const std::string path = Folder + "/missing/report.txt";
    TReportWriterTextPlain w;
    w.WriteLine("kept");
    try {
        w.SaveToFile(path);
        ADD_FAILURE() << "no error";
    } catch (const EFileError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + path + "\". " + std::strerror(ENOENT));
    }
    EXPECT_EQ(w.GetText(), "kept\r\n");
}

// Reads until end of file, which a pipe reports only when its write end is closed. Callers must
// close fds[1] first or read() would block for good.
std::string DrainPipe(int fd)
{
    std::string content;
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, static_cast<std::size_t>(got));
    return content;
}

// ---- Streams ----

TEST_F(ReportWriterUnitTest, StreamGetsTheTextButNotTheSpareCapacity)
{
    TReportWriterTextPlain w;
    w.Append("0123456789");  // capacity 15, 10 in use
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Nobody reads the pipe yet, so the text has to fit into the pipe's own buffer; a much longer
    // one would block here.
    w.SaveToStream(fds[1]);
    close(fds[1]);
    EXPECT_EQ(DrainPipe(fds[0]), "0123456789");
    close(fds[0]);
}

TEST_F(ReportWriterUnitTest, EmptyWriterWritesNothingToTheStream)
{
    TReportWriterTextPlain w;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    w.SaveToStream(fds[1]);
    close(fds[1]);
    EXPECT_EQ(DrainPipe(fds[0]), "");
    close(fds[0]);
}

TEST_F(ReportWriterUnitTest, StreamWithoutAHandleIsAStreamError)
{
    TReportWriterTextPlain w;
    // Gives the writer something to write, since an empty one has nothing to send.
    w.WriteLine("x");
    EXPECT_THROW(w.SaveToStream(-1), EStreamError);
    EXPECT_EQ(w.GetText(), "x\r\n");
}

}  // namespace
