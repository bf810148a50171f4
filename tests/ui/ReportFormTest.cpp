// The report window on its own: text in and out byte for byte, copy, close and self-deletion.
#include "ui/ReportFormUnit.h"

#include <gtest/gtest.h>

#include <string>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "support/QtApplication.h"
#include "ui/QtText.h"

namespace {

// The initializer registers the environment during static initialization, before the tests run.
// GoogleTest takes ownership of the pointer, so nothing here deletes it, and the variable itself
// is never read.
[[maybe_unused]] testing::Environment* const ApplicationEnvironment =
    testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

// Windows are made as the main window makes them: on the heap, owned by nobody.
QPointer<TReportForm> OpenReport(const std::string& text)
{
    auto* form = new TReportForm();
    form->SetReportText(text);
    form->show();
    // The returned QPointer turns null once the window is destroyed, which lets a test check for
    // self-deletion without touching a dangling pointer.
    return form;
}

class ReportFormTest : public testing::Test {
protected:
    // Runs after a failed assertion too, so a report left open by one test does not reach the
    // next. Closing a window only posts its deletion; DeletePostedWindows then carries it out.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TReportForm*>(w))
                w->close();
        DeletePostedWindows();
    }
};

TEST_F(ReportFormTest, LooksAsDesigned)
{
    QPointer<TReportForm> form = OpenReport("");
    EXPECT_EQ(form->windowTitle().toStdString(), "Benchmark report");
    EXPECT_EQ(form->size(), QSize(672, 504));
    EXPECT_EQ(form->parent(), nullptr);
    auto* view = Child<QPlainTextEdit>(form.data(), "RichEditReport");
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
    // QFontInfo describes the font actually in use, which can differ from the one requested.
    EXPECT_TRUE(QFontInfo(view->font()).fixedPitch());
    EXPECT_EQ(Child<QPushButton>(form.data(), "ButtonCopy")->text().toStdString(), "Copy to clipboard");
    EXPECT_EQ(Child<QPushButton>(form.data(), "ButtonClose")->text().toStdString(), "Close form");
}

TEST_F(ReportFormTest, CopyPutsTheWholeReportOnTheClipboard)
{
    const std::string cases[] = {
        "", "Benchmark report\r\n\r\nName  Align\r\n----  -----\r\nA     0    \r\n", "one line without an end",
        std::string("caf\xe9 \xb5s\r\n"),  // 8-bit characters of the code page pass unchanged
    };
    for (const std::string& text : cases) {
        // Without this other text, the empty report would pass even if the button copied nothing.
        QGuiApplication::clipboard()->setText("something else");
        QPointer<TReportForm> form = OpenReport(text);
        EXPECT_EQ(form->ReportText(), text);
        Child<QPushButton>(form.data(), "ButtonCopy")->click();
        EXPECT_EQ(ToText(QGuiApplication::clipboard()->text()), text);
        form->close();
    }
}

TEST_F(ReportFormTest, LongLinesAreNotWrappedButScrolled)
{
    const std::string line(2000, 'x');
    QPointer<TReportForm> form = OpenReport(line + "\r\nshort\r\n");
    auto* view = Child<QPlainTextEdit>(form.data(), "RichEditReport");
    // Three blocks: the long line, "short", and the empty one after the final line break.
    EXPECT_EQ(view->document()->blockCount(), 3);
    EXPECT_EQ(view->document()->firstBlock().layout()->lineCount(), 1);
    // The maximum is above 0 only when the text is wider than the viewport.
    EXPECT_GT(view->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ReportFormTest, ClosingFreesOnlyThatWindow)
{
    const struct {
        const char* How;
        void (*Close)(TReportForm* form);
    } ways[] = {
        {"Close form", [](TReportForm* f) { Child<QPushButton>(f, "ButtonClose")->click(); }},
        {"Esc in the view",
         [](TReportForm* f) {
             // sendEvent delivers at once and does not take ownership, so the event can live on
             // the stack.
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(Child<QPlainTextEdit>(f, "RichEditReport"), &escape);
         }},
        {"close box", [](TReportForm* f) { f->close(); }},
    };
    for (const auto& way : ways) {
        QPointer<TReportForm> first = OpenReport("first");
        QPointer<TReportForm> second = OpenReport("second");
        way.Close(first);
        // The deletion is still pending after the close; without this call first would not be null
        // yet.
        DeletePostedWindows();
        EXPECT_TRUE(first.isNull()) << way.How;
        // ASSERT, because the lines below dereference second.
        ASSERT_FALSE(second.isNull()) << way.How;
        EXPECT_TRUE(second->isVisible()) << way.How;
        EXPECT_EQ(second->ReportText(), "second");
        // Leaves no window behind for the next way of closing.
        second->close();
        DeletePostedWindows();
    }
}

}  // namespace
